#include "template_items.h"

#include <cstdlib>
#include <cstring>

ItemType itemType(const rapidjson::Value& item) {
    const rapidjson::Value* type = findMember(item, "type", 4);
    if (type == nullptr || !type->IsString()) return ItemType::None;
    const char* t = type->GetString();  // up to its first NUL, like every text
    if (std::strcmp(t, "newline") == 0) return ItemType::Newline;
    if (std::strcmp(t, "separator") == 0) return ItemType::Separator;
    if (std::strcmp(t, "barcode") == 0) return ItemType::Barcode;
    if (std::strcmp(t, "qrcode") == 0) return ItemType::Qrcode;
    if (std::strcmp(t, "text") == 0) return ItemType::Text;
    if (std::strcmp(t, "table") == 0) return ItemType::Table;
    return ItemType::None;
}

std::string itemGroupKey(const rapidjson::Value& item) {
    const rapidjson::Value* key = findMember(item, "key", 3);
    return key != nullptr && key->IsString() ? stringUpToNul(*key) : std::string();
}

int newlineCount(const Elements& elements) {
    if (elements.list.empty() || elements.list.front().rule.empty()) return 0;
    // atoi, without its undefined behaviour on overflow.
    return static_cast<int>(std::strtol(elements.list.front().rule.c_str(), nullptr, 10));
}
