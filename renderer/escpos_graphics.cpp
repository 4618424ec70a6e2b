#include "escpos_graphics.h"

// The raster builders for barcodes, QR codes and images are not part of this
// build yet: symbols and the closing image print nothing for now.

bool renderSymbolItem(OutputBuffer&, ItemType, const rapidjson::Value&, const rapidjson::Value&) {
    return true;
}

bool renderClosingImage(OutputBuffer&, unsigned char*, int, int) { return true; }
