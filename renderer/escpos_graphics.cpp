#include "escpos_graphics.h"

#include <string>

#include "escpos.h"
#include "item_walk.h"

namespace {

// Symbols are centred unless told to go right.
int symbolAlignment(const std::string& textAlign) { return textAlign == "right" ? 2 : 1; }

}  // namespace

bool renderSymbolItem(OutputBuffer& out, ItemType type, const JsonValue& item, const JsonValue& data) {
    std::string textAlign;
    const std::string text = symbolText(item, data, &textAlign);
    if (text.empty()) return true;
    const int n = symbolAlignment(textAlign);
    if (!out.appendCommand([n](int& len) { return EscPos::align(n, len); })) return false;
    // A builder that hands back nothing (a text no QR code can hold) leaves
    // the alignment alone in the output.
    if (type == ItemType::Barcode) {
        return out.appendCommand([&text](int& len) { return EscPos::barcode(text, len); });
    }
    return out.appendCommand([&text](int& len) { return EscPos::qrCode(text, len); });
}

bool renderClosingImage(OutputBuffer& out, unsigned char* imageData, int imageLen, int threshold) {
    BitImage rows = EscPos::loadImageFromMemory(imageData, imageLen, threshold);
    if (!out.appendCommand([](int& len) { return EscPos::align(1, len); })) return false;
    return out.appendCommand([&rows](int& len) { return EscPos::image(rows, len); });
}
