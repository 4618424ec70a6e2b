#include "wifi_renderer.h"

#include "escpos.h"
#include "escpos_lines.h"
#include "item_walk.h"
#include "json_document.h"
#include "json_types.h"
#include "wifi_dialects.h"

namespace {

// Line ends of one "newline" item at most: the most one ESC/POS feed command
// takes, over a metre of paper. A rule of "2000000000" would otherwise write
// gigabytes of line ends from a few bytes of template.
constexpr int kMaxNewlines = 255;

void appendRepeated(std::string& out, const std::string& text, int times) {
    if (text.empty() || times <= 0) return;
    out.reserve(out.size() + text.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) out += text;
}

// The markup of a "barcode" or "qrcode" item; YLY ends neither with a line.
void appendSymbol(std::string& out, int dialect, ItemType type, const std::string& text) {
    if (text.empty()) return;
    if (type == ItemType::Qrcode) {
        if (dialect < 0 || dialect > 2) return;
        out += "<QR>";
        out += text;
        out += dialect == 0 ? "</QR>" : "</QR><BR>";
    } else if (dialect == 0) {
        out += "<BR3>";
        out += text;
        out += "</BR3>";
    } else if (dialect == 2) {
        out += EscPos::getEscPosBarCode(text);  // empty when it cannot be sent
    }
}

ItemSteps markupSteps(std::string& out, size_t& itemStart, const JsonValue& data, int lineWidth,
                      int dialect) {
    const MarkupDialect* d = markupDialect(dialect);
    const std::string lineEnd = d != nullptr ? markupLineEnd(*d) : "";
    ItemSteps steps;
    steps.rows.separator = [lineWidth, lineEnd](std::string& text) {
        if (lineWidth > 0) text.append(static_cast<size_t>(lineWidth), '-');
        text += lineEnd;
    };
    steps.rows.lineFeed = [lineEnd](std::string& text) { text += lineEnd; };
    steps.newline = [lineEnd](std::string& text, int lines) {
        appendRepeated(text, lineEnd, lines < kMaxNewlines ? lines : kMaxNewlines);
    };
    if (d != nullptr) {
        steps.rows.columns = [d, lineWidth](std::string& text, const JsonValue& scope,
                                            const std::string& groupKey, const Element* first, size_t count) {
            appendMarkupColumns(text, *d, scope, groupKey, first, count, lineWidth);
        };
        steps.rows.fullLine = [d, lineWidth](std::string& text, const std::string& line,
                                             const ElementStyle& style) {
            appendMarkupLine(text, *d, line, lineWidth, style);
        };
    } else {
        // Full lines still keep their item's separators, though they write nothing.
        steps.rows.columns = [](std::string&, const JsonValue&, const std::string&, const Element*, size_t) {
        };
        steps.rows.fullLine = [](std::string&, const std::string&, const ElementStyle&) {};
    }
    steps.symbol = [&out, &data, dialect](ItemType type, const JsonValue& item) {
        appendSymbol(out, dialect, type, symbolText(item, data));
        return true;
    };
    // Items build straight into the output; one that is not kept is cut off.
    steps.begin = [&out, &itemStart]() -> std::string& {
        itemStart = out.size();
        return out;
    };
    steps.end = [&out, &itemStart](bool kept) {
        if (!kept) out.resize(itemStart);
        return true;
    };
    return steps;
}

}  // namespace

std::string generateWifiCommandsWithTemplate(const std::string& templateJson, const std::string& dataJson,
                                             int paperWidth, int dialect) {
    const JsonDocument dataDoc(dataJson);
    const JsonValue& data = dataDoc.get();
    if (!data.IsObject()) return std::string();
    const int lineWidth = lineWidthForPaper(paperWidth);
    const JsonDocument tmplDoc(templateJson);
    const JsonValue& tmpl = tmplDoc.get();
    if (!tmpl.IsArray()) return std::string();

    std::string out;
    size_t itemStart = 0;
    renderItems(tmpl, data, markupSteps(out, itemStart, data, lineWidth, dialect));
    return out;
}
