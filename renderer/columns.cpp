#include "columns.h"

#include <cmath>
#include <vector>

#include "placeholder.h"

namespace {

// An int that a double stands for, or false when it is not finite or out of
// range. Truncation toward zero.
bool truncatedInt(double d, int& out) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;  // NaN fails too
    out = static_cast<int>(d);
    return true;
}

bool roundedInt(double d, int& out) { return truncatedInt(std::round(d), out); }

// One printed line of a row of columns; `columns` counts its text columns
// only, not the commands or tags.
struct Line {
    std::string bytes;
    int columns = 0;
    size_t lastColumn = 0;  // index of the last column that wrote to it
};

}  // namespace

int alignCode(const ElementStyle& style) {
    if (style.textAlign == "center") return 1;
    if (style.textAlign == "right") return 2;
    return 0;
}

void layoutColumns(std::string& out, const rapidjson::Value& data, const std::string& groupKey,
                   const Element* first, size_t count, int lineWidth, const ColumnFormat& format) {
    std::vector<Line> lines;
    double shareSum = 0.0;  // shares of the columns before this one
    size_t lastWriter = 0;  // the last column that laid out lines
    bool anyWriter = false;
    for (size_t i = 0; i < count; ++i) {
        const Element& el = first[i];
        const ElementStyle& style = el.style;
        const bool large = isLarge(style);
        const int w = (large || (format.largeWHalves && style.largeW)) ? lineWidth / 2 : lineWidth;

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

        std::string text = parseRuleText(el.rule, groupKey, el, data);
        format.prepare(text);
        int n = static_cast<int>(std::ceil(static_cast<double>(format.measure(text, 0)) / c));
        if (n == 0) n = 1;
        if (n < 0) continue;

        std::string before, after;  // around every piece
        format.cellFrame(large, style.largeH, style.largeW, isBold(style), before, after);

        while (lines.size() < static_cast<size_t>(n)) {
            Line line;
            if (start > 0) {
                line.bytes.assign(static_cast<size_t>(start), ' ');
                line.columns = start;
            }
            line.lastColumn = i;
            lines.push_back(std::move(line));
        }

        // Puts a piece of `cols` columns on line l. A line that the column
        // before did not reach is first filled up to this column's start.
        auto put = [&](size_t l, const char* piece, size_t bytes, int cols, int spacesBefore,
                       int spacesAfter) {
            Line& line = lines[l];
            if (anyWriter && line.lastColumn != lastWriter && line.lastColumn != i && line.columns < start) {
                line.bytes.append(static_cast<size_t>(start - line.columns), ' ');
                line.columns = start;
            }
            line.bytes += before;
            if (spacesBefore > 0) line.bytes.append(static_cast<size_t>(spacesBefore), ' ');
            line.bytes.append(piece, bytes);
            if (spacesAfter > 0) line.bytes.append(static_cast<size_t>(spacesAfter), ' ');
            line.bytes += after;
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
    for (const Line& line : lines) {
        out += line.bytes;
        out += format.lineEnd;
    }
}
