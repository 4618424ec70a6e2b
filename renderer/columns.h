// The layout of one row of columns, shared by the ESC/POS lines and the Wi-Fi
// markup dialects. They differ only in what their Format gives:
//   std::string prepare(std::string&& utf8)  the text laid out, from an element's text
//   int measure(const std::string& text, size_t pos)  columns from pos to the end
//   size_t cut(const std::string& text, size_t pos, int limit, int& used)
//       end of the longest piece from pos of at most `limit` columns, `used` its columns
//   bool halves(const ElementStyle&)  whether the column's characters are double width
//   before(const ElementStyle&), after(...)  what stands around every piece: a
//       std::string or std::string_view whose text lasts the whole row
//   const char* lineEnd
#pragma once

#include <rapidjson/document.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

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

// The widest column laid out, in its own characters: 21 lines of the widest
// paper, which no real template asks for. A share of "1e7" would otherwise
// build a line of hundreds of megabytes from a few bytes of template.
constexpr int kMaxColumnWidth = 1024;

// An int that a double stands for, or false when it is not finite or out of
// range. Truncation toward zero.
inline bool truncatedInt(double d, int& out) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;  // NaN fails too
    out = static_cast<int>(d);
    return true;
}

inline bool roundedInt(double d, int& out) { return truncatedInt(std::round(d), out); }

// One line of a row of columns; `columns` counts its text columns only, not
// the commands or tags. The first line is written straight to the output, the
// others collect their bytes here until the row is complete.
struct Line {
    std::string bytes;
    int columns = 0;
    size_t lastColumn = 0;  // index of the last column that wrote to it
};

}  // namespace column_layout

// Appends the lines of the columns first[0] to first[count - 1], each line
// followed by the format's line end. A column starts at lineWidth times the
// shares before it; a line that an earlier column made and a later one does
// not reach is filled with spaces to the start of the next column that writes
// on it. A share that gives no int width or start counts as 0.
template <typename Format>
void layoutColumns(std::string& out, const rapidjson::Value& data, const std::string& groupKey,
                   const Element* first, size_t count, int lineWidth, const Format& format) {
    using column_layout::Line;
    using column_layout::roundedInt;
    using column_layout::truncatedInt;
    std::vector<Line> lines;
    auto bytesOf = [&](size_t l) -> std::string& { return l == 0 ? out : lines[l].bytes; };
    double shareSum = 0.0;  // shares of the columns before this one
    size_t lastWriter = 0;  // the last column that laid out lines
    bool anyWriter = false;
    for (size_t i = 0; i < count; ++i) {
        const Element& el = first[i];
        const ElementStyle& style = el.style;
        const int w = format.halves(style) ? lineWidth / 2 : lineWidth;

        // Where this column starts (already in range), and its own width. A
        // share that takes either out of int range counts as a share of 0.
        int start = 0;
        roundedInt(static_cast<double>(lineWidth) * shareSum, start);
        int c = 0, next = 0;
        const double share = style.width;
        if (!truncatedInt(static_cast<double>(w) * share, c) ||
            (i + 1 < count && !roundedInt(static_cast<double>(lineWidth) * (shareSum + share), next))) {
            continue;
        }
        shareSum += share;
        if (c == 0) continue;
        if (c > column_layout::kMaxColumnWidth) c = column_layout::kMaxColumnWidth;

        const std::string text = format.prepare(parseRuleText(el.rule, groupKey, el, data));
        int n = static_cast<int>(std::ceil(static_cast<double>(format.measure(text, 0)) / c));
        if (n == 0) n = 1;
        if (n < 0) continue;

        const auto& before = format.before(style);
        const auto& after = format.after(style);

        while (lines.size() < static_cast<size_t>(n)) {
            lines.emplace_back();
            Line& line = lines.back();
            if (lines.size() > 1) line.bytes.reserve(static_cast<size_t>(lineWidth) + 64);
            if (start > 0) {
                bytesOf(lines.size() - 1).append(static_cast<size_t>(start), ' ');
                line.columns = start;
            }
            line.lastColumn = i;
        }

        // Puts a piece of `cols` columns on line l. A line that the column
        // before did not reach is first filled up to this column's start.
        auto put = [&](size_t l, const char* piece, size_t bytes, int cols, int spacesBefore,
                       int spacesAfter) {
            Line& line = lines[l];
            std::string& b = bytesOf(l);
            if (anyWriter && line.lastColumn != lastWriter && line.lastColumn != i && line.columns < start) {
                b.append(static_cast<size_t>(start - line.columns), ' ');
                line.columns = start;
            }
            b += before;
            if (spacesBefore > 0) b.append(static_cast<size_t>(spacesBefore), ' ');
            b.append(piece, bytes);
            if (spacesAfter > 0) b.append(static_cast<size_t>(spacesAfter), ' ');
            b += after;
            line.columns +=
                cols + (spacesBefore > 0 ? spacesBefore : 0) + (spacesAfter > 0 ? spacesAfter : 0);
            line.lastColumn = i;
        };

        size_t pos = 0;
        for (int l = 0; l + 1 < n; ++l) {
            int used = 0;
            size_t end = format.cut(text, pos, c, used);
            put(static_cast<size_t>(l), text.data() + pos, end - pos, used, 0, c - used);
            pos = end;
        }
        const int f = format.measure(text, pos);
        const int align = alignCode(style);
        int spacesBefore = 0, spacesAfter = 0;
        if (align == 1) {
            spacesBefore = spacesAfter = (c - f) / 2;
        } else if (align == 2) {
            spacesBefore = c - f;
        } else {
            spacesAfter = c - f;
        }
        put(static_cast<size_t>(n - 1), text.data() + pos, text.size() - pos, f, spacesBefore, spacesAfter);
        lastWriter = i;
        anyWriter = true;
    }
    if (lines.empty()) return;
    out += format.lineEnd;
    for (size_t l = 1; l < lines.size(); ++l) {
        out += lines[l].bytes;
        out += format.lineEnd;
    }
}
