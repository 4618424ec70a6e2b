/*
 * Walks a template and sends its items to the renderer's steps. Barcodes and QR codes go straight
 * to the symbol step; the other kinds fill a text obtained from begin, and end then learns whether
 * to keep it. symbolText resolves a symbol's text through the same placeholder rules as text
 * items.
 */
#include "item_walk.h"

#include "placeholder.h"

bool renderItems(const JsonValue& tmpl, const JsonValue& data, const ItemSteps& steps) {
    if (!tmpl.IsArray()) return true;
    for (const JsonValue& item : tmpl.GetArray()) {
        const ItemType type = itemType(item);
        if (type == ItemType::None) continue;
        if (type == ItemType::Barcode || type == ItemType::Qrcode) {
            if (!steps.symbol(type, item)) return false;
            continue;
        }
        std::string& text = steps.begin();
        // Only the text and table layouts can clear this; a newline or separator item is kept even
        // when nothing was written.
        bool kept = true;
        switch (type) {
            case ItemType::Newline:
                if (const JsonValue* elements = itemElements(item)) {
                    steps.newline(text, newlineCount(Elements(*elements)));
                }
                break;
            case ItemType::Separator:
                steps.rows.separator(text);
                break;
            case ItemType::Text:
                kept = layoutTextItem(text, item, data, steps.rows);
                break;
            case ItemType::Table:
                kept = layoutTable(text, item, data, steps.rows);
                break;
            default:
                break;
        }
        if (!steps.end(kept)) return false;
    }
    return true;
}

std::string symbolText(const JsonValue& item, const JsonValue& data, std::string* textAlign) {
    const JsonValue* elementsValue = itemElements(item);
    if (elementsValue == nullptr) return std::string();
    const Elements elements(*elementsValue);
    if (elements.list.empty()) return std::string();
    const Element& el = elements.list.front();
    // The early returns above leave textAlign untouched, so the caller's initial value stands for
    // an item without elements.
    if (textAlign != nullptr) *textAlign = el.style.textAlign;
    return parseRuleText(el.rule, itemGroupKey(item), el, data);
}
