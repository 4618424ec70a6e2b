// The packed pixel rows of a two-colour palette PNG, read with libpng, for
// the PNG images of QR codes: no colour conversion, one bit per pixel.
#pragma once

#include <cstddef>

struct PngRows {
    unsigned char* rows;  // malloc block of height * rowBytes bytes; the caller frees it
    size_t width, height, rowBytes;
    unsigned char palette[2][3];  // R, G, B of index 0 and index 1
};

// True, with out filled, for a non-interlaced PNG of bit depth 1 with a
// palette of two colours that libpng reads without error; false, and nothing
// to free, for any other image or bytes. Silent either way.
bool readTwoColourPng(const unsigned char* data, size_t len, PngRows* out);
