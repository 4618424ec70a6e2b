// Rows of columns and tables: the one row grouping that both renderers use,
// each with its own steps.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "json_types.h"
#include "template_model.h"

// What a renderer writes for each part of a row; every step appends to the
// item text `out`.
struct RowSteps {
    // One row of columns: the elements first[0] to first[count - 1], reading
    // `data` with `groupKey`.
    std::function<void(std::string& out, const JsonValue& data, const std::string& groupKey,
                       const Element* first, size_t count)>
        columns;
    // One full line of a text that is not empty.
    std::function<void(std::string& out, const std::string& text, const ElementStyle& style)> fullLine;
    std::function<void(std::string& out)> separator;
    std::function<void(std::string& out)> lineFeed;
};

// One step of the grouping: a row of columns over list[first] to
// list[first + count - 1], or one full-line element at list[first].
struct RowGroup {
    enum Kind { Columns, FullLine, Separator, LineFeed };
    Kind kind;
    size_t first;
    size_t count;
};

// Cuts an element list into rows: consecutive elements whose shares fit into
// one line form a row of columns; a share of exactly 1.0 at the start of a
// row is a full line, "<<separator>>" or "<<newline>>". An element whose
// share alone exceeds the line forms a row of its own.
std::vector<RowGroup> groupRows(const std::vector<Element>& list);

// A "text" item of several elements. Returns the kept flag: true when a
// full-line text or a row of columns came out non-empty; only then does the
// item text belong in the output.
bool layoutTextRows(std::string& out, const JsonValue& data, const std::string& groupKey,
                    const std::vector<Element>& list, const RowSteps& steps);

// A "text" item: one element is one full line of its text, several are laid
// out in rows. Returns the kept flag, as layoutTextRows does; an item without
// elements or with an empty text keeps nothing.
bool layoutTextItem(std::string& out, const JsonValue& item, const JsonValue& data, const RowSteps& steps);

// A "table" item: the optional header against the top-level data, then the
// rows of the data array that the item's "key" names. Returns false when the
// item is skipped (nothing appended).
bool layoutTable(std::string& out, const JsonValue& item, const JsonValue& data, const RowSteps& steps);
