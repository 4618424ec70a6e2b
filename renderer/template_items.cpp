#include "template_items.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "atof_prefix.h"

ItemType itemType(const JsonValue& item) {
    const JsonValue* type = findMember(item, "type", 4);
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

std::string itemGroupKey(const JsonValue& item) {
    const JsonValue* key = findMember(item, "key", 3);
    return key != nullptr && key->IsString() ? stringUpToNul(*key) : std::string();
}

int newlineCount(const Elements& elements) {
    if (elements.list.empty()) return 0;
    // atoi's reading (C-locale blanks, a sign, ASCII digits), with counts
    // beyond the int range held at its ends: the same on every C library,
    // whatever the size of its long.
    const std::string& rule = elements.list.front().rule;
    size_t i = 0;
    while (i < rule.size() && isCBlank(rule[i])) ++i;
    const bool negative = i < rule.size() && rule[i] == '-';
    if (i < rule.size() && (rule[i] == '+' || rule[i] == '-')) ++i;
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long count = 0;
    for (; i < rule.size() && rule[i] >= '0' && rule[i] <= '9'; ++i) {
        count = count * 10 + (rule[i] - '0');
        if (count > limit) count = limit;
    }
    return static_cast<int>(negative ? -count : count);
}
