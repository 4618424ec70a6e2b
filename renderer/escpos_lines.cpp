#include "escpos_lines.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "convert.h"
#include "escpos.h"
#include "placeholder.h"
#include "text_measure.h"

namespace {

using CommandBuffer = std::unique_ptr<char[]>;

// Appends the command a builder hands back and releases its buffer.
template <typename Builder>
void appendCommand(std::string& out, Builder build) {
    int len = 0;
    CommandBuffer cmd(build(len));
    out.append(cmd.get(), static_cast<size_t>(len));
}

template <size_t N>
bool textIs(const std::string& s, const char (&literal)[N]) {
    return s.size() == N - 1 && std::memcmp(s.data(), literal, N - 1) == 0;
}

int alignCode(const ElementStyle& style) {
    if (textIs(style.textAlign, "center")) return 1;
    if (textIs(style.textAlign, "right")) return 2;
    return 0;
}

bool isLarge(const ElementStyle& style) { return textIs(style.fontSize, "large"); }
bool isBold(const ElementStyle& style) { return textIs(style.fontWeight, "bold"); }

std::string command(char* (*build)(int&)) {
    std::string out;
    appendCommand(out, build);
    return out;
}

// Size, then double height or else double width, then emphasis.
const std::string& sizeAndWeight(bool large, bool largeH, bool largeW, bool bold, const LineCommands& c) {
    return c.pieceStart[large ? 1 : 0][largeH ? 1 : largeW ? 2 : 0][bold ? 1 : 0];
}

bool isAscii(const std::string& s) {
    for (char ch : s) {
        if (static_cast<unsigned char>(ch) >= 0x80) return false;
    }
    return true;
}

// GBK keeps ASCII as it is, so only other texts go through the codec.
std::string toGbk(std::string&& utf8) { return isAscii(utf8) ? std::move(utf8) : utf82gbkString(utf8); }

// An int that a double stands for, or false when it is not finite or out of
// range. Truncation toward zero.
bool truncatedInt(double d, int& out) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return false;  // NaN fails too
    out = static_cast<int>(d);
    return true;
}

bool roundedInt(double d, int& out) { return truncatedInt(std::round(d), out); }

// One printed line of a row of columns; `columns` counts its text columns
// only, not the command bytes. The first line is written straight to the
// output, the others collect their bytes here until the row is complete.
struct Line {
    std::string bytes;
    int columns = 0;
    size_t lastColumn = 0;  // index of the last column that wrote to it
};

}  // namespace

LineCommands::LineCommands() {
    for (int n = 0; n < 3; ++n) appendCommand(align[n], [n](int& len) { return EscPos::align(n, len); });
    for (int n = 0; n < 2; ++n)
        appendCommand(fontSize[n], [n](int& len) { return EscPos::fontSize(n, len); });
    largeH = command(EscPos::fontLargeH);
    largeW = command(EscPos::fontLargeW);
    for (int n = 0; n < 2; ++n) appendCommand(bold[n], [n](int& len) { return EscPos::bold(n == 1, len); });
    separatorStart = align[0] + fontSize[0] + command(EscPos::cancelFontLargeHWOrUnderline);
    const std::string* modes[3] = {nullptr, &largeH, &largeW};
    for (int size = 0; size < 2; ++size) {
        for (int mode = 0; mode < 3; ++mode) {
            for (int b = 0; b < 2; ++b) {
                pieceStart[size][mode][b] = fontSize[size] + (modes[mode] ? *modes[mode] : "") + bold[b];
            }
        }
    }
}

void templateMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                           const std::string& piece) {
    line += sizeAndWeight(large, largeH, largeW, bold, LineCommands());
    line += piece;
}

void appendTextWithText(std::string& out, const std::string& text, const ElementStyle& style,
                        const LineCommands& commands) {
    out += commands.align[alignCode(style)];
    out += sizeAndWeight(isLarge(style), style.largeH, style.largeW, isBold(style), commands);
    if (isAscii(text)) {
        out += text;
    } else {
        out += utf82gbkString(text);
    }
    out += '\n';
}

std::string templateTextWithText(const std::string& text, const ElementStyle& style) {
    std::string out;
    appendTextWithText(out, text, style, LineCommands());
    return out;
}

void appendSeparator(std::string& out, int lineWidth, const LineCommands& commands) {
    out += commands.separatorStart;
    if (lineWidth > 0) out.append(static_cast<size_t>(lineWidth), '-');
    out += '\n';
}

std::string templateSeparator(int lineWidth) {
    std::string out;
    appendSeparator(out, lineWidth, LineCommands());
    return out;
}

void appendMultiText(std::string& out, const rapidjson::Value& data, const std::string& groupKey,
                     const Element* first, size_t count, int lineWidth, const LineCommands& commands) {
    std::vector<Line> lines;
    auto bytesOf = [&](size_t l) -> std::string& { return l == 0 ? out : lines[l].bytes; };
    double shareSum = 0.0;  // shares of the columns before this one
    size_t lastWriter = 0;  // the last column that laid out lines
    bool anyWriter = false;
    for (size_t i = 0; i < count; ++i) {
        const Element& el = first[i];
        const ElementStyle& style = el.style;
        const bool large = isLarge(style);
        const bool bold = isBold(style);
        const int w = (large || style.largeW) ? lineWidth / 2 : lineWidth;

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

        const std::string text = toGbk(parseRuleText(el.rule, groupKey, el, data));
        int n = static_cast<int>(std::ceil(static_cast<double>(asciiCountFromGBK(text)) / c));
        if (n == 0) n = 1;
        if (n < 0) continue;

        const std::string& prefix = sizeAndWeight(large, style.largeH, style.largeW, bold, commands);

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
            b += prefix;
            if (spacesBefore > 0) b.append(static_cast<size_t>(spacesBefore), ' ');
            b.append(piece, bytes);
            if (spacesAfter > 0) b.append(static_cast<size_t>(spacesAfter), ' ');
            line.columns +=
                cols + (spacesBefore > 0 ? spacesBefore : 0) + (spacesAfter > 0 ? spacesAfter : 0);
            line.lastColumn = i;
        };

        size_t pos = 0;
        for (int l = 0; l + 1 < n; ++l) {
            int used = 0;
            size_t end = cutGBK(text, pos, c, used);
            put(static_cast<size_t>(l), text.data() + pos, end - pos, used, 0, c - used);
            pos = end;
        }
        const int f = static_cast<int>(text.size() - pos);
        const int align = alignCode(style);
        int before = 0, after = 0;
        if (align == 1) {
            before = after = (c - f) / 2;
        } else if (align == 2) {
            before = c - f;
        } else {
            after = c - f;
        }
        put(static_cast<size_t>(n - 1), text.data() + pos, text.size() - pos, f, before, after);
        lastWriter = i;
        anyWriter = true;
    }
    if (lines.empty()) return;
    out += '\n';
    for (size_t l = 1; l < lines.size(); ++l) {
        out += lines[l].bytes;
        out += '\n';
    }
}

std::string templateMultiText(const rapidjson::Value& data, const std::string& groupKey,
                              const std::vector<Element>& columns, int lineWidth) {
    std::string out;
    appendMultiText(out, data, groupKey, columns.data(), columns.size(), lineWidth, LineCommands());
    return out;
}
