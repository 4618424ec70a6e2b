/*
 * Checks the picture path from file bytes to printer command: loading with a brightness threshold,
 * packing rows of dots into a raster command, and the barcodes and QR codes built on the same
 * command. Test pictures are made in memory as PPM, PGM or PNG, some of them malformed or
 * oversized, and pass through load() and raster(). Barcode and QR output is taken apart by
 * parseRaster() and compared with dots worked out separately. The last tests cover the barcode
 * command that the printer draws itself.
 */
#include <gtest/gtest.h>
#include <qrencode.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "escpos.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// len by reference: it is set by the builder call in the same argument list.
std::string take(char* buf, const int& len) {
    // The array form matters: the buffer is released with delete[]. A null buffer gives an empty
    // string.
    std::unique_ptr<char[]> owned(buf);
    return buf ? std::string(buf, buf + len) : std::string();
}

std::string raster(BitImage rows) {
    int len = 0;
    char* buf = EscPos::image(rows, len);
    EXPECT_NE(buf, nullptr);
    return take(buf, len);
}

// A binary PPM, which stb_image reads like any other format.
std::string ppm(int width, int height, const std::vector<unsigned char>& rgb) {
    // The caller must supply exactly width x height x 3 bytes, row by row from the top; nothing
    // here checks it.
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(rgb.begin(), rgb.end());
}

// Takes the bytes by value because the loader wants a pointer to non-const data. An empty string
// works too: &bytes[0] is then its terminator and the size is 0.
BitImage load(std::string bytes, int threshold) {
    return EscPos::loadImageFromMemory(reinterpret_cast<unsigned char*>(&bytes[0]),
                                       static_cast<int>(bytes.size()), threshold);
}

TEST(EscPosImage, RasterCommands) {
    const bool X = true, o = false;
    // The frame is 11 bytes before the dots and 2 after. Its two sizes are bytes per row and rows,
    // low byte first. Ten dots need two bytes, filled from the top bit with zeros at the end: FF
    // C0. Pictures without dots still give a whole 13-byte command.
    const struct {
        const char* name;
        BitImage rows;
        const char* bytes;
    } cases[] = {
        {"1 x 1 black", {BitRow{X}}, "1B 33 00 1D 76 30 00 01 00 01 00 80 1B 32"},
        {"10 black dots",
         {BitRow(std::vector<bool>(10, true))},
         "1B 33 00 1D 76 30 00 02 00 01 00 FF C0 1B 32"},
        {"alternating rows of 10",
         {BitRow{X, o, X, o, X, o, X, o, X, o}, BitRow{X, o, X, o, X, o, X, o, X, o}},
         "1B 33 00 1D 76 30 00 02 00 02 00 AA 80 AA 80 1B 32"},
        {"no rows", {}, "1B 33 00 1D 76 30 00 00 00 00 00 1B 32"},
        {"rows without dots", {BitRow(), BitRow()}, "1B 33 00 1D 76 30 00 00 00 02 00 1B 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hex(raster(c.rows)), hex(unhex(c.bytes)));
    }
}

TEST(EscPosImage, RasterSizesPast255) {
    // 2056 dots = 257 bytes a row, 258 rows.
    BitRow row(2056);
    // Dot 0 is the top bit of byte 0, and dot 2055 the lowest bit of byte 256, the last of the
    // row.
    row.set(0, true);
    row.set(2055, true);
    const std::string cmd = raster(BitImage(258, row));
    ASSERT_EQ(cmd.size(), 257u * 258 + 13);
    // 257 is 0x0101 and 258 is 0x0102, so the sizes read 01 01 and 02 01. Different values in the
    // high and low bytes of the row count reveal a swapped order.
    EXPECT_EQ(hex(cmd.substr(0, 11)), "1B 33 00 1D 76 30 00 01 01 02 01");
    EXPECT_EQ(hex(cmd.substr(11, 1)), "80");
    // The last byte of row 0 and the first of row 1, side by side: rows follow each other without
    // a gap.
    EXPECT_EQ(hex(cmd.substr(11 + 256, 2)), "01 80");
    EXPECT_EQ(hex(cmd.substr(cmd.size() - 2)), "1B 32");
}

TEST(EscPosImage, UnequalRowsGiveNoBuffer) {
    BitImage rows = {BitRow(std::vector<bool>(8, true)), BitRow(std::vector<bool>(9, true))};
    int len = 77;
    EXPECT_EQ(EscPos::image(rows, len), nullptr);
    // On failure the length keeps its old value, so callers have to test the pointer and not len.
    EXPECT_EQ(len, 77);
}

TEST(EscPosImage, LuminanceBorderlines) {
    // A dot is black only when its brightness is strictly below the threshold. The float rounding
    // is part of the result: grey 149 comes out just under 149 and prints at threshold 149, while
    // exact integer arithmetic would leave it white.
    const struct {
        const char* name;
        unsigned char r, g, b;
        int threshold;
        bool black;
    } cases[] = {
        {"grey 149 gives 148.99998", 149, 149, 149, 149, true},
        {"grey 150 gives exactly 150", 150, 150, 150, 150, false},
        {"grey 150 below 151", 150, 150, 150, 151, true},
        {"white gives 255.00002, threshold 255", 255, 255, 255, 255, false},
        {"white at threshold 256", 255, 255, 255, 256, true},
        {"red 76.245 at 77", 255, 0, 0, 77, true},
        {"red 76.245 at 76", 255, 0, 0, 76, false},
        {"green 149.685 at the QR threshold", 0, 255, 0, 150, true},
        {"green 149.685 at 149", 0, 255, 0, 149, false},
        {"blue 29.07 at 30", 0, 0, 255, 30, true},
        {"blue 29.07 at 29", 0, 0, 255, 29, false},
        {"black at threshold 0", 0, 0, 0, 0, false},
        {"black at threshold 1", 0, 0, 0, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BitImage rows = load(ppm(1, 1, {c.r, c.g, c.b}), c.threshold);
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].size(), 1u);
        EXPECT_EQ(rows[0][0], c.black);
    }
}

TEST(EscPosImage, DotsFollowThePixels) {
    // Row 0 alternates black and white, rows 1 and 2 are black, row 3 white.
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 10; ++x) {
            // The inner choice gives the row's pattern, 1 meaning white: x % 2 in row 0, true in
            // row 3, false in rows 1 and 2.
            const unsigned char v = (y == 0 ? x % 2 : y == 3) ? 255 : 0;
            rgb.insert(rgb.end(), {v, v, v});
        }
    BitImage rows = load(ppm(10, 4, rgb), 128);
    // Black becomes a set bit, so row 0 is 1010101010, padded to AA 80.
    EXPECT_EQ(hex(raster(rows)), "1B 33 00 1D 76 30 00 02 00 04 00 AA 80 FF C0 FF C0 00 00 1B 32");
}

// The three rounding steps, dot by dot, without any shortcut.
bool plainDot(unsigned char r, unsigned char g, unsigned char b, int threshold) {
    // Each product and sum is computed in double and then rounded to float. Merging the steps into
    // one expression rounds once and can flip dots right at a threshold.
    float lum = static_cast<float>(r * 0.299);
    lum = static_cast<float>(lum + g * 0.587);
    lum = static_cast<float>(lum + b * 0.114);
    return lum < static_cast<float>(threshold);
}

TEST(EscPosImage, ManyColoursAgreeWithThePlainComputation) {
    // The fixed seed gives the same picture on each run, so a failing position can be found again.
    std::mt19937 rng(5);
    // 37 is not a multiple of 8, so the last byte of each row is only partly used.
    const int w = 37, h = 23;
    std::vector<unsigned char> rgb;
    for (int i = 0; i < w * h; ++i) {
        // Runs of one colour, repeated rows and single pixels, greys near the thresholds.
        if (i < w) {
            // Three colours in turn, so the reused answers keep changing places.
            static const unsigned char kCycle[4][3] = {
                {149, 149, 149}, {255, 0, 0}, {149, 149, 149}, {0, 255, 0}};
            // The cycle is grey, red, the same grey, green: a colour returns after one other has
            // come between, and later after none of the last few.
            rgb.insert(rgb.end(), kCycle[i % 4], kCycle[i % 4] + 3);
        } else if (i % 5 == 0 || i < 2 * w) {
            // Row 1 is made of random colours throughout; further down this applies to every fifth
            // pixel.
            const unsigned char v = static_cast<unsigned char>(rng());
            rgb.insert(rgb.end(), {v, static_cast<unsigned char>(rng()), static_cast<unsigned char>(rng())});
        } else if (i % 7 == 0) {
            rgb.insert(rgb.end(), rgb.end() - 3 * w, rgb.end() - 3 * w + 3);
        } else {
            rgb.insert(rgb.end(), rgb.end() - 3, rgb.end());
        }
    }
    // The ends are the extremes: at 0 no dot is black, at 256 all are. 76, 149 and 150 sit next to
    // the brightness of the colours in row 0.
    for (int threshold : {0, 1, 76, 127, 128, 149, 150, 200, 255, 256}) {
        SCOPED_TRACE(threshold);
        const BitImage rows = load(ppm(w, h, rgb), threshold);
        ASSERT_EQ(rows.size(), static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            ASSERT_EQ(rows[y].size(), static_cast<size_t>(w));
            for (int x = 0; x < w; ++x) {
                // Three bytes per pixel in row order, the same layout that ppm() writes.
                const unsigned char* p = &rgb[(y * w + x) * 3];
                ASSERT_EQ(rows[y][x], plainDot(p[0], p[1], p[2], threshold)) << x << "," << y;
            }
        }
    }
}

TEST(EscPosImage, UndecodableBytesGiveNoRows) {
    EXPECT_TRUE(load("not an image at all", 128).empty());
    // Length 0 has to be refused like any other undecodable input.
    EXPECT_TRUE(load("", 128).empty());
    EXPECT_TRUE(EscPos::loadImage("/nonexistent/receipt-logo.png", 128).empty());
}

TEST(EscPosImage, PicturesBeyondTheSizeCapsGiveNoRows) {
    // 4,194,304 dots at most, and sides that the raster command can count.
    const auto pgm = [](int width, int height) {
        return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
               std::string(static_cast<size_t>(width) * height, '\x80');
    };
    // 2048 x 2048 is exactly 4,194,304 and passes; one more column adds 2048 dots and fails. 65535
    // is the largest count that two header bytes hold. The thin pictures are far below the dot
    // limit, so they test the limit on the sides alone.
    const struct {
        const char* name;
        std::string file;
        size_t rows;
    } cases[] = {
        {"2048 x 2048 dots", pgm(2048, 2048), 2048},
        {"2049 x 2048 dots", pgm(2049, 2048), 0},
        {"1 x 65535 dots", pgm(1, 65535), 65535},
        {"1 x 65536 dots", pgm(1, 65536), 0},
        {"65535 x 1 dots", pgm(65535, 1), 1},
        {"65536 x 1 dots", pgm(65536, 1), 0},
        // A GIF screen of 65535 x 65535 from 13 bytes: 38 GB for stb_image.
        {"GIF header alone", std::string("GIF89a\xff\xff\xff\xff\x00\x00\x00", 13), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counts rows, so 65535 x 1 gives 1. A refused picture has none.
        EXPECT_EQ(load(c.file, 128).size(), c.rows);
    }
}

// A 1 x 1 grey PNG whose data stream inflates to `inflated` zero bytes: one
// row's worth is all the picture needs, the rest is excess.
std::string pngInflatingTo(size_t inflated) {
    // PNG stores its numbers with the high byte first.
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const char* type, const std::string& body) {
        // The checksum covers the type and the body but not the length, hence the joined string.
        const std::string typed = type + body;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        return be32(static_cast<uint32_t>(body.size())) + typed + be32(static_cast<uint32_t>(crc));
    };
    // Zeroed fields make zlib use its own allocation functions.
    z_stream z = {};
    EXPECT_EQ(deflateInit(&z, 9), Z_OK);
    // One block of 1 MiB is fed again and again, so even the largest stream never needs its full
    // size in memory.
    const std::vector<unsigned char> zeros(1 << 20, 0);
    std::string data;
    unsigned char out[1 << 16];
    for (size_t left = inflated;;) {
        const size_t n = left < zeros.size() ? left : zeros.size();
        left -= n;
        z.next_in = const_cast<unsigned char*>(zeros.data());
        z.avail_in = static_cast<uInt>(n);
        // Z_FINISH may only come with the last block, since no input can follow it. For 2 bytes
        // the first block is already the last.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status;
        // A full output buffer means that more may be waiting, so deflate is called again with the
        // same flush value until it leaves room.
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, flush);
            data.append(reinterpret_cast<char*>(out), sizeof out - z.avail_out);
        } while (z.avail_out == 0);
        // Reached only after Z_FINISH, once the whole stream and its trailer are written.
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&z);
    // Width and height are 1, the depth is 8 and the colour type is grey. One row is thus a filter
    // byte and one sample, the 2 bytes that the smallest case inflates to.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", be32(1) + be32(1) + std::string("\x08\0\0\0\0", 5)) + chunk("IDAT", data) +
           chunk("IEND", "");
}

TEST(EscPosImage, DataInflatingFarPastThePictureGivesNoRows) {
    // The right row, and a little excess, print; a stream of a few hundred
    // kilobytes that inflates past what any picture within the caps needs
    // (134 MB) is refused, not inflated into hundreds of megabytes.
    EXPECT_EQ(load(pngInflatingTo(2), 128).size(), 1u);
    EXPECT_EQ(load(pngInflatingTo(1 << 20), 128).size(), 1u);
    // 160 MiB is 167,772,160 bytes, above the 134 MB limit.
    EXPECT_TRUE(load(pngInflatingTo(size_t{160} << 20), 128).empty());
}

TEST(EscPosImage, JpegHuffmanTablesOfMoreThan256CodesGiveNoRows) {
    // Start of image, then a table whose 16 counts sum to 272: stb_image
    // would write its code lengths past the end of its table.
    std::string jpeg = unhex("FF D8 FF C4 01 13 00") + std::string(16, '\x11') + std::string(272, '\x01');
    EXPECT_TRUE(load(jpeg, 128).empty());
    // The same table behind a first, good one of the same segment.
    jpeg = unhex("FF D8 FF C4 01 26 00") + std::string(15, '\0') + std::string(1, '\x01') + "\x05" +
           unhex("11") + std::string(16, '\x11') + std::string(272, '\x01');
    // The first table takes 18 bytes: its class, 16 counts with a sum of 1, and one value. A check
    // has to step over exactly that much to find the second one.
    EXPECT_TRUE(load(jpeg, 128).empty());
    // The start marker after FF fill bytes, which stb_image skips.
    EXPECT_TRUE(load(unhex("FF FF FF D8 FF FF FF C4 10 08 00 FF 5D"), 128).empty());
}

TEST(EscPosImage, OtherFormatsMayHoldTheJpegTableMarker) {
    // Pixels reading FF C4, a class byte and counts summing far over 256:
    // only a JPEG is checked for its tables, so this picture still prints.
    const std::vector<unsigned char> rgb = {0xFF, 0xC4, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const BitImage rows = load(ppm(7, 1, rgb), 128);
    ASSERT_EQ(rows.size(), 1u);
    // The first pixel, FF C4 00, has a brightness of about 191 and stays white; the second, pure
    // blue, has 29 and prints.
    EXPECT_EQ(rows[0], (BitRow{false, true, false, false, false, false, false}));
}

TEST(EscPosImage, LoadImageReadsAFile) {
    // TempDir() ends with a path separator, so the name can be appended directly.
    const std::string path = testing::TempDir() + "escpos_image_test.ppm";
    const std::string bytes = ppm(3, 1, {0, 0, 0, 255, 255, 255, 10, 10, 10});
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing writes out the buffered bytes. Without it the loader could find an empty file.
    std::fclose(f);
    const BitImage rows = EscPos::loadImage(path, 128);
    // Removed before the checks, because a failing ASSERT leaves the test at once and the file
    // would stay behind.
    std::remove(path.c_str());
    ASSERT_EQ(rows.size(), 1u);
    // Grey 10 is below 128 and prints as black.
    EXPECT_EQ(rows[0], (BitRow{true, false, true}));
}

// A PNG of one row of 8-bit samples, unfiltered: colour type 0 grey, 2 RGB,
// 4 grey and alpha, 6 RGBA.
std::string pngRow(int width, int colourType, const std::vector<unsigned char>& samples) {
    auto chunk = [](const char* type, const std::string& body) {
        std::string c;
        // Writes the length high byte first, from shift 24 down to 0.
        for (int shift = 24; shift >= 0; shift -= 8) c += char((body.size() >> shift) & 0xFF);
        const std::string typed = type + body;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
        c += typed;
        for (int shift = 24; shift >= 0; shift -= 8) c += char((crc >> shift) & 0xFF);
        return c;
    };
    // The 13 header bytes: width, height 1, depth 8, the colour type and three zeros. The width
    // goes into a single byte, so this serves only very narrow pictures.
    std::string ihdr = {0, 0, 0, char(width), 0, 0, 0, 1, 8, char(colourType), 0, 0, 0};
    // Each PNG row starts with its filter type; 0 leaves the samples unchanged.
    std::string raw(1, '\0');
    raw.append(samples.begin(), samples.end());
    // compress() needs room for the worst case beforehand and then stores the real size in
    // packedLen.
    uLongf packedLen = compressBound(raw.size());
    std::string packed(packedLen, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &packedLen, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    // Cuts off the unused rest, which would otherwise become part of the IDAT chunk.
    packed.resize(packedLen);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

TEST(EscPosImage, EveryChannelLayoutWeighsItsColour) {
    // Black, white, grey 149 and grey 150 at threshold 150: dots X o X o.
    // 16-bit samples have equal bytes, for stb_image reads PNM ones in the
    // machine's byte order. Alpha is ignored.
    using Bytes = std::vector<unsigned char>;
    // Takes ints so that the byte lists below need no casts.
    const auto b = [](std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); };
    const auto bytes = [](const Bytes& v) { return std::string(v.begin(), v.end()); };
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"8-bit grey PGM", "P5\n4 1\n255\n" + bytes(b({0, 255, 149, 150}))},
        // stb_image read past these pixels when asked for three channels.
        {"16-bit grey PGM", "P5\n4 1\n65535\n" + bytes(b({0, 0, 0xFF, 0xFF, 0x95, 0x95, 0x96, 0x96}))},
        {"16-bit PPM", "P6\n4 1\n65535\n" + bytes(b({0,    0,    0,    0,    0,    0,    0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0x95, 0x95, 0x95, 0x95,
                                                     0x95, 0x95, 0x96, 0x96, 0x96, 0x96, 0x96, 0x96}))},
        {"grey PNG", pngRow(4, 0, b({0, 255, 149, 150}))},
        {"grey and alpha PNG", pngRow(4, 4, b({0, 7, 255, 0, 149, 255, 150, 128}))},
        {"RGB PNG", pngRow(4, 2, b({0, 0, 0, 255, 255, 255, 149, 149, 149, 150, 150, 150}))},
        {"RGBA PNG", pngRow(4, 6, b({0, 0, 0, 0, 255, 255, 255, 9, 149, 149, 149, 255, 150, 150, 150, 1}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BitImage rows = load(c.file, 150);
        ASSERT_EQ(rows.size(), 1u);
        // Grey 150 comes to exactly 150, which is not below the threshold, so it stays white. The
        // alpha values range from 0 to 255 across the cases and must not change a dot.
        EXPECT_EQ(rows[0], (BitRow{true, false, true, false}));
    }
}

// Header fields of a raster command.
struct Raster {
    // Both sizes are as the header states them, while rows holds only those that the data really
    // covers.
    size_t bpr, height;
    std::vector<std::string> rows;
};

Raster parseRaster(const std::string& cmd) {
    Raster r{};
    EXPECT_GE(cmd.size(), 13u);
    // EXPECT does not stop the function, and ASSERT cannot be used where a value is returned. The
    // zeroed result keeps the reads below within the string.
    if (cmd.size() < 13) return r;
    EXPECT_EQ(hex(cmd.substr(0, 7)), "1B 33 00 1D 76 30 00");
    // The cast is needed because char may be signed: 0x85 would otherwise count as -123.
    r.bpr = uint8_t(cmd[7]) + 256u * uint8_t(cmd[8]);
    r.height = uint8_t(cmd[9]) + 256u * uint8_t(cmd[10]);
    EXPECT_EQ(cmd.size(), r.bpr * r.height + 13);
    EXPECT_EQ(hex(cmd.substr(cmd.size() - 2)), "1B 32");
    // Also bounded by the data, so a command cut short gives fewer rows instead of an exception
    // from substr.
    for (size_t y = 0; y < r.height && 11 + (y + 1) * r.bpr <= cmd.size(); ++y)
        r.rows.push_back(cmd.substr(11 + y * r.bpr, r.bpr));
    return r;
}

// Each module as two dots, packed.
std::string doubledDots(const std::string& modules) {
    // Rounded up to whole bytes: 66 modules are 132 dots or 17 bytes, with the last four bits left
    // zero.
    std::string row((modules.size() * 2 + 7) / 8, '\0');
    for (size_t i = 0; i < modules.size() * 2; ++i)
        if (modules[i / 2]) row[i / 8] = char(uint8_t(row[i / 8]) | (0x80u >> (i % 8)));
    return row;
}

TEST(EscPosBarcode, TwoDotsAModuleSixtyRows) {
    int len = 0;
    const Raster r = parseRaster(take(EscPos::barcode("12", len), len));
    EXPECT_EQ(len, 17 * 60 + 13);
    EXPECT_EQ(r.bpr, 17u);  // 66 modules, 132 dots
    ASSERT_EQ(r.rows.size(), 60u);
    // One byte per module, nonzero for black. "12" fits in a single digit pair, so the widths are
    // 10 blank, 11 start, 11 data, 11 check, 13 stop and 10 blank, together 66.
    const std::string modules = unhex(
        "00 00 00 00 00 00 00 00 00 00 FF FF 00 FF 00 00 FF FF FF 00 00 FF 00 FF FF 00 00 FF FF FF 00 00"
        "FF 00 00 FF FF 00 00 FF FF FF 00 FF FF 00 00 00 FF FF FF 00 FF 00 FF FF 00 00 00 00 00 00 00 00 00 "
        "00");
    for (const std::string& row : r.rows) EXPECT_EQ(hex(row), hex(doubledDots(modules)));
}

TEST(EscPosBarcode, TextsThatDoNotEncodeGiveAnEmptyPicture) {
    // Estimate 55 for the empty text; no code set holds UTF-8 letters; the
    // bytes 01 61 01 61 need more than the estimate.
    for (const char* text : {"", "caf\xC3\xA9", "\x01\x61\x01\x61"}) {
        SCOPED_TRACE(hex(text));
        int len = 0;
        // The caller still gets a buffer, not null: a command with width 0, 0x3C = 60 rows and no
        // data.
        EXPECT_EQ(hex(take(EscPos::barcode(text, len), len)), "1B 33 00 1D 76 30 00 00 00 3C 00 1B 32");
    }
}

TEST(EscPosBarcode, LongTextsUpTo4096Modules) {
    // 400 digits: estimate past 4096, 2255 modules in set C.
    std::string digits;
    for (int i = 0; i < 400; ++i) digits.push_back(static_cast<char>('0' + i % 10));
    int len = 0;
    Raster r = parseRaster(take(EscPos::barcode(digits, len), len));
    // 200 digit pairs take 2200 modules; start, check, stop and margins add 11 + 11 + 13 + 20 =
    // 55. The 4510 dots then need 564 bytes.
    EXPECT_EQ(r.bpr, (2u * 2255 + 7) / 8);
    // 370 characters whose cheapest symbol needs 4125 modules.
    std::string mixed;
    // Builds "10A11B12C...". The letters between the digit pairs keep set C from paying off, which
    // makes the symbol long for its text.
    for (int i = 0; mixed.size() < 370; ++i) mixed += std::to_string(10 + i % 90) + char('A' + i % 26);
    mixed.resize(370);
    r = parseRaster(take(EscPos::barcode(mixed, len), len));
    // Above 4096 modules the result is the same empty picture of 60 rows as for texts that do not
    // encode.
    EXPECT_EQ(r.bpr, 0u);
    EXPECT_EQ(r.height, 60u);
}

TEST(EscPosQrCode, OneDotPerPixel) {
    const std::string text = "A";
    int len = 0;
    const Raster r = parseRaster(take(EscPos::qrCode(text, len), len));
    // 21 modules of 7 dots are 147; a margin of 21 dots on each side makes 189, which takes 24
    // bytes per row.
    EXPECT_EQ(len, 24 * 189 + 13);
    ASSERT_EQ(r.height, 189u);
    ASSERT_EQ(r.bpr, 24u);

    // The expected symbol comes straight from libqrencode: smallest fitting version, lowest error
    // correction, 8-bit mode, case kept. These settings have to match those of the builder, or the
    // modules differ.
    QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    ASSERT_EQ(code->width, 21);
    for (size_t y = 0; y < 189; ++y) {
        // Starts all white, so the margins and the three padding bits are compared as well.
        std::string expected(24, '\0');
        for (size_t x = 21; x < 168; ++x)
            if (y >= 21 && y < 168 && (code->data[((y - 21) / 7) * 21 + (x - 21) / 7] & 1))
                expected[x / 8] = char(uint8_t(expected[x / 8]) | (0x80u >> (x % 8)));
        // Row y shows module row (y - 21) / 7, so each module row repeats over seven dot rows.
        ASSERT_EQ(hex(r.rows[y]), hex(expected)) << "row " << y;
    }
    QRcode_free(code);
    // Dot 21 is bit 5 of byte 2, 0x80 >> 5 = 0x04. It is the corner of a finder pattern, which is
    // black in every QR code.
    EXPECT_EQ(uint8_t(r.rows[21][2]) & 0x04, 0x04) << "black at (21, 21)";
}

TEST(EscPosQrCode, TextsNoSymbolHoldsGiveNoBuffer) {
    // The largest symbol holds 2953 bytes at this error correction level, so 3000 cannot fit.
    for (const std::string& text : {std::string(), std::string(3000, 'x')}) {
        SCOPED_TRACE(text.size());
        int len = 41;
        testing::internal::CaptureStderr();
        char* buf = EscPos::qrCode(text, len);
        // Ends the capture, so it has to run before the checks; their own output would otherwise
        // be caught too.
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(buf, nullptr);
        delete[] buf;
        // As with unequal rows, a failure leaves the length untouched.
        EXPECT_EQ(len, 41);
        // rfind with position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(message.rfind("Failed to encode the input data", 0), 0u) << message;
    }
}

// 15 bytes sent before each barcode. The count byte that follows belongs to the tail, because it
// depends on the text.
const char* const kHeader = "1B 61 01 1D 48 32 1D 68 40 1D 77 02 1D 6B 49";

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// "1234567890123..." of n digits.
std::string digits(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + (i + 1) % 10));
    return s;
}

// Up to 14 characters go out in set B as they are. From 15 on only digits are accepted, packed in
// pairs in set C: "12" becomes 0C. An odd last digit switches back to set B. The count covers
// everything after it: for 15 digits 2 + 7 + 3 = 12. The whole command may have 100 bytes, so 164
// digits give 16 + 2 + 82 = 100 and still fit, while 161 need 16 + 2 + 80 + 3 = 101.
TEST(EscPosPrinterBarcode, Commands) {
    const struct {
        const char* name;
        std::string text;
        std::string tail;  // after the header; empty: no command at all
    } cases[] = {
        {"12345", "12345", "07 7B 42 31 32 33 34 35"},
        {"15 digits", digits(15), "0C 7B 43 0C 22 38 4E 5A 0C 22 7B 42 35"},
        {"16 digits", digits(16), "0A 7B 43 0C 22 38 4E 5A 0C 22 38"},
        {"empty", "", "02 7B 42"},
        {"14 digits stay in set B", digits(14), "10 7B 42 " + hex(digits(14))},
        {"a brace goes out as it is", "{", "03 7B 42 7B"},
        {"14 letters", "ABCDEFGHIJKLMN", "10 7B 42 " + hex(std::string("ABCDEFGHIJKLMN"))},
        {"15 characters with a letter", "12345678901234A", ""},
        {"15 letters", "ABCDEFGHIJKLMNO", ""},
        {"164 digits fill 100 bytes", digits(164), "54 7B 43" + repeat(" 0C 22 38 4E 5A", 16) + " 0C 22"},
        {"165 digits do not fit", digits(165), ""},
        {"159 digits fill 100 bytes", digits(159),
         "54 7B 43" + repeat(" 0C 22 38 4E 5A", 15) + " 0C 22 38 4E 7B 42 39"},
        {"161 digits do not fit", digits(161), ""},
        {"digits and a newline", digits(15) + "\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cmd = EscPos::getEscPosBarCode(c.text);
        // An empty tail means that the text is refused and nothing is returned. The empty text is
        // not such a case: it still gives a command with only the set B prefix.
        if (c.tail.empty()) {
            EXPECT_EQ(hex(cmd), "");
            continue;
        }
        EXPECT_EQ(hex(cmd), hex(unhex(std::string(kHeader) + c.tail)));
    }
}

}  // namespace
