// The item level of a template, shared by the ESC/POS and markup renderers.
#pragma once

#include <string>

#include "json_types.h"
#include "template_model.h"

enum class ItemType { None, Newline, Separator, Barcode, Qrcode, Text, Table };

// The kind of an item; None for an entry that is not an object, has no
// "type", or a type that is none of the six (compared exactly).
ItemType itemType(const JsonValue& item);

// The item's "key" when it is a string, else the empty text.
std::string itemGroupKey(const JsonValue& item);

// The item's "elements" member, or null when it has none.
inline const JsonValue* itemElements(const JsonValue& item) { return findMember(item, "elements", 8); }

// Lines a "newline" item feeds: atoi of its first element's rule, a count
// beyond the int range held at INT_MAX or INT_MIN; 0 for an empty list or rule.
int newlineCount(const Elements& elements);
