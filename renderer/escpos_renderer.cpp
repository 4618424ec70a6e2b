#include "escpos_renderer.h"

#include <rapidjson/document.h>

#include "escpos.h"
#include "escpos_graphics.h"
#include "escpos_lines.h"
#include "output_buffer.h"
#include "placeholder.h"
#include "rows.h"
#include "template_items.h"
#include "template_model.h"

namespace {

RowSteps escPosSteps(int lineWidth, const LineCommands& commands) {
    RowSteps steps;
    steps.columns = [lineWidth, &commands](std::string& out, const rapidjson::Value& data,
                                           const std::string& groupKey, const Element* first, size_t count) {
        appendMultiText(out, data, groupKey, first, count, lineWidth, commands);
    };
    steps.fullLine = [&commands](std::string& out, const std::string& text, const ElementStyle& style) {
        appendTextWithText(out, text, style, commands);
    };
    steps.separator = [lineWidth, &commands](std::string& out) { appendSeparator(out, lineWidth, commands); };
    steps.lineFeed = [](std::string& out) {
        int len = 0;
        std::unique_ptr<char[]> cmd(EscPos::printAndFeedLines(1, len));
        out.append(cmd.get(), static_cast<size_t>(len));
    };
    return steps;
}

bool renderNewline(OutputBuffer& out, const rapidjson::Value& item) {
    const rapidjson::Value* elements = itemElements(item);
    if (elements == nullptr) return true;
    const int n = newlineCount(Elements(*elements));
    return out.appendCommand([n](int& len) { return EscPos::printAndFeedLines(n, len); });
}

// itemText is the caller's, reused from item to item so that its capacity is.
bool renderText(OutputBuffer& out, std::string& itemText, const rapidjson::Value& item,
                const rapidjson::Value& data, const RowSteps& steps, const LineCommands& commands) {
    const std::string groupKey = itemGroupKey(item);
    const rapidjson::Value* elementsValue = itemElements(item);
    if (elementsValue == nullptr) return true;
    const Elements elements(*elementsValue);
    const std::vector<Element>& list = elements.list;
    if (list.empty()) return true;
    itemText.clear();
    if (list.size() == 1) {
        const Element& el = list.front();
        const std::string text = parseRuleText(el.rule, groupKey, el, data);
        if (text.empty()) return true;
        appendTextWithText(itemText, text, el.style, commands);
        return out.append(itemText);
    }
    if (!layoutTextRows(itemText, data, groupKey, list, steps)) return true;
    return out.append(itemText);
}

bool renderTable(OutputBuffer& out, std::string& itemText, const rapidjson::Value& item,
                 const rapidjson::Value& data, const RowSteps& steps) {
    itemText.clear();
    if (!layoutTable(itemText, item, data, steps)) return true;
    return out.append(itemText);
}

}  // namespace

unsigned char* generateWithTemplate(const std::string& templateJson, const std::string& dataJson,
                                    int paperWidth, unsigned char* imageData, int imageLen, int threshold,
                                    int& outLen) {
    const JsonDocument dataDoc(dataJson);
    const rapidjson::Value& data = dataDoc.get();
    if (!data.IsObject()) return nullptr;

    OutputBuffer out;
    if (!out.ok()) return nullptr;
    const int lineWidth = lineWidthForPaper(paperWidth);
    if (!out.appendCommand(EscPos::initPrinter)) return nullptr;

    const JsonDocument tmplDoc(templateJson);
    const rapidjson::Value& tmpl = tmplDoc.get();
    if (tmpl.IsArray()) {
        const LineCommands commands;
        const RowSteps steps = escPosSteps(lineWidth, commands);
        std::string itemText;
        for (const rapidjson::Value& item : tmpl.GetArray()) {
            bool ok = true;
            const ItemType type = itemType(item);
            switch (type) {
                case ItemType::Newline:
                    ok = renderNewline(out, item);
                    break;
                case ItemType::Separator: {
                    itemText.clear();
                    appendSeparator(itemText, lineWidth, commands);
                    ok = out.append(itemText);
                    break;
                }
                case ItemType::Barcode:
                case ItemType::Qrcode:
                    ok = renderSymbolItem(out, type, item, data);
                    break;
                case ItemType::Text:
                    ok = renderText(out, itemText, item, data, steps, commands);
                    break;
                case ItemType::Table:
                    ok = renderTable(out, itemText, item, data, steps);
                    break;
                case ItemType::None:
                    break;
            }
            if (!ok) return nullptr;
        }
    }

    if (imageData != nullptr && imageLen > 0 && !renderClosingImage(out, imageData, imageLen, threshold)) {
        return nullptr;
    }
    if (!out.appendCommand(EscPos::feedPaperCutPartial)) return nullptr;
    outLen = out.size();
    return out.release();
}
