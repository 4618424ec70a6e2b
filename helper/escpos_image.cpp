#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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

// Three steps, each product in double and each partial sum rounded to float;
// the borderline greys depend on exactly this rounding.
float luminance(unsigned char r, unsigned char g, unsigned char b) {
    float lum = static_cast<float>(r * 0.299);
    lum = static_cast<float>(lum + g * 0.587);
    lum = static_cast<float>(lum + b * 0.114);
    return lum;
}

BitImage threshold_pixels(const unsigned char* pixels, int width, int height, int threshold) {
    const float limit = static_cast<float>(threshold);
    const size_t w = static_cast<size_t>(width);
    const size_t row_bytes = w * 3;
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
        for (size_t x = 0; x < w; ++x, p += 3) {
            const uint32_t c = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
            if (c != colour[0]) {
                if (c == colour[1]) {
                    std::swap(colour[0], colour[1]);
                    std::swap(black[0], black[1]);
                } else {
                    colour[1] = colour[0];
                    black[1] = black[0];
                    colour[0] = c;
                    black[0] = luminance(p[0], p[1], p[2]) < limit;
                }
            }
            if (black[0]) out[x >> 3] |= static_cast<unsigned char>(0x80u >> (x & 7));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

BitImage decoded(unsigned char* pixels, int width, int height, int threshold) {
    if (!pixels) return BitImage();
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(pixels, stbi_image_free);
    return threshold_pixels(pixels, width, height, threshold);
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
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    return decoded(pixels, width, height, threshold);
}

BitImage EscPos::loadImageFromMemory(unsigned char* data, int len, int threshold) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(data, len, &width, &height, &channels, 3);
    return decoded(pixels, width, height, threshold);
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
