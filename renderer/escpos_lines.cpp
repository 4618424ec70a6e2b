#include "escpos_lines.h"

#include <memory>

#include "columns.h"
#include "convert.h"
#include "escpos.h"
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

void appendSizeAndWeight(std::string& out, bool large, bool largeH, bool largeW, bool bold) {
    appendCommand(out, [&](int& len) { return EscPos::fontSize(large ? 1 : 0, len); });
    if (largeH) {
        appendCommand(out, EscPos::fontLargeH);
    } else if (largeW) {
        appendCommand(out, EscPos::fontLargeW);
    }
    appendCommand(out, [&](int& len) { return EscPos::bold(bold, len); });
}

}  // namespace

void templateMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                           const std::string& piece) {
    appendSizeAndWeight(line, large, largeH, largeW, bold);
    line += piece;
}

void appendTextWithText(std::string& out, const std::string& text, const ElementStyle& style) {
    const int align = alignCode(style);
    appendCommand(out, [&](int& len) { return EscPos::align(align, len); });
    appendSizeAndWeight(out, isLarge(style), style.largeH, style.largeW, isBold(style));
    out += utf82gbkString(text);
    out += '\n';
}

std::string templateTextWithText(const std::string& text, const ElementStyle& style) {
    std::string out;
    appendTextWithText(out, text, style);
    return out;
}

void appendSeparator(std::string& out, int lineWidth) {
    appendCommand(out, [](int& len) { return EscPos::align(0, len); });
    appendCommand(out, [](int& len) { return EscPos::fontSize(0, len); });
    appendCommand(out, EscPos::cancelFontLargeHWOrUnderline);
    if (lineWidth > 0) out.append(static_cast<size_t>(lineWidth), '-');
    out += '\n';
}

std::string templateSeparator(int lineWidth) {
    std::string out;
    appendSeparator(out, lineWidth);
    return out;
}

void appendMultiText(std::string& out, const rapidjson::Value& data, const std::string& groupKey,
                     const Element* first, size_t count, int lineWidth) {
    static const ColumnFormat kEscPos = {
        [](std::string& text) { text = utf82gbkString(text); },
        [](const std::string& text, size_t pos) { return static_cast<int>(text.size() - pos); },
        cutGBK,
        true,
        [](bool large, bool largeH, bool largeW, bool bold, std::string& before, std::string&) {
            appendSizeAndWeight(before, large, largeH, largeW, bold);
        },
        "\n",
    };
    layoutColumns(out, data, groupKey, first, count, lineWidth, kEscPos);
}

std::string templateMultiText(const rapidjson::Value& data, const std::string& groupKey,
                              const std::vector<Element>& columns, int lineWidth) {
    std::string out;
    appendMultiText(out, data, groupKey, columns.data(), columns.size(), lineWidth);
    return out;
}
