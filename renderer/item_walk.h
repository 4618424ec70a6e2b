// The walk over a template's items, shared by the ESC/POS and markup
// renderers; each gives its own steps.
#pragma once

#include <functional>
#include <string>

#include "json_types.h"
#include "rows.h"
#include "template_items.h"

struct ItemSteps {
    RowSteps rows;  // also writes "separator" items and one-element "text" items
    // A "newline" item of `lines` lines (any int, as its rule gives it).
    std::function<void(std::string& out, int lines)> newline;
    // A "barcode" or "qrcode" item, written straight to the output; false
    // when the output cannot take it.
    std::function<bool(ItemType type, const JsonValue& item)> symbol;
    // Where the next item builds its text, and what becomes of it: written
    // out when kept, dropped when not; false when the output cannot take it.
    std::function<std::string&()> begin;
    std::function<bool(bool kept)> end;
};

// Renders the items of `tmpl` in template order; entries that are no item
// of the six types are passed over, and a template that is not an array has
// none. False when the output could not take an item: the walk stops there.
bool renderItems(const JsonValue& tmpl, const JsonValue& data, const ItemSteps& steps);

// The text of a "barcode" or "qrcode" item: its first element's text with
// the item's group key; empty without elements. When textAlign is given it
// receives that element's textAlign.
std::string symbolText(const JsonValue& item, const JsonValue& data, std::string* textAlign = nullptr);
