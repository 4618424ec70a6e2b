// "barcode" and "qrcode" items and the closing image of an ESC/POS receipt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "escpos.h"
#include "escpos_renderer.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// Runs the generator once on 58 paper and copies its output into a string, so that the caller has
// no buffer to release. A null result becomes nullopt, which keeps it apart from an empty receipt.
// The image comes by value because the generator takes a pointer to bytes it may change.
std::optional<std::string> render(const std::string& tmpl, const std::string& data, std::string image = "",
                                  int threshold = 150, bool withImage = false) {
    // Starts as an impossible length. If a buffer came back with this still unset, the cast to
    // size_t would give a huge number and the string constructor would throw, instead of the test
    // comparing an empty result.
    int len = -7;
    // The pointer depends on the flag and not on the image being empty, so "no image" reaches the
    // generator as null.
    unsigned char* bytes = withImage ? reinterpret_cast<unsigned char*>(image.data()) : nullptr;
    unsigned char* out =
        generateWithTemplate(tmpl, data, 58, bytes, static_cast<int>(image.size()), threshold, len);
    if (out == nullptr) return std::nullopt;
    // The length has to come from len: the output holds zero bytes, such as the last one of the
    // cut, and a terminated string would end at the first of them.
    std::string result(reinterpret_cast<char*>(out), static_cast<size_t>(len));
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(out);
    return result;
}

// The hex between the reset and the cut.
std::string items(const std::string& tmpl, const std::string& data = "{}") {
    // A null result and a wrong frame come back as words that no expected hex can equal, so they
    // fail the comparison and show the reason.
    const auto r = render(tmpl, data);
    if (!r) return "null";
    const std::string h = hex(*r);
    // The reset is 5 characters of hex, the cut 11, and one space stands between them, so 17 is
    // the shortest valid output. The size is tested before the last substr, since size() - 11
    // would wrap around on shorter text.
    if (h.rfind("1B 40", 0) != 0 || h.size() < 17 || h.substr(h.size() - 11) != "1D 56 42 00")
        return "bad:" + h;
    // Cuts "1B 40 " (6 characters) in front and " 1D 56 42 00" (12) behind. With one line feed
    // item the hex is 26 characters long, and the 8 from position 6 are "1B 64 01". At 17 the
    // subtraction would wrap around, hence the case of its own.
    return h.size() == 17 ? "" : h.substr(6, h.size() - 18);
}

// The raster command of a barcode from its module bytes: two dots a module,
// 60 equal rows.
std::string barcodeRaster(const std::string& moduleHex) {
    // Each byte of the argument is one module, zero for white and anything else for black. 66
    // modules give 132 dots and 17 bytes a row, the last 4 bits of which stay white.
    const std::string modules = unhex(moduleHex);
    const size_t dots = 2 * modules.size(), bpr = (dots + 7) / 8;
    std::string row(bpr, '\0');
    // The leftmost dot is the highest bit. Modules 10 and 11, the first black ones of kModules12,
    // are dots 20 to 23 and set the low half of byte 2 (0F).
    for (size_t i = 0; i < dots; ++i)
        if (modules[i / 2] != 0) row[i / 8] = static_cast<char>(row[i / 8] | (0x80 >> (i % 8)));
    // The line spacing goes to 0 before the raster command and back to the default with 1B 32
    // after it. Width in bytes and height in rows follow the command, each with its low byte
    // first.
    std::string cmd = unhex("1B 33 00 1D 76 30 00");
    cmd += static_cast<char>(bpr % 256);
    cmd += static_cast<char>(bpr / 256);
    cmd += unhex("3C 00");
    for (int y = 0; y < 60; ++y) cmd += row;
    return hex(cmd + unhex("1B 32"));
}

// START C, 12, check 14 and the stop, between the quiet zones.
const std::string kModules12 =
    "00 00 00 00 00 00 00 00 00 00"
    " FF FF 00 FF 00 00 FF FF FF 00 00"
    " FF 00 FF FF 00 00 FF FF FF 00 00"
    " FF 00 00 FF FF 00 00 FF FF FF 00"
    " FF FF 00 00 00 FF FF FF 00 FF 00 FF FF"
    " 00 00 00 00 00 00 00 00 00 00";

// Takes the expected symbol from the encoder itself, so these tests check which text is encoded
// and what surrounds the symbol, not its modules. The array form of unique_ptr releases the
// command with delete[].
std::string qr(const std::string& text) {
    int len = 0;
    std::unique_ptr<char[]> cmd(EscPos::qrCode(text, len));
    return cmd ? hex(std::string(cmd.get(), static_cast<size_t>(len))) : "none";
}

// Builds a binary PPM with three bytes a pixel, so rgb must hold 3 * width * height values.
std::string ppm(int width, int height, const std::vector<unsigned char>& rgb) {
    return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(rgb.begin(), rgb.end());
}

// Just the exact string "right" moves a symbol to the right. "left", another case, a number or a
// style that is no object leave it centred.
TEST(EscPosGraphicsTest, BarcodeAlignment) {
    // Guards the table above: 10 quiet modules, three symbols of 11, a stop of 13 and 10 quiet
    // ones again make 66.
    ASSERT_EQ(unhex(kModules12).size(), 66u);
    const std::string raster = barcodeRaster(kModules12);
    const struct {
        const char* style;
        const char* align;
    } cases[] = {
        {R"({"textAlign":"right"})", "1B 61 02"}, {R"({"textAlign":"center"})", "1B 61 01"},
        {R"({"textAlign":"left"})", "1B 61 01"},  {R"({})", "1B 61 01"},
        {R"({"textAlign":"Right"})", "1B 61 01"}, {R"({"textAlign":""})", "1B 61 01"},
        {R"({"textAlign":2})", "1B 61 01"},       {R"("right")", "1B 61 01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(
            items(std::string(R"([{"type":"barcode","elements":[{"rule":"12","style":)") + c.style + "}]}]"),
            std::string(c.align) + " " + raster);
    }
    // The same for a QR code.
    EXPECT_EQ(items(R"([{"type":"qrcode","elements":[{"rule":"12","style":{"textAlign":"right"}}]}])"),
              "1B 61 02 " + qr("12"));
    EXPECT_EQ(items(R"([{"type":"qrcode","elements":[{"rule":"12","style":{"textAlign":"left"}}]}])"),
              "1B 61 01 " + qr("12"));
}

// An item without text must not leave even its alignment command behind, so the expected result is
// empty although one case asks for "right". The last case has a group that exists in the data but
// lacks the element's key.
TEST(EscPosGraphicsTest, ItemsThatPrintNothing) {
    for (const char* type : {"barcode", "qrcode"}) {
        SCOPED_TRACE(type);
        const std::string t = std::string(R"({"type":")") + type + "\"";
        for (const std::string& item : {t + "}", t + R"(,"elements":[]})", t + R"(,"elements":{}})",
                                        t + R"(,"elements":[{"rule":""}]})",
                                        t + R"(,"elements":[{"key":"none","style":{"textAlign":"right"}}]})",
                                        t + R"(,"key":"order","elements":[{"key":"absent"}]})"}) {
            EXPECT_EQ(items("[" + item + "]", R"({"order":{"no":"12"}})"), "") << item;
        }
    }
}

TEST(EscPosGraphicsTest, TextOfTheFirstElement) {
    // One raster serves the barcode cases because each must come down to the text "12".
    const std::string raster = barcodeRaster(kModules12);
    const std::string data = R"({"no":"12","order":{"no":"12","url":"https://example.com/r/42"},"two":"99"})";
    const struct {
        const char* name;
        std::string tmpl, expected;
    } cases[] = {
        {"barcode, two elements",
         R"([{"type":"barcode","elements":[{"rule":"12"},{"rule":"99","style":{"textAlign":"right"}}]}])",
         "1B 61 01 " + raster},
        {"barcode, placeholder", R"([{"type":"barcode","elements":[{"rule":"{{no}}"}]}])",
         "1B 61 01 " + raster},
        {"barcode, space dropped", R"([{"type":"barcode","elements":[{"rule":"1 2"}]}])",
         "1B 61 01 " + raster},
        {"qrcode, group key and element key",
         R"([{"type":"qrcode","key":"order","elements":[{"key":"url","rule":""}]}])",
         "1B 61 01 " + qr("https://example.com/r/42")},
        {"qrcode, two elements", R"([{"type":"qrcode","elements":[{"rule":"A"},{"rule":"B"}]}])",
         "1B 61 01 " + qr("A")},
        {"qrcode, UTF-8 as it is", R"([{"type":"qrcode","elements":[{"rule":"收银"}]}])",
         "1B 61 01 " + qr("\xE6\x94\xB6\xE9\x93\xB6")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(items(c.tmpl, data), c.expected);
    }
}

TEST(EscPosGraphicsTest, SymbolsThatCannotBeDrawn) {
    // No QR code holds 3,000 bytes: only the alignment stays and the receipt
    // goes on with the next item.
    const std::string tooLong(3000, 'x');
    // The trailing line feed item proves that the receipt continues after the symbol that failed.
    EXPECT_EQ(
        items(R"([{"type":"qrcode","elements":[{"key":"t"}]},{"type":"newline","elements":[{"rule":"1"}]}])",
              R"({"t":")" + tooLong + "\"}"),
        "1B 61 01 1B 64 01");
    // A barcode text the encoder refuses: a picture 0 dots wide, 60 rows high.
    EXPECT_EQ(items(R"([{"type":"barcode","elements":[{"rule":"\u0001a\u0001a"}]}])"),
              "1B 61 01 1B 33 00 1D 76 30 00 00 00 3C 00 1B 32");
}

TEST(EscPosGraphicsTest, SymbolsInTemplateOrder) {
    std::string dashes = "2D";
    // Begins with one dash and adds 31, which avoids a trailing space; 32 is the line length that
    // goes with the 58 render() passes.
    for (int i = 1; i < 32; ++i) dashes += " 2D";
    EXPECT_EQ(items(R"([{"type":"separator"},{"type":"barcode","elements":[{"rule":"12"}]},
                        {"type":"qrcode","elements":[{"rule":"A"}]},{"type":"newline","elements":[{"rule":"2"}]}])"),
              "1B 61 00 1D 21 00 1B 21 00 " + dashes + " 0A 1B 61 01 " + barcodeRaster(kModules12) +
                  " 1B 61 01 " + qr("A") + " 1B 64 02");
}

TEST(EscPosGraphicsTest, ClosingImage) {
    // This name hides the items() helper, so the test compares whole receipts, with reset and cut.
    const std::string items = R"([{"type":"newline","elements":[{"rule":"1"}]}])";
    // A dot is black when its grey is below the threshold: 149 prints at 150 but not at 148. Ten
    // black dots take two bytes a row, FF C0, with six white bits as padding. Unreadable bytes
    // still give a raster command, 0 by 0.
    const struct {
        const char* name;
        std::string image;
        int threshold;
        const char* expected;  // after the items, up to the cut
    } cases[] = {
        {"grey 149 is black at 149, 150 is white at 150", ppm(2, 1, {149, 149, 149, 150, 150, 150}), 150,
         "1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 80 1B 32"},
        {"both white at threshold 148", ppm(2, 1, {149, 149, 149, 150, 150, 150}), 148,
         "1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 00 1B 32"},
        {"white is black at 256", ppm(1, 1, {255, 255, 255}), 256,
         "1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 80 1B 32"},
        {"white is white at 255", ppm(1, 1, {255, 255, 255}), 255,
         "1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 00 1B 32"},
        {"threshold 0: all white", ppm(1, 1, {0, 0, 0}), 0,
         "1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 00 1B 32"},
        {"ten dots, two rows", ppm(10, 2, std::vector<unsigned char>(60, 0)), 150,
         "1B 61 01 1B 33 00 1D 76 30 00 02 00 02 00 FF C0 FF C0 1B 32"},
        {"bytes that are no image", "not an image", 150, "1B 61 01 1B 33 00 1D 76 30 00 00 00 00 00 1B 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = render(items, "{}", c.image, c.threshold, true);
        ASSERT_TRUE(r);
        EXPECT_EQ(hex(*r), std::string("1B 40 1B 64 01 ") + c.expected + " 1D 56 42 00");
    }
    // Also after a template that is not an array.
    const auto r = render("{}", "{}", ppm(1, 1, {0, 0, 0}), 150, true);
    // The template yields no items here, yet the image still stands between reset and cut.
    ASSERT_TRUE(r);
    EXPECT_EQ(hex(*r), "1B 40 1B 61 01 1B 33 00 1D 76 30 00 01 00 01 00 80 1B 32 1D 56 42 00");
}

}  // namespace
