#include "qrpng.h"

#include <png.h>
#include <qrencode.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qrpng_internal.h"

namespace {

constexpr int kModulePixels = 7;
constexpr int kMarginModules = 3;
constexpr int kMarginPixels = kMarginModules * kModulePixels;

// Writes the whole image. Kept apart from qr_to_png so that the function
// holding the setjmp point changes none of its locals after it.
void write_image(png_structp png, png_infop info, const QRcode* code, png_bytep row, png_colorp palette) {
    const png_uint_32 side = static_cast<png_uint_32>((code->width + 2 * kMarginModules) * kModulePixels);
    const size_t row_bytes = (side + 7) / 8;
    static const png_byte opaque[2] = {255, 255};

    palette[0].red = palette[0].green = palette[0].blue = 0;
    palette[1].red = palette[1].green = palette[1].blue = 255;
    png_set_PLTE(png, info, palette, 2);
    png_set_tRNS(png, info, opaque, 2, nullptr);
    png_set_IHDR(png, info, side, side, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 2834, 2834, PNG_RESOLUTION_METER);
    // The image lives only until EscPos decodes it again: unfiltered, stored
    // rows with a small deflate state are the quickest to write and to read.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, Z_NO_COMPRESSION);
    png_set_compression_mem_level(png, 4);
    png_set_compression_window_bits(png, 9);
    png_write_info(png, info);

    std::memset(row, 0xFF, row_bytes);
    for (int i = 0; i < kMarginPixels; ++i) png_write_row(png, row);

    const unsigned char* module = code->data;
    for (int y = 0; y < code->width; ++y) {
        std::memset(row, 0xFF, row_bytes);
        // A dark module clears its seven pixel bits, which span at most two bytes.
        size_t pixel = kMarginPixels;
        for (int x = 0; x < code->width; ++x, ++module, pixel += kModulePixels) {
            if (!(*module & 1)) continue;
            const unsigned run = 0xFE00u >> (pixel % 8);
            row[pixel / 8] &= static_cast<png_byte>(~(run >> 8));
            row[pixel / 8 + 1] &= static_cast<png_byte>(~run);
        }
        for (int i = 0; i < kModulePixels; ++i) png_write_row(png, row);
    }

    std::memset(row, 0xFF, row_bytes);
    for (int i = 0; i < kMarginPixels; ++i) png_write_row(png, row);
    png_write_end(png, info);
}

}  // namespace

void qr_png_write(png_structp png, png_bytep data, png_size_t length) {
    qr_png_buffer* buf = static_cast<qr_png_buffer*>(png_get_io_ptr(png));
    const size_t size = buf->size > SIZE_MAX - length ? SIZE_MAX : buf->size + length;
    void* grown = buf->data ? std::realloc(buf->data, size) : std::malloc(length);
    if (!grown) {
        // Back to the error point of qr_to_png, without libpng's message.
        buf->failed = true;
        buf->out_of_memory = true;
        png_longjmp(png, 1);
    }
    buf->data = static_cast<unsigned char*>(grown);
    std::memcpy(buf->data + buf->size, data, length);
    buf->size += length;
}

namespace {

// libpng's allocations, its own and zlib's, noted in the buffer when they fail.
png_voidp qr_png_malloc(png_structp png, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (!block) static_cast<qr_png_buffer*>(png_get_mem_ptr(png))->out_of_memory = true;
    return block;
}

}  // namespace

// Only C objects live in this function: libpng reports errors by longjmp.
unsigned char* qr_to_png(const QRcode* code, size_t* length, bool* out_of_memory) {
    *length = 0;
    *out_of_memory = true;  // what fails first below is an allocation
    const size_t side = static_cast<size_t>(code->width + 2 * kMarginModules) * kModulePixels;
    png_bytep row = static_cast<png_bytep>(std::malloc((side + 7) / 8));
    png_colorp palette = static_cast<png_colorp>(std::malloc(2 * sizeof(png_color)));
    // On the heap: libpng changes it between setjmp and a longjmp.
    qr_png_buffer* out = static_cast<qr_png_buffer*>(std::calloc(1, sizeof(qr_png_buffer)));
    if (!row || !palette || !out) {
        std::fputs("Failed to allocate memory.\n", stderr);
        std::free(row);
        std::free(palette);
        std::free(out);
        return nullptr;
    }

    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr, out,
                                                qr_png_malloc, nullptr);
    if (!png) {
        std::fputs("Failed to initialize PNG writer.\n", stderr);
        *out_of_memory = out->out_of_memory;
        std::free(row);
        std::free(palette);
        std::free(out);
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        std::fputs("Failed to initialize PNG write.\n", stderr);
        png_destroy_write_struct(&png, nullptr);
        *out_of_memory = out->out_of_memory;
        std::free(row);
        std::free(palette);
        std::free(out);
        return nullptr;
    }

    unsigned char* image = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        if (!out->failed) std::fputs("Failed to write PNG image.\n", stderr);
        std::free(out->data);
    } else {
        png_set_write_fn(png, out, qr_png_write, nullptr);
        write_image(png, info, code, row, palette);
        image = out->data;
        *length = out->size;
    }
    png_destroy_write_struct(&png, &info);
    *out_of_memory = !image && out->out_of_memory;
    std::free(row);
    std::free(palette);
    std::free(out);
    return image;
}

unsigned char* qrencode(const std::string& text, size_t& outLen) {
    outLen = 0;
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    if (!code) {
        const int error = errno;
        if (error == ERANGE)
            std::fputs("Failed to encode the input data: Input data too large\n", stderr);
        else
            std::perror("Failed to encode the input data");
        if (error == ENOMEM) throw std::bad_alloc();
        return nullptr;
    }
    bool outOfMemory = false;
    unsigned char* png = qr_to_png(code, &outLen, &outOfMemory);
    QRcode_free(code);
    if (outOfMemory) throw std::bad_alloc();
    return png;
}
