// The graphic parts of an ESC/POS receipt: "barcode" and "qrcode" items and
// the closing image. Each returns false only when the output cannot grow;
// memory that runs out in making a symbol or the picture throws
// std::bad_alloc, never leaving the item without it.
#pragma once

#include "json_types.h"
#include "output_buffer.h"
#include "template_items.h"

bool renderSymbolItem(OutputBuffer& out, ItemType type, const JsonValue& item, const JsonValue& data);
bool renderClosingImage(OutputBuffer& out, unsigned char* imageData, int imageLen, int threshold);
