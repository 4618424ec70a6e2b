// The layout of one row of columns, shared by the ESC/POS lines and the Wi-Fi
// markup dialects: they differ only in the text form, its measure, which sizes
// halve the line, what frames each piece and the line end.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

#include "template_model.h"

struct ColumnFormat {
    // Turns an element's UTF-8 text, in place, into the text laid out.
    void (*prepare)(std::string& text);
    // Columns of text from byte pos to its end.
    int (*measure)(const std::string& text, size_t pos);
    // The end of the longest piece from pos of at most `limit` columns; `used`
    // gets its columns.
    size_t (*cut)(const std::string& text, size_t pos, int limit, int& used);
    // Whether "large-w" halves the line, as "large" always does.
    bool largeWHalves;
    // What stands before and after every piece of a column of this style.
    void (*cellFrame)(bool large, bool largeH, bool largeW, bool bold, std::string& before,
                      std::string& after);
    const char* lineEnd;
};

// Appends the lines of the columns first[0] to first[count - 1], each line
// followed by the format's line end. A column starts at lineWidth times the
// shares before it; a line that an earlier column made and a later one does
// not reach is filled with spaces to the start of the next column that writes
// on it. A share that gives no int width or start counts as 0.
void layoutColumns(std::string& out, const rapidjson::Value& data, const std::string& groupKey,
                   const Element* first, size_t count, int lineWidth, const ColumnFormat& format);

// Alignment code of a style: 1 centred, 2 right, 0 left.
int alignCode(const ElementStyle& style);
inline bool isLarge(const ElementStyle& style) { return style.fontSize == "large"; }
inline bool isBold(const ElementStyle& style) { return style.fontWeight == "bold"; }
