// The quick reading of QR code PNGs gives exactly the rows of the general
// image loader, for every image and every byte string it may meet.
#include "qr_rows.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "escpos.h"
#include "png_rows.h"
#include "qrpng.h"
#include "qrpng_internal.h"

namespace {

std::string dump(const BitImage& rows) {
    std::string out = std::to_string(rows.size()) + " rows\n";
    for (const BitRow& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) out += row[i] ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Whether the quick route reads the bytes itself.
bool readQuickly(const std::string& bytes) {
    PngRows rows;
    // On success the reader hands over a buffer that the caller must release with free; on false
    // nothing is released here.
    if (!readTwoColourPng(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &rows))
        return false;
    std::free(rows.rows);
    return true;
}

// Both routes over the same bytes; the general one first, since the quick
// one must never change them.
void expectSameRows(std::string bytes, bool expectPicture = true) {
    // The loader wants a pointer it could write through, so the bytes come in by value and both
    // routes work on this private copy.
    unsigned char* data = reinterpret_cast<unsigned char*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    const BitImage general = EscPos::loadImageFromMemory(data, len, 150);
    const BitImage quick = qrPngRows(data, len);
    // Passing false only drops the demand for a picture. It does not demand an empty one, since
    // damaged bytes may still decode; the two routes must agree either way.
    if (expectPicture) {
        EXPECT_FALSE(general.empty());
    }
    // The sizes must match before the loop, which indexes both pictures by the same y.
    ASSERT_EQ(quick.size(), general.size());
    for (size_t y = 0; y < general.size(); ++y) {
        ASSERT_EQ(quick[y], general[y]) << "row " << y << "\n" << dump(quick) << "\n" << dump(general);
    }
}

// A PNG from libpng's writer. Only C objects live here, for its longjmp.
unsigned char* writePng(png_uint_32 width, png_uint_32 height, int depth, int colourType, int interlace,
                        const png_color* palette, int colours, const png_byte* alpha, int alphas,
                        const unsigned char* rows, size_t rowBytes, size_t* length) {
    // With no error handlers given, libpng reports a failure by jumping back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Zeroed, so that data is null and can go to free if an error comes before the first byte is
    // written. The pointer is set before setjmp and not changed afterwards, so it still holds its
    // value after a jump.
    qr_png_buffer* out = static_cast<qr_png_buffer*>(std::calloc(1, sizeof(qr_png_buffer)));
    unsigned char* image = nullptr;
    *length = 0;
    if (setjmp(png_jmpbuf(png))) {
        std::free(out->data);
    } else {
        png_set_write_fn(png, out, qr_png_write, nullptr);
        png_set_IHDR(png, info, width, height, depth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        // Grey pictures come with no colours and an empty alpha list with no alphas; the chunk is
        // then left out altogether, not written empty.
        if (colours > 0) png_set_PLTE(png, info, palette, colours);
        if (alphas > 0) png_set_tRNS(png, info, alpha, alphas, nullptr);
        png_write_info(png, info);
        // For Adam7 libpng asks for seven passes. Each pass is given all the full rows again, and
        // libpng picks out the pixels that belong to it.
        const int passes = interlace == PNG_INTERLACE_NONE ? 1 : png_set_interlace_handling(png);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < height; ++y) png_write_row(png, rows + y * rowBytes);
        png_write_end(png, info);
        // The bytes now belong to the caller, who releases them with free; only the struct around
        // them is freed below. After an error image is still null and length 0.
        image = out->data;
        *length = out->size;
    }
    png_destroy_write_struct(&png, &info);
    std::free(out);
    return image;
}

// What to write as a PNG. The defaults are one bit a pixel with opaque black and white; clearing
// alpha leaves out the tRNS chunk.
struct Picture {
    png_uint_32 width = 0, height = 0;
    int depth = 1, colourType = PNG_COLOR_TYPE_PALETTE, interlace = PNG_INTERLACE_NONE;
    std::vector<png_color> palette{{0, 0, 0}, {255, 255, 255}};
    std::vector<png_byte> alpha{255, 255};
    std::vector<int> pixels;  // one value a pixel, rows top first
};

std::string png(const Picture& p) {
    // Rows are rounded up to whole bytes: 13 pixels of 2 bits are 26 bits, so (26 + 7) / 8 = 4
    // bytes.
    const size_t rowBytes = (p.width * static_cast<size_t>(p.depth) + 7) / 8;
    std::vector<unsigned char> rows(rowBytes * p.height, 0);
    for (size_t y = 0; y < p.height; ++y)
        for (size_t x = 0; x < p.width; ++x) {
            const size_t bit = x * static_cast<size_t>(p.depth);
            // PNG puts the leftmost pixel in the highest bits. Pixel 5 at 2 bits starts at bit 10,
            // which is byte 1, and 8 - 2 - 2 = 4 places its value in bits 5 and 4.
            const int shift = 8 - p.depth - static_cast<int>(bit % 8);
            // The value is or-ed into zeroed bytes, so each pixel must be below 2 to the power of
            // depth, or it spills into its left neighbour.
            rows[y * rowBytes + bit / 8] |= static_cast<unsigned char>(p.pixels[y * p.width + x] << shift);
        }
    size_t length = 0;
    unsigned char* bytes = writePng(p.width, p.height, p.depth, p.colourType, p.interlace, p.palette.data(),
                                    static_cast<int>(p.palette.size()), p.alpha.data(),
                                    static_cast<int>(p.alpha.size()), rows.data(), rowBytes, &length);
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(bytes, std::free);
    return bytes ? std::string(reinterpret_cast<char*>(bytes), length) : std::string();
}

// Random indices below `values`, with every other row repeating the one above.
std::vector<int> pixels(size_t width, size_t height, int values, unsigned seed) {
    // A fixed seed gives the same sequence on every run and platform, so a failing picture can be
    // made again from the seed alone.
    std::mt19937 rng(seed);
    std::vector<int> v(width * height);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x)
            v[y * width + x] = y % 2 == 1 ? v[(y - 1) * width + x] : static_cast<int>(rng() % values);
    return v;
}

std::string qrPng(const std::string& text) {
    size_t len = 0;
    unsigned char* bytes = qrencode(text, len);
    // The buffer is released with free, not delete. A null result becomes an empty string, which
    // callers can check for.
    const std::unique_ptr<unsigned char, void (*)(void*)> owned(bytes, std::free);
    return bytes ? std::string(reinterpret_cast<char*>(bytes), len) : std::string();
}

TEST(QrPngRows, EveryQrCodeAsTheGeneralLoaderReadsIt) {
    std::mt19937 rng(7);
    std::vector<std::string> texts = {"A", "hello, receipt", "\xE6\x94\xB6\xE9\x93\xB6 No.42",
                                      "https://shop.example.com/receipts/2024/01/17/000042?store=17"};
    for (int i = 0; i < 150; ++i) {
        // The first 140 random texts have 1 to 300 bytes, the last ten up to 2900, to reach the
        // large codes too.
        std::string text(1 + rng() % (i < 140 ? 300 : 2900), ' ');
        // Every third text is digits only; the others use bytes 1 to 255, so no text holds a zero
        // byte.
        for (char& c : text) c = static_cast<char>(i % 3 == 0 ? '0' + rng() % 10 : 1 + rng() % 255);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        const std::string bytes = qrPng(text);
        ASSERT_FALSE(bytes.empty());
        // Without this check the comparison would also pass for a code that the quick reader turns
        // down, and would show nothing about it.
        ASSERT_TRUE(readQuickly(bytes));
        expectSameRows(bytes);
        // And through the builder, against the raster of the general route.
        int len = 0;
        const std::unique_ptr<char[]> cmd(EscPos::qrCode(text, len));
        std::string copy = bytes;
        BitImage rows = EscPos::loadImageFromMemory(reinterpret_cast<unsigned char*>(copy.data()),
                                                    static_cast<int>(copy.size()), 150);
        int expectedLen = 0;
        const std::unique_ptr<char[]> expected(EscPos::image(rows, expectedLen));
        // Built with explicit lengths because the raster holds zero bytes, at which a plain C
        // string would end.
        ASSERT_EQ(std::string(cmd.get(), len), std::string(expected.get(), expectedLen));
    }
}

// Nine palettes, four alpha lists and eight widths make 288 pictures. The greys 149 and 150
// straddle the step at the 150 that expectSameRows gives the loader, and the pure colours bring in
// how each channel counts towards grey.
TEST(QrPngRows, TwoColourPalettes) {
    const png_color black{0, 0, 0}, white{255, 255, 255}, grey149{149, 149, 149}, grey150{150, 150, 150},
        red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
    const std::vector<std::vector<png_color>> palettes = {
        {black, white}, {white, black}, {grey149, grey150}, {grey150, grey149}, {black, black},
        {white, white}, {green, red},   {blue, white},      {white, green},
    };
    // Both opaque, either colour fully transparent, and no tRNS chunk at all.
    const std::vector<std::vector<png_byte>> alphas = {{255, 255}, {0, 255}, {255, 0}, {}};
    unsigned seed = 1;
    for (const auto& palette : palettes)
        for (const auto& alpha : alphas)
            for (png_uint_32 width : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 189u}) {
                SCOPED_TRACE(testing::Message() << "width " << width << ", seed " << seed);
                Picture p;
                p.width = width;
                p.height = 4;
                p.palette = palette;
                p.alpha = alpha;
                // Each picture gets its own seed, which the trace above prints. Widths beside
                // multiples of 8 leave spare bits in the last byte: 189 pixels fill 23 bytes and 5
                // bits.
                p.pixels = pixels(width, 4, 2, seed++);
                const std::string bytes = png(p);
                ASSERT_TRUE(readQuickly(bytes));
                expectSameRows(bytes);
            }
}

TEST(QrPngRows, OtherImagesTakeTheGeneralRoute) {
    // One grey lies below and one above the 150 given to the loader, so the two can come out as
    // different dots.
    const png_color grey{100, 100, 100}, light{200, 200, 200};
    const struct {
        const char* name;
        int depth, colourType, interlace, values;
        std::vector<png_color> palette;
    } cases[] = {
        {"interlaced", 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_ADAM7, 2, {grey, light}},
        {"two bits",
         2,
         PNG_COLOR_TYPE_PALETTE,
         PNG_INTERLACE_NONE,
         4,
         {grey, light, {0, 0, 0}, {255, 255, 255}}},
        {"two colours in two bits", 2, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, 2, {grey, light}},
        {"one colour", 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, 1, {grey}},
        {"eight bits", 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, 3, {grey, light, {0, 0, 0}}},
        {"grey, one bit", 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, 2, {}},
        {"grey, eight bits", 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, 256, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        p.width = 13;
        p.height = 5;
        p.depth = c.depth;
        p.colourType = c.colourType;
        p.interlace = c.interlace;
        p.palette = c.palette;
        // The quick reader takes two-colour pictures without tRNS, as the test before shows, so a
        // missing tRNS cannot be what makes it refuse these.
        p.alpha.clear();
        p.pixels = pixels(13, 5, c.values, 99);
        const std::string bytes = png(p);
        EXPECT_FALSE(readQuickly(bytes));
        // This also shows that the writer made a picture: an empty string would pass the check
        // above, but not the demand for rows here.
        expectSameRows(bytes);
    }
}

// The PNG with the data of its chunk `type` replaced (and its CRC made
// right), or with the chunk moved to just before `before`.
std::string chunkAt(const std::string& png, const char* type, size_t* end) {
    // Chunks start after the 8-byte signature. Each has 4 bytes of length, 4 of type, its data and
    // 4 of CRC, hence 12 + length: an IHDR with 13 bytes of data runs from 8 to 33. If the type is
    // not found, the result is empty and end stays behind the last chunk walked.
    for (size_t at = 8; at + 12 <= png.size();) {
        // The length is big-endian. The uint8_t casts keep bytes from 80 up from turning negative,
        // and size_t keeps the top byte's shift out of the sign bit.
        const size_t length = (size_t(uint8_t(png[at])) << 24) | (uint8_t(png[at + 1]) << 16) |
                              (uint8_t(png[at + 2]) << 8) | uint8_t(png[at + 3]);
        *end = at + 12 + length;
        if (png.compare(at + 4, 4, type) == 0) return png.substr(at, *end - at);
        at = *end;
    }
    return std::string();
}
std::string chunk(const char* type, const std::string& data) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(data.size() >> shift);
    const std::string body = type + data;
    out += body;
    // The CRC covers the type and the data but not the length.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(crc >> shift);
    return out;
}
std::string replaced(std::string png, const char* type, const std::string& data) {
    size_t end = 0;
    // chunkAt reports where the chunk ends, so its start is the end less its size. The chunk must
    // be present: otherwise the new one would land behind the last chunk.
    const std::string old = chunkAt(png, type, &end);
    return png.replace(end - old.size(), old.size(), chunk(type, data));
}
std::string moved(std::string png, const char* type, const char* before) {
    size_t end = 0;
    const std::string c = chunkAt(png, type, &end);
    png.erase(end - c.size(), c.size());
    // Looked up only after the erase, since removing the chunk shifts the offsets of all that
    // follows it. The chunk moves whole, so its CRC stays right.
    const std::string b = chunkAt(png, before, &end);
    return png.insert(end - b.size(), c);
}

TEST(QrPngRows, ChunksTheGeneralLoaderRefuses) {
    const std::string good = qrPng("A");
    size_t end = 0;
    ASSERT_FALSE(chunkAt(good, "tRNS", &end).empty());
    // One alpha for two colours is allowed. That this is still read quickly shows that replaced()
    // builds a sound chunk, so the refusals below come from the change itself.
    ASSERT_TRUE(readQuickly(replaced(good, "tRNS", std::string(1, '\0'))));
    // libpng passes over these with a warning; stb_image refuses all but
    // the misplaced pHYs.
    const struct {
        const char* name;
        std::string bytes;
        bool picture;
    } cases[] = {
        {"tRNS longer than the palette", replaced(good, "tRNS", std::string(3, '\xFF')), false},
        {"tRNS after the image data", moved(good, "tRNS", "IEND"), false},
        {"tRNS before the palette", moved(good, "tRNS", "PLTE"), false},
        {"empty tRNS", replaced(good, "tRNS", ""), true},
        {"pHYs after the image data", moved(good, "pHYs", "IEND"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(readQuickly(c.bytes));
        std::string copy = c.bytes;
        // expectSameRows with false would accept a picture, so whether the general loader refuses
        // is checked here on its own.
        EXPECT_EQ(EscPos::loadImageFromMemory(reinterpret_cast<unsigned char*>(copy.data()),
                                              static_cast<int>(copy.size()), 150)
                      .empty(),
                  !c.picture);
        expectSameRows(c.bytes, c.picture);
    }
}

TEST(QrPngRows, DamagedBytes) {
    const std::string good = qrPng("A");
    ASSERT_FALSE(good.empty());
    // Every shortened form.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        expectSameRows(good.substr(0, n), false);
    }
    // A changed byte in every chunk header and field, and throughout the
    // image data.
    for (size_t i = 8; i < good.size(); i += i < 128 || i + 128 > good.size() ? 1 : 5) {
        SCOPED_TRACE(i);
        std::string bad = good;
        // Flipping one bit always changes the byte. In a chunk type it leaves alone bit 20 hex,
        // the letter's case, so a critical chunk does not become an optional one.
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        // Some changes need not cost the picture: stb_image does not check chunk CRCs, for one.
        // Only agreement between the routes is asked for.
        expectSameRows(bad, false);
    }
    expectSameRows("not an image", false);
}

}  // namespace
