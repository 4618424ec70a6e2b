// The PNG writer behind qrencode, shared with its tests.
#pragma once

#include <png.h>
#include <qrencode.h>

#include <cstddef>

// The PNG being written; the io and memory pointer of libpng.
struct qr_png_buffer {
    unsigned char* data;
    size_t size;
    bool failed;         // the block could not grow
    bool out_of_memory;  // an allocation failed: the block's, or libpng's or zlib's own
};

// The PNG image of the symbol, its length in *length; null (and *length 0)
// when it cannot be written, and then *out_of_memory tells whether memory
// ran out.
unsigned char* qr_to_png(const QRcode* code, size_t* length, bool* out_of_memory);

// libpng's write function: appends each piece of the stream to the buffer.
void qr_png_write(png_structp png, png_bytep data, png_size_t length);
