#include "image_guard.h"

#include <stb_image.h>

#include <cstddef>
#include <cstring>
#include <vector>

// stb_image's handling of the DHT marker (FF C4) hands the 16 code counts of
// each table to its Huffman table builder, which writes one size entry per
// code into an array of 257; then as many code values are read into an array
// of 256. More than 256 codes write past both. stb_image reads every table from a
// marker, an FF C4 pair, so the tables after each such pair are checked as it
// would read them (up to a byte that is no table class and number; the segment
// length is not needed for that), each table start once. Only a JPEG reaches
// that decoder: its start marker FF D8, which stb_image also takes after any
// number of FF fill bytes. Other formats may hold these bytes anywhere in
// their pixels.
bool jpegHuffmanTablesFit(const unsigned char* data, int len) {
    const size_t n = static_cast<size_t>(len);
    size_t start = 0;
    while (start < n && data[start] == 0xFF) ++start;
    if (start == 0 || start == n || data[start] != 0xD8) return true;
    std::vector<bool> seen;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (data[i] != 0xFF || data[i + 1] != 0xC4) continue;
        if (seen.empty()) seen.resize(n);
        // Class and number byte, 16 counts, then the codes.
        size_t t = i + 4;
        while (t < n && !seen[t] && (data[t] & 0xEC) == 0) {
            seen[t] = true;
            size_t codes = 0;
            for (size_t k = t + 1; k <= t + 16 && k < n; ++k) codes += data[k];
            if (codes > 256) return false;
            t += 17 + codes;
        }
    }
    return true;
}

// stb_image's PNG reader grows its buffer for the image data to each IDAT
// chunk's stated length before it reads the chunk, so a chunk claiming
// gigabytes gets them. A chunk longer than the bytes left is refused by
// stb_image anyway once it runs out of data; here it is refused first. Chunks
// are read as stb_image reads them, up to the end chunk.
bool pngChunksFit(const unsigned char* data, int len) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const size_t n = static_cast<size_t>(len);
    if (n < 8 || std::memcmp(data, kSignature, 8) != 0) return true;
    size_t pos = 8;
    while (n - pos >= 8) {
        const size_t length = static_cast<size_t>(data[pos]) << 24 |
                              static_cast<size_t>(data[pos + 1]) << 16 |
                              static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
        const unsigned char* type = data + pos + 4;
        const size_t left = n - pos - 8;
        if (std::memcmp(type, "IDAT", 4) == 0 && length > left) return false;
        if (std::memcmp(type, "IEND", 4) == 0 || length > left || left - length < 4) break;
        pos += 8 + length + 4;  // header, data, CRC
    }
    return true;
}

bool imageMayBeDecoded(const unsigned char* data, int len) {
    int width = 0, height = 0, channels = 0;
    // Reading the header already builds the Huffman tables of a JPEG.
    if (!jpegHuffmanTablesFit(data, len) || !pngChunksFit(data, len) ||
        !stbi_info_from_memory(data, len, &width, &height, &channels)) {
        return false;
    }
    // stbi_info gives a BMP's height as the file holds it, negative for rows
    // stored top down; stb_image's decoder makes that many rows all the same.
    long long rows = height;
    if (rows < 0 && len >= 2 && data[0] == 'B' && data[1] == 'M') rows = -rows;
    // stbi_load_from_memory allocates the whole picture by these sizes.
    if (width <= 0 || rows <= 0 || width > kMaxImageSide || rows > kMaxImageSide ||
        width * rows > kMaxImageDots)
        return false;
    return picPixelsFit(data, len) && hdrPixelsFit(data, len) && tgaPixelsFit(data, len) &&
           pnmPixelsFit(data, len) && bmpColoursFit(data, len);
}
