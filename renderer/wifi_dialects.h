// The markup of the three Wi-Fi printer services: YLY (0), 365 (1) and FeiE
// (2). Text stays in UTF-8; widths are display widths; styles are tags, or
// spaces where the dialect has no tag for them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "json_types.h"
#include "template_model.h"

// One styled line: the text inside its alignment, size and emphasis tags,
// then the line end (in YLY only for a left-aligned line).
std::string templateYLYTextWithText(const std::string& text, const ElementStyle& style);
std::string template365TextWithText(const std::string& text, int lineWidth, const ElementStyle& style);
// lineWidth is not used: FeiE has a tag for right alignment.
std::string templateFeiETextWithText(const std::string& text, int lineWidth, const ElementStyle& style);

// A row of columns, placed by spaces, each line followed by the line end.
std::string templateYLYMultiText(const JsonValue& data, const std::string& groupKey,
                                 const std::vector<Element>& columns, int lineWidth);
std::string template365MultiText(const JsonValue& data, const std::string& groupKey,
                                 const std::vector<Element>& columns, int lineWidth);
std::string templateFeiEMultiText(const JsonValue& data, const std::string& groupKey,
                                  const std::vector<Element>& columns, int lineWidth);

// Appends the piece to the line in the column's size tag, then (not in 365)
// its emphasis tag.
void templateYLYMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                              const std::string& piece);
void template365MultiTextCell(std::string& line, bool large, bool largeH, bool largeW,
                              const std::string& piece);
void templateFeiEMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                               const std::string& piece);

// The tags and rules of one dialect.
struct MarkupDialect;
// The dialect of a number, or null for any number but 0, 1 and 2.
const MarkupDialect* markupDialect(int dialect);

// The same functions for a dialect chosen at run time, appending to `out`;
// the row of columns takes the elements first[0] to first[count - 1].
void appendMarkupLine(std::string& out, const MarkupDialect& dialect, const std::string& text, int lineWidth,
                      const ElementStyle& style);
void appendMarkupColumns(std::string& out, const MarkupDialect& dialect, const JsonValue& data,
                         const std::string& groupKey, const Element* first, size_t count, int lineWidth);
// "\n" in YLY, "<BR>" in 365 and FeiE.
const char* markupLineEnd(const MarkupDialect& dialect);
