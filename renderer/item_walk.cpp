#include "item_walk.h"

#include "placeholder.h"

bool renderItems(const rapidjson::Value& tmpl, const rapidjson::Value& data, const ItemSteps& steps) {
    if (!tmpl.IsArray()) return true;
    for (const rapidjson::Value& item : tmpl.GetArray()) {
        const ItemType type = itemType(item);
        if (type == ItemType::None) continue;
        if (type == ItemType::Barcode || type == ItemType::Qrcode) {
            if (!steps.symbol(type, item)) return false;
            continue;
        }
        std::string& text = steps.begin();
        bool kept = true;
        switch (type) {
            case ItemType::Newline:
                if (const rapidjson::Value* elements = itemElements(item)) {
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

std::string symbolText(const rapidjson::Value& item, const rapidjson::Value& data, std::string* textAlign) {
    const rapidjson::Value* elementsValue = itemElements(item);
    if (elementsValue == nullptr) return std::string();
    const Elements elements(*elementsValue);
    if (elements.list.empty()) return std::string();
    const Element& el = elements.list.front();
    if (textAlign != nullptr) *textAlign = el.style.textAlign;
    return parseRuleText(el.rule, itemGroupKey(item), el, data);
}
