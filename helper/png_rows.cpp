#include "png_rows.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct Source {
    const unsigned char* next;
    size_t left;
};

void readFromMemory(png_structp png, png_bytep data, png_size_t length) {
    Source* src = static_cast<Source*>(png_get_io_ptr(png));
    if (length > src->left) png_error(png, "truncated");
    std::memcpy(data, src->next, length);
    src->next += length;
    src->left -= length;
}

// Failures go back to the setjmp point without a message: the caller has
// another decoder to fall back on. So do warnings: what libpng passes over
// with one (a misplaced or overlong tRNS, extra image data) may be what
// stb_image refuses, and that decoder is the one to decide.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

}  // namespace

// Only C objects live in this function: libpng reports errors by longjmp.
// Whatever changes after setjmp and is needed after a longjmp is volatile.
bool readTwoColourPng(const unsigned char* data, size_t len, PngRows* out) {
    Source src = {data, len};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietError);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    unsigned char* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, readFromMemory);
    // Like stb_image, no checksums: neither the chunks' CRCs nor the image
    // data's Adler-32 (the image was written in memory a moment ago).
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    png_colorp palette = nullptr;
    int colours = 0;
    const size_t rowBytes = png_get_rowbytes(png, info);
    const bool twoColours =
        depth == 1 && colourType == PNG_COLOR_TYPE_PALETTE && interlace == PNG_INTERLACE_NONE &&
        png_get_PLTE(png, info, &palette, &colours) == PNG_INFO_PLTE && colours == 2 && width > 0 &&
        height > 0 && rowBytes == (width + 7) / 8 && height <= SIZE_MAX / rowBytes;
    // Zeroed: libpng keeps the destination's bits past the last pixel of a
    // row, and rows are compared whole.
    if (twoColours) rows = static_cast<unsigned char*>(std::calloc(height, rowBytes));
    if (!rows) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        out->palette[i][0] = palette[i].red;
        out->palette[i][1] = palette[i].green;
        out->palette[i][2] = palette[i].blue;
    }
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, rows + y * rowBytes, nullptr);
    // Up to the end chunk, as stb_image reads: bytes it would refuse are
    // refused here too.
    png_read_end(png, info);
    png_destroy_read_struct(&png, &info, nullptr);

    out->rows = rows;
    out->width = width;
    out->height = height;
    out->rowBytes = rowBytes;
    return true;
}
