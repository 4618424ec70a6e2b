// QR codes: the PNG image of the symbol, read back to dots and printed.
#include "qr_rows.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "escpos.h"
#include "luminance.h"
#include "png_rows.h"
#include "qrpng.h"

namespace {

constexpr int kQrThreshold = 150;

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

char* EscPos::qrCode(const std::string& text, int& len) {
    size_t length = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> png(qrencode(text, length), std::free);
    if (!png) return nullptr;
    BitImage rows = qrPngRows(png.get(), static_cast<int>(length));
    png.reset();  // before the raster command takes its room
    return image(rows, len);
}
