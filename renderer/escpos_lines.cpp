#include "escpos_lines.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "columns.h"
#include "convert.h"
#include "escpos.h"
#include "text_measure.h"

namespace {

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

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// The GBK form of a text that is not all ASCII. The codec's string form gives
// the empty text also when it has no memory; its buffer form, which fails for
// nothing else, tells the two apart, so that a text is never printed as blank
// for want of memory.
std::string gbkOf(const std::string& utf8) {
    std::string gbk = utf82gbkString(utf8);
    if (!gbk.empty() || utf8.empty() || utf8.size() > static_cast<size_t>(INT_MAX)) return gbk;
    char* bytes = nullptr;
    const int n = utf82gbk(&bytes, utf8.data(), static_cast<int>(utf8.size()));
    std::unique_ptr<char, FreeDeleter> owned(bytes);
    if (n < 0) throw std::bad_alloc();
    return std::string(bytes, static_cast<size_t>(n));
}

// GBK keeps ASCII as it is, so only other texts go through the codec.
std::string toGbk(std::string&& utf8) { return isAscii(utf8) ? std::move(utf8) : gbkOf(utf8); }
void appendGbk(std::string& out, const std::string& utf8) {
    if (isAscii(utf8)) {
        out += utf8;
    } else {
        out += gbkOf(utf8);
    }
}

}  // namespace

LineCommands::LineCommands() {
    for (int n = 0; n < 3; ++n) appendCommand(align[n], [n](int& len) { return EscPos::align(n, len); });
    for (int n = 0; n < 2; ++n)
        appendCommand(fontSize[n], [n](int& len) { return EscPos::fontSize(n, len); });
    appendCommand(largeH, EscPos::fontLargeH);
    appendCommand(largeW, EscPos::fontLargeW);
    for (int n = 0; n < 2; ++n) appendCommand(bold[n], [n](int& len) { return EscPos::bold(n == 1, len); });
    separatorStart = align[0] + fontSize[0];
    appendCommand(separatorStart, EscPos::cancelFontLargeHWOrUnderline);
    const std::string* modes[3] = {nullptr, &largeH, &largeW};
    for (int size = 0; size < 2; ++size) {
        for (int mode = 0; mode < 3; ++mode) {
            for (int b = 0; b < 2; ++b) {
                pieceStart[size][mode][b] = fontSize[size] + (modes[mode] ? *modes[mode] : "") + bold[b];
            }
        }
    }
}

const LineCommands& lineCommands() {
    static const LineCommands commands;
    return commands;
}

void templateMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                           const std::string& piece) {
    line += sizeAndWeight(large, largeH, largeW, bold, lineCommands());
    line += piece;
}

void appendTextWithText(std::string& out, const std::string& text, const ElementStyle& style,
                        const LineCommands& commands) {
    out += commands.align[alignCode(style)];
    out += sizeAndWeight(isLarge(style), style.largeH, style.largeW, isBold(style), commands);
    appendGbk(out, text);
    out += '\n';
}

std::string templateTextWithText(const std::string& text, const ElementStyle& style) {
    std::string out;
    appendTextWithText(out, text, style, lineCommands());
    return out;
}

void appendSeparator(std::string& out, int lineWidth, const LineCommands& commands) {
    out += commands.separatorStart;
    if (lineWidth > 0) out.append(static_cast<size_t>(lineWidth), '-');
    out += '\n';
}

std::string templateSeparator(int lineWidth) {
    std::string out;
    appendSeparator(out, lineWidth, lineCommands());
    return out;
}

namespace {

// Rows of columns in GBK: one column per byte, size and emphasis commands
// before every piece. A size command holds until the next one, also from line
// to line and from the item before.
struct EscPosColumns {
    explicit EscPosColumns(const LineCommands& c) : commands(c) {}

    const LineCommands& commands;
    const char* lineEnd = "\n";
    static constexpr int widthAtRowStart = 0;

    std::string prepare(std::string&& utf8) const { return toGbk(std::move(utf8)); }
    int measure(const std::string& text, size_t pos) const { return static_cast<int>(text.size() - pos); }
    size_t cut(const std::string& text, size_t pos, int limit, int& used) const {
        return cutGBK(text, pos, limit, used);
    }
    bool halves(const ElementStyle& style) const { return isLarge(style) || style.largeW; }
    const std::string& before(const ElementStyle& style) const {
        return sizeAndWeight(isLarge(style), style.largeH, style.largeW, isBold(style), commands);
    }
    const std::string& after(const ElementStyle&) const { return nothing; }
    int widthAfter(int factor) const { return factor; }
    void normalWidth(std::string& out) const { out += commands.fontSize[0]; }

    const std::string nothing;  // after a piece
};

}  // namespace

void appendMultiText(std::string& out, const JsonValue& data, const std::string& groupKey,
                     const Element* first, size_t count, int lineWidth, const LineCommands& commands) {
    layoutColumns(out, data, groupKey, first, count, lineWidth, EscPosColumns(commands));
}

std::string templateMultiText(const JsonValue& data, const std::string& groupKey,
                              const std::vector<Element>& columns, int lineWidth) {
    std::string out;
    appendMultiText(out, data, groupKey, columns.data(), columns.size(), lineWidth, lineCommands());
    return out;
}
