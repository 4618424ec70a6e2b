/*
 * Checks the QR code PNG writer by reading its output back: the stream is split into chunks, the
 * image data inflated, and the pixel rows compared with rows drawn independently from the module
 * matrix. One path goes through qrencode with a text, the other hands a made-up symbol straight to
 * qr_to_png. Returned image memory is held by a pointer that releases it with free. Texts that
 * cannot be encoded must give null, size 0 and a message on stderr.
 */
#include "qrpng.h"

#include <gtest/gtest.h>
#include <qrencode.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qrpng_internal.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// The chunks of a PNG stream and its pixel rows, inflated.
struct Png {
    // Chunks of one type are joined because a PNG may split its compressed data over several IDAT
    // chunks that form one zlib stream. The order is lost here, so chunkOrder keeps it.
    std::map<std::string, std::string> chunks;  // IDAT concatenated
    std::vector<std::string> chunkOrder;
    uint32_t width = 0, height = 0;
    std::vector<std::string> rows;  // raw row bytes, padding included
};

// Reads a big-endian number: 00 00 00 BD gives 189. The bytes become unsigned before they are
// widened, since a negative char would spread its sign over the higher bits. Four bytes must be
// present from at onwards.
uint32_t be32(const std::string& s, size_t at) {
    return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
           (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

Png parsePng(const unsigned char* data, size_t size) {
    Png png;
    const std::string s(reinterpret_cast<const char*>(data), size);
    EXPECT_EQ(hex(s.substr(0, 8)), "89 50 4E 47 0D 0A 1A 0A");
    for (size_t at = 8; at + 12 <= s.size();) {
        const uint32_t length = be32(s, at);
        const std::string type = s.substr(at + 4, 4);
        png.chunkOrder.push_back(type);
        png.chunks[type] += s.substr(at + 8, length);
        // 12 is the length field, the type and the CRC at 4 bytes each. The CRC is skipped, not
        // checked.
        at += 12 + length;
    }
    const std::string& ihdr = png.chunks["IHDR"];
    // Without a complete header the result keeps size 0 and no rows, so callers check the row
    // count before they index.
    if (ihdr.size() != 13) return png;
    png.width = be32(ihdr, 0);
    png.height = be32(ihdr, 4);
    const size_t rowBytes = (png.width + 7) / 8;
    // Each row carries a filter byte in front. At 189 pixels that is 1 + 24 bytes, or 4725 for the
    // whole image.
    std::string raw((rowBytes + 1) * png.height, '\0');
    uLongf rawSize = raw.size();
    const std::string& idat = png.chunks["IDAT"];
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&raw[0]), &rawSize,
                         reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
              Z_OK);
    // uncompress fails if the data exceed the buffer and lowers rawSize if they fall short, so the
    // two checks together demand the exact size.
    EXPECT_EQ(rawSize, raw.size());
    for (uint32_t y = 0; y < png.height; ++y) {
        const std::string line = raw.substr(y * (rowBytes + 1), rowBytes + 1);
        // The writer filters nothing, so each row is its filter byte 0 and the bits.
        EXPECT_EQ(line[0], 0) << "row " << y;
        png.rows.push_back(line.substr(1));
    }
    return png;
}

// The leftmost pixel is the highest bit of its byte: x = 21 is bit 2 of byte 2. The coordinates
// must lie within the rows.
bool white(const Png& png, size_t x, size_t y) { return (uint8_t(png.rows[y][x / 8]) >> (7 - x % 8)) & 1; }

struct Image {
    std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
    size_t size = 0;
};

Image encode(const std::string& text) {
    Image image;
    // A value that no test expects, so the check for size 0 after a failure shows that qrencode
    // wrote it.
    image.size = 12345;
    image.data.reset(qrencode(text, image.size));
    return image;
}

// The pixel rows that a symbol must give: a 21-pixel white margin, 7 pixels a
// module, bit 1 white, padding bits 1.
std::vector<std::string> expectedRows(const QRcode* code) {
    // The margin is 3 modules of 7 pixels on both sides. Version 1 has 21 modules: (21 + 6) * 7 =
    // 189 pixels in 24 bytes, with 3 padding bits.
    const size_t side = (code->width + 6) * 7, rowBytes = (side + 7) / 8;
    std::vector<std::string> rows;
    for (size_t y = 0; y < side; ++y) {
        std::string row(rowBytes, '\xFF');
        for (size_t x = 0; x < side; ++x) {
            const bool inside = x >= 21 && y >= 21 && x < side - 21 && y < side - 21;
            // Rows start all white and dark modules clear their bits, which leaves the margin and
            // the padding at 1.
            if (inside && (code->data[((y - 21) / 7) * code->width + (x - 21) / 7] & 1))
                row[x / 8] = char(uint8_t(row[x / 8]) & ~(0x80u >> (x % 8)));
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(QrPng, ImageFormatAndChunks) {
    const Image image = encode("A");
    ASSERT_NE(image.data, nullptr);
    const Png png = parsePng(image.data.get(), image.size);
    // 189 x 189, bit depth 1, palette, default compression and filter, no interlace.
    EXPECT_EQ(hex(png.chunks.at("IHDR")), "00 00 00 BD 00 00 00 BD 01 03 00 00 00");
    // Entry 0 is black and entry 1 white, so a dark module is a 0 bit. The tRNS chunk makes both
    // entries opaque.
    EXPECT_EQ(hex(png.chunks.at("PLTE")), "00 00 00 FF FF FF");
    EXPECT_EQ(hex(png.chunks.at("tRNS")), "FF FF");
    // 0x0B12 is 2834 pixels per metre, about 72 per inch; the last byte 1 gives the metre as unit.
    EXPECT_EQ(hex(png.chunks.at("pHYs")), "00 00 0B 12 00 00 0B 12 01");
    EXPECT_EQ(png.chunkOrder.front(), "IHDR");
    EXPECT_EQ(png.chunkOrder.back(), "IEND");
    ASSERT_EQ(png.rows.size(), 189u);
    EXPECT_EQ(png.rows[0].size(), 24u);
}

TEST(QrPng, PixelsFollowTheModules) {
    const struct {
        const char* text;
        int version;
        uint32_t side;
    } cases[] = {
        {"A", 1, 189},
        {"https://example.com/receipt?id=20240117-0042&shop=17", 3, 245},
        {"abcdefghijklmnopqrstuvwxyz0123456789", 2, 217},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Image image = encode(c.text);
        ASSERT_NE(image.data, nullptr);
        const Png png = parsePng(image.data.get(), image.size);
        EXPECT_EQ(png.width, c.side);
        ASSERT_EQ(png.rows.size(), c.side);
        // Version 0 lets the library choose the smallest version that fits. Level, mode and case
        // flag must match those of the writer, or the modules would differ although the drawing is
        // right.
        QRcode* code = QRcode_encodeString(c.text, 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        ASSERT_NE(code, nullptr);
        EXPECT_EQ(code->version, c.version);
        EXPECT_EQ(png.rows, expectedRows(code));
        QRcode_free(code);
        // The finder pattern's corner module is dark; the margins are white.
        EXPECT_FALSE(white(png, 21, 21));
        EXPECT_TRUE(white(png, 20, 21));
        EXPECT_TRUE(white(png, 21, 20));
        EXPECT_EQ(png.rows.back(), std::string((c.side + 7) / 8, '\xFF'));
    }
}

TEST(QrPng, Version40) {
    // 2900 bytes of 8-bit data: more than version 39 holds at level L.
    const Image image = encode(std::string(2900, 'x'));
    ASSERT_NE(image.data, nullptr);
    const Png png = parsePng(image.data.get(), image.size);
    // Version 40 has 177 modules a side, and (177 + 6) * 7 = 1281.
    EXPECT_EQ(png.width, 1281u);
    EXPECT_EQ(png.height, 1281u);
}

TEST(QrPng, OnlyBitZeroOfAModuleCounts) {
    // A 21 x 21 symbol whose module bytes carry other bits as well.
    std::vector<unsigned char> modules(21 * 21);
    // 37 is odd, so bit 0 alternates with i while the higher bits vary. A writer that tested the
    // whole byte for zero would draw most even entries dark.
    for (size_t i = 0; i < modules.size(); ++i) modules[i] = static_cast<unsigned char>((i * 37) & 0xFF);
    // The vector owns the module bytes, so this symbol must not go to QRcode_free.
    QRcode code{1, 21, modules.data()};
    // Both outputs start with values that a successful call has to replace.
    size_t size = 99;
    bool outOfMemory = true;
    std::unique_ptr<unsigned char, decltype(&std::free)> data(qr_to_png(&code, &size, &outOfMemory),
                                                              &std::free);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(outOfMemory);
    const Png png = parsePng(data.get(), size);
    ASSERT_EQ(png.rows.size(), 189u);
    // Samples the centre pixel of a module, 3 pixels in from its corner, so a failure names the
    // module. The comparison of full rows after it covers the edges.
    for (size_t y = 0; y < 21; ++y)
        for (size_t x = 0; x < 21; ++x)
            ASSERT_EQ(white(png, 21 + 7 * x + 3, 21 + 7 * y + 3), !(modules[y * 21 + x] & 1))
                << x << "," << y;
    EXPECT_EQ(png.rows, expectedRows(&code));
}

// A version 40 symbol at level L holds 2953 bytes of 8-bit data, so 3000 are too many. The text
// with a leading NUL counts as empty and must give the same message as the empty one.
TEST(QrPng, TextsThatCannotBeEncodedReturnNull) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", std::string("Failed to encode the input data: ") + std::strerror(EINVAL) + "\n"},
        {"beyond version 40-L", std::string(3000, 'x'),
         "Failed to encode the input data: Input data too large\n"},
        {"text ends at its NUL", std::string("\0abc", 4),
         std::string("Failed to encode the input data: ") + std::strerror(EINVAL) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing starts before the call and ends with GetCapturedStderr, so it holds the output
        // of this one case.
        testing::internal::CaptureStderr();
        const Image image = encode(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(image.data, nullptr);
        EXPECT_EQ(image.size, 0u);
    }
}

}  // namespace
