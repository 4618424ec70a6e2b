// Encoded images to dots by their brightness, and dots to the raster command.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "escpos.h"
#include "image_guard.h"
#include "luminance.h"

namespace {

// stb_image's heap, which notes a block it could not get: memory that runs
// out is no picture that cannot be decoded, and stb_image does not always
// say that it was memory (nothing when it cannot have the buffer for a
// PNG's inflated data, say).
thread_local bool stbHeapFailed = false;

// Its blocks come zeroed: stb_image does not fill every buffer it reads back
// (a JPEG whose frame names a component that no scan carries leaves that
// component's samples unset), and the receipt must not show what the heap
// held there.
// No decoder needs a larger block for a picture within the size caps (16
// bytes a dot, and room for a buffer that grows by doubling): a larger one
// belongs to a picture that cannot be decoded, such as a PNG whose few
// megabytes of data inflate to gigabytes, not to memory running out.
constexpr size_t kMaxDecoderBlock = 2 * 16 * static_cast<size_t>(kMaxImageDots);

void* stbMalloc(size_t size) {
    if (size > kMaxDecoderBlock) return nullptr;
    void* block = std::calloc(1, size);
    if (block == nullptr && size != 0) stbHeapFailed = true;
    return block;
}

// Not inlined: GCC would then take the old block that stb_image frees after
// a failed realloc for one used after it was freed.
[[gnu::noinline]] void* stbRealloc(void* block, size_t size) {
    if (size > kMaxDecoderBlock) return nullptr;
    void* grown = std::realloc(block, size);
    if (grown == nullptr && size != 0) stbHeapFailed = true;
    return grown;
}

}  // namespace

#define STBI_MALLOC(size) stbMalloc(size)
#define STBI_REALLOC(block, size) stbRealloc(block, size)
#define STBI_FREE(block) std::free(block)

// The one definition of stb_image in the module. Sides over 65535 dots are
// refused before decoding already; stb_image refuses them too, should any
// of its decoders be reached without that check.
#define STBI_MAX_DIMENSIONS 65535
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

static_assert(STBI_MAX_DIMENSIONS == kMaxImageSide, "stb_image's limit is the guard's");

namespace {

// Pixels of channels bytes each, as stb_image gives them: grey, grey and
// alpha, RGB or RGBA. A grey pixel weighs as the colour (g, g, g); alpha is
// ignored.
BitImage threshold_pixels(const unsigned char* pixels, int width, int height, int channels, int threshold) {
    const float limit = static_cast<float>(threshold);
    const size_t w = static_cast<size_t>(width);
    const size_t n = static_cast<size_t>(channels);
    const size_t row_bytes = w * n;
    const size_t g = n >= 3 ? 1 : 0, b = n >= 3 ? 2 : 0;
    BitImage rows;
    rows.reserve(static_cast<size_t>(height));
    // A dot depends on its colour alone, so the answers for the two latest
    // colours are reused as they are, and a row equal to the one above gives
    // the same dots. Pictures of few colours (a QR code has two) then cost a
    // compare or two a pixel.
    uint32_t colour[2] = {UINT32_MAX, UINT32_MAX};
    bool black[2] = {false, false};
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = pixels + static_cast<size_t>(y) * row_bytes;
        if (y > 0 && std::memcmp(p, p - row_bytes, row_bytes) == 0) {
            rows.push_back(rows.back());
            continue;
        }
        BitRow row(w);
        unsigned char* out = row.data();
        for (size_t x = 0; x < w; ++x, p += n) {
            const uint32_t c = p[0] | (p[g] << 8) | (static_cast<uint32_t>(p[b]) << 16);
            if (c != colour[0]) {
                if (c == colour[1]) {
                    std::swap(colour[0], colour[1]);
                    std::swap(black[0], black[1]);
                } else {
                    colour[1] = colour[0];
                    black[1] = black[0];
                    colour[0] = c;
                    black[0] = luminance(p[0], p[g], p[b]) < limit;
                }
            }
            if (black[0]) out[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Pixels are asked for in the file's own channels: stb_image's conversion to
// a requested count reads past the end of 16-bit PNM pixels.
BitImage decoded(unsigned char* pixels, int width, int height, int channels, int threshold) {
    if (!pixels) return BitImage();
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(pixels, stbi_image_free);
    if (channels < 1 || channels > 4) return BitImage();
    return threshold_pixels(pixels, width, height, channels, threshold);
}

}  // namespace

BitImage EscPos::loadImage(const std::string& path, int threshold) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
    if (size <= 0 || size > INT_MAX) return BitImage();
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return BitImage();
    return loadImageFromMemory(bytes.data(), static_cast<int>(size), threshold);
}

BitImage EscPos::loadImageFromMemory(unsigned char* data, int len, int threshold) {
    if (data == nullptr || len <= 0) return BitImage();
    stbHeapFailed = false;
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = imageMayBeDecoded(data, len)
                                ? stbi_load_from_memory(data, len, &width, &height, &channels, 0)
                                : nullptr;
    // Bytes that cannot be decoded print an empty picture; bytes that memory
    // ran out for are no such bytes.
    if (pixels == nullptr && stbHeapFailed) throw std::bad_alloc();
    return decoded(pixels, width, height, channels, threshold);
}

char* EscPos::image(BitImage& rows, int& len) {
    const size_t h = rows.size();
    const size_t w = h ? rows[0].size() : 0;
    for (const BitRow& row : rows)
        if (row.size() != w) return nullptr;

    const size_t bpr = (w + 7) / 8;
    len = static_cast<int>(bpr * h + 13);
    char* buf = new char[static_cast<size_t>(len)];
    unsigned char* o = reinterpret_cast<unsigned char*>(buf);
    const unsigned char head[] = {0x1B,
                                  0x33,
                                  0x00,
                                  0x1D,
                                  0x76,
                                  0x30,
                                  0x00,
                                  static_cast<unsigned char>(bpr & 0xFF),
                                  static_cast<unsigned char>((bpr >> 8) & 0xFF),
                                  static_cast<unsigned char>(h & 0xFF),
                                  static_cast<unsigned char>((h >> 8) & 0xFF)};
    std::memcpy(o, head, sizeof head);
    o += sizeof head;
    for (const BitRow& row : rows) {
        if (bpr) std::memcpy(o, row.data(), bpr);
        o += bpr;
    }
    o[0] = 0x1B;
    o[1] = 0x32;
    return buf;
}
