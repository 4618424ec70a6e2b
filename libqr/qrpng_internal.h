// The PNG writer behind qrencode, shared with its tests.
#pragma once

#include <png.h>
#include <qrencode.h>

#include <cstddef>

// The PNG being written; the io pointer of libpng.
struct qr_png_buffer {
    unsigned char* data;
    size_t size;
    bool failed;  // the block could not grow
};

// The PNG image of the symbol, its length in *length; null (and *length 0)
// when it cannot be written.
unsigned char* qr_to_png(const QRcode* code, size_t* length);

// libpng's write function: appends each piece of the stream to the buffer.
void qr_png_write(png_structp png, png_bytep data, png_size_t length);
