// Pictures of the formats whose stb_image decoders need a check in front of
// them, each a small file written by hand: whole, it prints as drawn; broken
// in the ways each decoder cannot take, it prints the empty picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "escpos.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

const char* const kEmpty = "1B 33 00 1D 76 30 00 00 00 00 00 1B 32";
// 4 x 2 dots, X.X. over .X.X
const char* const kChecker = "1B 33 00 1D 76 30 00 01 00 02 00 A0 50 1B 32";
// 8 x 2 dots, X.X.X.X. over .X.X.X.X
const char* const kChecker8 = "1B 33 00 1D 76 30 00 01 00 02 00 AA 55 1B 32";
// 3 x 2 dots, X.X over .X.
const char* const kChecker3 = "1B 33 00 1D 76 30 00 01 00 02 00 A0 40 1B 32";

// The raster command of the picture, as the closing image of a receipt.
std::string printed(std::string file) {
    BitImage rows = EscPos::loadImageFromMemory(reinterpret_cast<unsigned char*>(&file[0]),
                                                static_cast<int>(file.size()), 128);
    int len = 0;
    std::unique_ptr<char[]> cmd(EscPos::image(rows, len));
    return cmd ? hex(std::string(cmd.get(), cmd.get() + len)) : "no buffer";
}

struct Case {
    const char* name;
    std::string file;
    const char* printed;
};

void expectPrinted(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed(c.file), c.printed);
    }
}

std::string be16(int v) { return {char(v >> 8), char(v)}; }
std::string le16(int v) { return {char(v), char(v >> 8)}; }
std::string le32(int64_t v) { return le16(int(v & 0xFFFF)) + le16(int((v >> 16) & 0xFFFF)); }

std::string cut(const std::string& s, size_t n) { return s.substr(0, s.size() - n); }

// width x height pixels, top row first, black where x + y is even: each
// pixel the black or the white text.
std::string checker(int width, int height, const std::string& black, const std::string& white) {
    std::string out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out += (x + y) % 2 ? white : black;
    return out;
}

const std::string kBlack(3, '\0'), kWhite(3, '\xFF');

// ---- Softimage PIC ----

std::string picHeader(int width, int height) {
    return unhex("53 80 F6 34") + std::string(84, '\0') + "PICT" + be16(width) + be16(height) +
           std::string(8, '\0');  // ratio, fields, pad
}

TEST(ImageGuard, PicturesStbImageCannotReadToTheEndGiveNoRows) {
    // One packet of red, green and blue (channel bits E0), 8 bits each.
    const std::string head = picHeader(4, 2) + unhex("00 08 00 E0");
    const std::string raw = head + checker(4, 2, kBlack, kWhite);
    // Pure run-length: a count, then one value.
    std::string pure = picHeader(4, 2) + unhex("00 08 01 E0");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) pure += "\x01" + ((x + y) % 2 ? kWhite : kBlack);
    // Mixed run-length: row 0 as one group of four values (count 3), row 1
    // as four groups of one (count 0).
    std::string mixed = picHeader(4, 2) + unhex("00 08 02 E0") + "\x03" + checker(4, 1, kBlack, kWhite);
    for (int x = 0; x < 4; ++x) mixed += std::string(1, '\0') + (x % 2 ? kBlack : kWhite);
    expectPrinted({
        {"uncompressed", raw, kChecker},
        {"uncompressed, cut in the last pixel", cut(raw, 1), kEmpty},
        {"uncompressed, cut after the packets", head, kEmpty},
        {"uncompressed, cut in the packets", cut(head, 2), kEmpty},
        {"pure run-length", pure, kChecker},
        {"pure run-length, cut before the last value", cut(pure, 3), kEmpty},
        {"mixed run-length", mixed, kChecker},
        {"mixed run-length, cut in the last value", cut(mixed, 1), kEmpty},
        {"mixed run-length, runs of four (count 0x83)",
         picHeader(4, 2) + unhex("00 08 02 E0 83") + kBlack + "\x83" + kWhite,
         "1B 33 00 1D 76 30 00 01 00 02 00 F0 00 1B 32"},
        {"mixed run-length, a run past the row", picHeader(4, 2) + unhex("00 08 02 E0 84") + kBlack, kEmpty},
        {"unknown packet type", picHeader(4, 2) + unhex("00 08 03 E0") + checker(4, 2, kBlack, kWhite),
         kEmpty},
    });
}

// ---- Radiance HDR ----

std::string hdrFile(const std::string& sizes, const std::string& pixels) {
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + sizes + "\n" + pixels;
}

// Red, green, blue and a shared exponent: 0 is black, 128 at 2^(129-136) is 1.0.
const std::string kBlackRgbe(4, '\0'), kWhiteRgbe = unhex("80 80 80 81");

// A run-length row of the 8 x 2 checker: its start, then each channel as
// one dump of 8 values.
std::string hdrRow(int y) {
    std::string row = unhex("02 02 00 08");
    for (int k = 0; k < 4; ++k) {
        row += '\x08';
        for (int x = 0; x < 8; ++x) row += ((x + y) % 2 ? kWhiteRgbe : kBlackRgbe)[k];
    }
    return row;
}

TEST(ImageGuard, HdrPicturesCutShortGiveNoRows) {
    const std::string rle = hdrFile("-Y 2 +X 8", hdrRow(0) + hdrRow(1));
    const std::string flat = hdrFile("-Y 2 +X 4", checker(4, 2, kBlackRgbe, kWhiteRgbe));
    expectPrinted({
        {"run-length", rle, kChecker8},
        {"run-length, cut in the last value", cut(rle, 1), kEmpty},
        // stb_image reads counts of 0 past the end, for ever.
        {"run-length, cut before the last channel", cut(rle, 9), kEmpty},
        {"run-length, cut in the second row", cut(rle, 30), kEmpty},
        // No second row start: stb_image reads the picture again, flat.
        {"run-length, the first row alone", cut(rle, 40), kEmpty},
        {"flat", flat, kChecker},
        {"flat, cut in the last pixel", cut(flat, 2), kEmpty},
        {"flat, without its last row", cut(flat, 16), kEmpty},
    });
}

TEST(ImageGuard, HdrSizesCountAsTheNumbersTheyHold) {
    // strtol's long wraps 4294967298 to 2 in the int of a 64-bit long, and
    // stops at 2147483647 where long has 32 bits: sizes outside the int range
    // would print on one build only.
    const std::string pixels = checker(3, 2, kBlackRgbe, kWhiteRgbe);
    const struct {
        const char* sizes;
        const char* printed;
    } cases[] = {
        {"-Y 2 +X 3", kChecker3},
        {"-Y +2 +X 3", kChecker3},
        {"-Y 0000000000000000000002 +X 3", kChecker3},
        {"-Y 4294967298 +X 3", kEmpty},
        {"-Y 2 +X 4294967299", kEmpty},
        {"-Y -4294967294 +X 3", kEmpty},
        {"-Y 18446744073709551618 +X 3", kEmpty},
        {"-Y 2 +X 0", kEmpty},
        {"-Y  +X 3", kEmpty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        EXPECT_EQ(printed(hdrFile(c.sizes, pixels)), c.printed);
    }
}

// ---- TGA and PNM ----

// A TGA header: image type, bits a pixel, and for a colour-mapped picture
// the palette's length and bits an entry; rows stored bottom up.
std::string tgaHeader(int type, int bits, int paletteLength = 0, int paletteBits = 0) {
    return std::string{0, char(paletteLength ? 1 : 0), char(type)} + le16(0) + le16(paletteLength) +
           char(paletteBits) + le16(0) + le16(0) + le16(4) + le16(2) + char(bits) + '\0';
}

TEST(ImageGuard, TgaAndPnmPicturesCutShortGiveNoRows) {
    const std::string bottomUp = checker(4, 1, kWhite, kBlack) + checker(4, 1, kBlack, kWhite);
    const std::string tga = tgaHeader(2, 24) + bottomUp;
    // Run-length: each row one raw packet of four pixels (command 03).
    const std::string tgaRle =
        tgaHeader(10, 24) + "\x03" + bottomUp.substr(0, 12) + "\x03" + bottomUp.substr(12);
    const std::string tgaMapped = tgaHeader(1, 8, 2, 24) + kBlack + kWhite + unhex("01 00 01 00 00 01 00 01");
    const std::string ppm = "P6\n4 2\n255\n" + checker(4, 2, kBlack, kWhite);
    const std::string pgm16 = "P5 4 2 65535\n" + checker(4, 2, std::string(2, '\0'), std::string(2, '\xFF'));
    expectPrinted({
        {"TGA", tga, kChecker},
        // stb_image left the rows it could not read as the heap held them.
        {"TGA, cut in the last pixel", cut(tga, 1), kEmpty},
        {"TGA without its top row", cut(tga, 12), kEmpty},
        {"run-length TGA", tgaRle, kChecker},
        {"run-length TGA, cut in the last pixel", cut(tgaRle, 1), kEmpty},
        {"colour-mapped TGA", tgaMapped, kChecker},
        {"colour-mapped TGA, cut in the last index", cut(tgaMapped, 1), kEmpty},
        {"PPM", ppm, kChecker},
        {"PPM, cut in the last pixel", cut(ppm, 1), kEmpty},
        {"PPM header alone", "P6\n4 2\n255\n", kEmpty},
        {"16-bit PGM", pgm16, kChecker},
        {"16-bit PGM, cut in the last sample", cut(pgm16, 1), kEmpty},
    });
}

// ---- BMP ----

// A BMP of 4 x 2 pixels: bits a pixel, the height as stored (negative for
// rows top down), palette entries of 4 bytes, rows as stored (each padded to
// 4 bytes), and where the pixels start when not right after the palette.
std::string bmp(int bits, int height, const std::string& palette, const std::string& rows, int offset = 0) {
    const int start = offset ? offset : 54 + static_cast<int>(palette.size());
    return "BM" + le32(start + static_cast<int64_t>(rows.size())) + le32(0) + le32(start) + le32(40) +
           le32(4) + le32(height) + le16(1) + le16(bits) + le32(0) + le32(static_cast<int64_t>(rows.size())) +
           le32(0) + le32(0) + le32(static_cast<int64_t>(palette.size() / 4)) + le32(0) + palette + rows;
}

TEST(ImageGuard, TopDownBmpPrintsAsStored) {
    const std::string greys = unhex("00 00 00 00 FF FF FF 00");
    const std::string row0 = unhex("00 01 00 01"), row1 = unhex("01 00 01 00");
    const std::string bgr0 = checker(4, 1, kBlack, kWhite), bgr1 = checker(4, 1, kWhite, kBlack);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"8 bits, bottom up", bmp(8, 2, greys, row1 + row0)},
        {"8 bits, top down", bmp(8, -2, greys, row0 + row1)},
        {"24 bits, bottom up", bmp(24, 2, "", bgr1 + bgr0)},
        {"24 bits, top down", bmp(24, -2, "", bgr0 + bgr1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printed(c.file), kChecker);
    }
}

TEST(ImageGuard, BmpColoursPastThePaletteGiveNoRows) {
    // stb_image looks indexes up in an array of 256 colours that only the
    // palette's entries set.
    const std::string greys = unhex("00 00 00 00 FF FF FF 00");
    const std::string black = unhex("00 00 00 00");
    expectPrinted({
        {"8 bits, indexes 0 and 1 of 2", bmp(8, 2, greys, unhex("01 00 01 00 00 01 00 01")), kChecker},
        {"8 bits, index 2 of 2", bmp(8, 2, greys, unhex("01 00 01 00 00 01 00 02")), kEmpty},
        {"8 bits, pixels inside the header", bmp(8, 2, "", unhex("01 00 01 00 00 01 00 01"), 50), kEmpty},
        {"4 bits, index 15 of 2", bmp(4, 2, greys, unhex("10 10 00 00 01 0F 00 00")), kEmpty},
        {"1 bit, index 0 of 1", bmp(1, 2, black, unhex("00 00 00 00 00 00 00 00")),
         "1B 33 00 1D 76 30 00 01 00 02 00 F0 F0 1B 32"},
        {"1 bit, index 1 of 1", bmp(1, 2, black, unhex("10 00 00 00 00 00 00 00")), kEmpty},
        // Only the first 4 bits of a row's byte are pixels.
        {"1 bit, index 1 of 1 in the padding", bmp(1, 2, black, unhex("0F 00 00 00 0F 00 00 00")),
         "1B 33 00 1D 76 30 00 01 00 02 00 F0 F0 1B 32"},
    });
}

// ---- JPEG ----

TEST(ImageGuard, JpegFrameThatNoScanFillsPrintsZeroes) {
    // A frame of 8 x 8 grey dots, then the end: stb_image hands over samples
    // that it never filled, which showed what the heap held there.
    const std::string jpeg = unhex("FF D8 FF C0 00 0B 08 00 08 00 08 01 01 11 00 FF D9");
    EXPECT_EQ(printed(jpeg), "1B 33 00 1D 76 30 00 01 00 08 00 FF FF FF FF FF FF FF FF 1B 32");
}

}  // namespace
