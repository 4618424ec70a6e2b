// The layout of one row of columns, shared by the ESC/POS lines and the Wi-Fi
// markup dialects. They differ only in what their Format gives:
//   std::string prepare(std::string&& utf8)  the text laid out, from an element's text
//   int measure(const std::string& text, size_t pos)  columns from pos to the end
//   size_t cut(const std::string& text, size_t pos, int limit, int& used)
//       end of the longest piece from pos of at most `limit` columns, `used` its columns
//   bool halves(const ElementStyle&)  whether the column's width comes from half the line
//   before(const ElementStyle&), after(...)  what stands around every piece: a
//       std::string or std::string_view whose text lasts the whole row
//   int widthAfter(int factor)  printed columns of a space written after a
//       piece whose characters print `factor` columns each
//   widthAtRowStart  printed columns of a space at the start of a row, 0 when
//       the item before decides
//   void normalWidth(std::string& out)  appends what makes a space one column
//   const char* lineEnd
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "json_types.h"
#include "placeholder.h"
#include "template_model.h"

template <size_t N>
bool textIs(const std::string& s, const char (&literal)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

// Alignment code of a style: 1 centred, 2 right, 0 left.
inline int alignCode(const ElementStyle& style) {
    if (textIs(style.textAlign, "center")) return 1;
    if (textIs(style.textAlign, "right")) return 2;
    return 0;
}
inline bool isLarge(const ElementStyle& style) { return textIs(style.fontSize, "large"); }
inline bool isBold(const ElementStyle& style) { return textIs(style.fontWeight, "bold"); }

namespace column_layout {

// The widest line of a row, in printed columns (a double-width character
// counts two): 21 lines of the widest paper, which no real template asks for.
// Shares of "1e7" would otherwise build lines of hundreds of megabytes from a
// few bytes of template. Columns that would reach past it are narrowed, and
// those that would start at or past it print nothing.
constexpr int kMaxLineWidth = 1024;

// An int that a double stands for, or false when it is not finite or out of
// range. Truncation toward zero.
inline bool truncatedInt(double d, int& out) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;  // NaN fails too
    out = static_cast<int>(d);
    return true;
}

// Where a column starts: `columns` (lineWidth times the shares before it)
// rounded, within 0 to the widest line. Not a number starts at 0.
inline int columnStart(double columns) {
    if (!(columns > 0)) return 0;
    if (columns >= kMaxLineWidth) return kMaxLineWidth;
    return static_cast<int>(std::round(columns));
}

// Printed columns per character of a style, by the one size that its commands
// or tags choose: "large" before large-h before large-w.
inline int widthFactor(const ElementStyle& style) {
    return isLarge(style) || (!style.largeH && style.largeW) ? 2 : 1;
}

// One column of a row that lays out.
struct Column {
    std::string text;                // kept only when it has more than one line
    std::string_view before, after;  // around every piece
    size_t pos = 0;                  // where the piece of the next line begins in text
    int width = 0;                   // in the column's own characters
    int lines = 0;
    int start = 0;   // in printed columns
    int factor = 1;  // printed columns per character
    int align = 0;
};

}  // namespace column_layout

// Appends the lines of the columns first[0] to first[count - 1], each line
// followed by the format's line end, a line at a time. A column starts at
// lineWidth times the shares before it; a line that an earlier column made and
// a later one does not reach is filled with spaces to the start of the next
// column that writes on it. Starts and fills count printed columns, and their
// spaces are written at normal width. A share that gives no int width counts
// as 0. Only the texts of columns of several lines are kept while the row is
// written, so a row takes little more memory than its texts.
template <typename Format>
void layoutColumns(std::string& out, const JsonValue& data, const std::string& groupKey, const Element* first,
                   size_t count, int lineWidth, const Format& format) {
    using namespace column_layout;
    // The columns that lay out, in order; a row of a few needs no heap.
    Column few[8];
    std::vector<Column> many;
    Column* columns = few;
    if (count > 8) {
        many.resize(count);
        columns = many.data();
    }
    size_t laidOut = 0;
    int lines = 0;

    // Printed columns a space takes where the next spaces go; 0 while unknown.
    int spaceWidth = format.widthAtRowStart;
    auto spaces = [&](int n) {
        if (spaceWidth != 1) {
            format.normalWidth(out);
            spaceWidth = 1;
        }
        out.append(static_cast<size_t>(n), ' ');
    };
    // Appends the column's piece of line l, the next one from col.pos in text,
    // and gives its printed columns (a last piece may hold a whole long text).
    auto put = [&](Column& col, const std::string& text, int l) -> long long {
        const size_t from = col.pos;
        size_t end = text.size();
        int used = 0, spacesBefore = 0, spacesAfter = 0;
        if (l + 1 < col.lines) {
            end = format.cut(text, from, col.width, used);
            spacesAfter = col.width - used;
            col.pos = end;
        } else {
            used = format.measure(text, from);
            if (col.align == 1) {
                spacesBefore = spacesAfter = (col.width - used) / 2;
            } else if (col.align == 2) {
                spacesBefore = col.width - used;
            } else {
                spacesAfter = col.width - used;
            }
            if (spacesBefore < 0) spacesBefore = 0;
            if (spacesAfter < 0) spacesAfter = 0;
        }
        out += col.before;
        if (spacesBefore > 0) out.append(static_cast<size_t>(spacesBefore), ' ');
        out.append(text, from, end - from);
        if (spacesAfter > 0) out.append(static_cast<size_t>(spacesAfter), ' ');
        out += col.after;
        spaceWidth = format.widthAfter(col.factor);
        return static_cast<long long>(col.factor) *
               (static_cast<long long>(used) + spacesBefore + spacesAfter);
    };

    // The columns in order, each with its piece of the first line, which
    // every column that lays out reaches.
    double shareSum = 0.0;  // shares of the columns before this one
    int reach = 0;          // printed columns that the columns so far may fill on any line
    for (size_t i = 0; i < count; ++i) {
        const Element& el = first[i];
        const ElementStyle& style = el.style;
        const int w = format.halves(style) ? lineWidth / 2 : lineWidth;
        int c = 0;
        if (!truncatedInt(static_cast<double>(w) * style.width, c)) continue;
        const int start = columnStart(static_cast<double>(lineWidth) * shareSum);
        shareSum += style.width;
        if (c == 0) continue;
        const int factor = widthFactor(style);
        // Its pieces begin at its start, or after the columns before it.
        const int from = start > reach ? start : reach;
        if (c > 0) {
            const int room = (kMaxLineWidth - from) / factor;
            if (c > room) c = room;
            if (c == 0) continue;
        }

        std::string text = format.prepare(parseRuleText(el.rule, groupKey, el, data));
        int n = static_cast<int>(std::ceil(static_cast<double>(format.measure(text, 0)) / c));
        if (n == 0) n = 1;
        if (n < 0) continue;
        reach = from + (c > 0 ? factor * c : 0);
        if (n > lines) lines = n;

        Column& col = columns[laidOut++];
        col.before = format.before(style);
        col.after = format.after(style);
        col.width = c;
        col.lines = n;
        col.start = start;
        col.factor = factor;
        col.align = alignCode(style);
        if (laidOut == 1 && start > 0) spaces(start);  // it makes the first line
        put(col, text, 0);
        if (n > 1) col.text = std::move(text);
    }
    if (laidOut == 0) return;
    out += format.lineEnd;

    // Only the columns with pieces left are visited, so a line costs its pieces.
    std::vector<size_t> active;
    for (size_t k = 0; k < laidOut; ++k) {
        if (columns[k].lines > 1) active.push_back(k);
    }
    for (int l = 1; l < lines; ++l) {
        long long at = 0;            // printed columns on the line so far
        size_t previous = SIZE_MAX;  // the column whose piece stands before
        for (size_t k : active) {
            Column& col = columns[k];
            // The column that makes the line starts it at its own start; on
            // a line that the column before did not reach, spaces fill up to
            // this column's start.
            long long gap = 0;
            if (previous == SIZE_MAX) {
                gap = col.start;
            } else if (previous + 1 != k) {
                gap = col.start - at;
            }
            if (gap > 0) {
                spaces(static_cast<int>(gap));  // at most a column's start
                at += gap;
            }
            previous = k;
            at += put(col, col.text, l);
        }
        out += format.lineEnd;
        active.erase(
            std::remove_if(active.begin(), active.end(), [&](size_t k) { return columns[k].lines <= l + 1; }),
            active.end());
    }
}
