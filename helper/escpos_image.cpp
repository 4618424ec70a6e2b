#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>
#include <vector>

#include "code128.h"
#include "escpos.h"
#include "png_rows.h"
#include "qr_rows.h"
#include "qrpng.h"

// The one definition of stb_image in the module.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace {

constexpr size_t kBarcodeModules = 4096;
constexpr int kBarcodeRows = 60;
constexpr int kQrThreshold = 150;
// Pictures larger than this are refused before decoding: a header of a few
// bytes could otherwise claim gigabytes of pixels, which stb_image allocates
// and fills whether or not the file holds them. 4.2 million dots is a picture
// across 80 mm paper (576 dots) 91 cm long; the decoders need at most 16
// bytes a dot (HDR), 67 MB. The raster command counts rows, and bytes of a
// row, in 16 bits: no side may pass 65535 dots either.
constexpr long long kMaxImageDots = 1LL << 22;
constexpr int kMaxImageSide = 65535;

// Three steps, each product in double and each partial sum rounded to float;
// the borderline greys depend on exactly this rounding.
float luminance(unsigned char r, unsigned char g, unsigned char b) {
    float lum = static_cast<float>(r * 0.299);
    lum = static_cast<float>(lum + g * 0.587);
    lum = static_cast<float>(lum + b * 0.114);
    return lum;
}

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

// stb_image writes past its Huffman tables when a JPEG table lists more than
// 256 codes. It reads every table from a marker, an FF C4 pair, so the tables
// after each such pair are checked as it would read them (up to a byte that
// is no table class and number; the segment length is not needed for that),
// each table start once. Only a JPEG reaches that decoder: its start marker
// FF D8, which stb_image also takes after any number of FF fill bytes. Other
// formats may hold these bytes anywhere in their pixels.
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

// stb_image grows its buffer for a PNG's image data to each IDAT chunk's
// stated length before it reads the chunk, so a chunk claiming gigabytes gets
// them. A chunk longer than the bytes left is refused by stb_image anyway
// once it runs out of data; here it is refused first. Chunks are read as
// stb_image reads them, up to the end chunk.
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

}  // namespace

// Each palette index goes through the luminance and threshold once, and a
// row of indices becomes a row of dots a byte at a time. Transparency plays
// no part, as with three components. Any image but a two-colour one takes
// the general route.
BitImage qrPngRows(unsigned char* png, int len) {
    PngRows in;
    if (len <= 0 || !readTwoColourPng(png, static_cast<size_t>(len), &in)) {
        return EscPos::loadImageFromMemory(png, len, kQrThreshold);
    }
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(in.rows, std::free);
    const float limit = static_cast<float>(kQrThreshold);
    const unsigned char* p0 = in.palette[0];
    const unsigned char* p1 = in.palette[1];
    // Dots of a byte of indices: where index 1 is black, its set bits; where
    // index 0 is, its clear bits.
    const unsigned char ones = luminance(p1[0], p1[1], p1[2]) < limit ? 0xFF : 0x00;
    const unsigned char zeros = luminance(p0[0], p0[1], p0[2]) < limit ? 0xFF : 0x00;
    const unsigned char lastMask =
        static_cast<unsigned char>(in.width % 8 ? 0xFF00u >> (in.width % 8) : 0xFFu);

    BitImage rows;
    rows.reserve(in.height);
    const unsigned char* src = in.rows;
    for (size_t y = 0; y < in.height; ++y, src += in.rowBytes) {
        if (y > 0 && std::memcmp(src, src - in.rowBytes, in.rowBytes) == 0) {
            rows.push_back(rows.back());
            continue;
        }
        BitRow row(in.width);
        unsigned char* dots = row.data();
        for (size_t k = 0; k < in.rowBytes; ++k) {
            dots[k] = static_cast<unsigned char>((src[k] & ones) | (~src[k] & zeros));
        }
        dots[in.rowBytes - 1] &= lastMask;
        rows.push_back(std::move(row));
    }
    return rows;
}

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
    int width = 0, height = 0, channels = 0;
    // Reading the header already builds the Huffman tables of a JPEG.
    if (data == nullptr || len <= 0 || !jpegHuffmanTablesFit(data, len) || !pngChunksFit(data, len) ||
        !stbi_info_from_memory(data, len, &width, &height, &channels)) {
        return BitImage();
    }
    if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide ||
        static_cast<long long>(width) * height > kMaxImageDots) {
        return BitImage();
    }
    unsigned char* pixels = stbi_load_from_memory(data, len, &width, &height, &channels, 0);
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

char* EscPos::barcode(const std::string& text, int& len) {
    const size_t estimate = code128_estimate_len(text.c_str());
    char modules[kBarcodeModules];
    const size_t n =
        code128_encode_gs1(text.c_str(), modules, estimate < kBarcodeModules ? estimate : kBarcodeModules);

    BitRow row(2 * n);
    for (size_t i = 0; i < n; ++i) {
        if (modules[i] != 0) {
            row.set(2 * i, true);
            row.set(2 * i + 1, true);
        }
    }
    BitImage rows(kBarcodeRows, row);
    return image(rows, len);
}

char* EscPos::qrCode(const std::string& text, int& len) {
    size_t length = 0;
    unsigned char* png = qrencode(text, length);
    if (!png) return nullptr;
    BitImage rows = qrPngRows(png, static_cast<int>(length));
    std::free(png);
    return image(rows, len);
}

std::string EscPos::getEscPosBarCode(const std::string& text) {
    // Built as the printer's 100-byte command buffer allows, no longer.
    constexpr size_t kLimit = 100;
    constexpr size_t kShortText = 14;
    const size_t n = text.size();
    std::string cmd("\x1B\x61\x01\x1D\x48\x32\x1D\x68\x40\x1D\x77\x02\x1D\x6B\x49", 15);

    if (n <= kShortText) {
        cmd.push_back(static_cast<char>(n + 2));
        cmd += "{B";
        cmd += text;
        return cmd;
    }

    bool digits = true;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    const bool odd = n % 2 != 0;
    if (!digits || 18 + n / 2 + (odd ? 3 : 0) > kLimit) return std::string();

    cmd.push_back(static_cast<char>(2 + n / 2 + (odd ? 3 : 0)));
    cmd += "{C";
    for (size_t i = 0; i + 1 < n; i += 2)
        cmd.push_back(static_cast<char>((text[i] - '0') * 10 + (text[i + 1] - '0')));
    if (odd) {
        cmd += "{B";
        cmd.push_back(text[n - 1]);
    }
    return cmd;
}
