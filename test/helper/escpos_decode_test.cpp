// What the raster builders print, read back by an independent decoder
// (zbarimg from zbar-tools): the raster rows go into a PBM image as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "escpos.h"
#include "support/hex.h"
#include "support/zbar.h"

using testing_support::hex;
using testing_support::zbarRead;

namespace {

// Takes ownership of the builder's array and frees it. len is a reference because the builder call
// in the same argument list sets it; a copy could be taken before that. A null buffer gives an
// empty string.
std::string built(char* buf, const int& len) {
    std::unique_ptr<char[]> owned(buf);
    return buf ? std::string(buf, buf + len) : std::string();
}

TEST(EscPosDecode, BarcodesReadBack) {
    std::string ascii, pairs;
    // The 94 printable characters without the space, which the barcode drops, as the second case
    // shows.
    for (char c = '!'; c <= '~'; ++c) ascii.push_back(c);
    // The pairs 00 to 99, 200 digits; 7 gives "07".
    for (int i = 0; i < 100; ++i) pairs += std::to_string(i / 10) + std::to_string(i % 10);
    const struct {
        const char* name;
        std::string text, reads;
    } cases[] = {
        {"letters_digits", "ORDER-2024-0117", "ORDER-2024-0117"},
        {"space_dropped", "Hello World", "HelloWorld"},
        {"set_c", "12345678901234567890", "12345678901234567890"},
        {"switching", "AB12cd3456EF", "AB12cd3456EF"},
        {"set_a_controls", "TAB\tEND\x01", "TAB\tEND\x01"},
        {"printable_ascii", ascii, ascii},
        {"every_pair", pairs, pairs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int len = 0;
        const std::string cmd = built(EscPos::barcode(c.text, len), len);
        // 13 bytes is the frame alone, 11 before the dots and 2 after, so a picture without dots
        // stops here and not in the decoder.
        ASSERT_GT(cmd.size(), 13u);
        EXPECT_EQ(hex(zbarRead(cmd, c.name)), hex(c.reads));
    }
}

TEST(EscPosDecode, QrCodesReadBack) {
    const std::string url =
        "https://shop.example.com/receipts/2024/01/17/"
        "000042?store=17&till=3&sig=9f86d081884c7d659a2feaa0c55a";
    ASSERT_EQ(url.size(), 100u);
    std::string long_text;
    while (long_text.size() < 1500) long_text += "Line " + std::to_string(long_text.size()) + "; ";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"single", "A"},     {"lower_case_kept", "hello, receipt"},
        {"url", url},        {"utf8", "\xE6\x94\xB6\xE9\x93\xB6\xE5\xB0\x8F\xE7\xA5\xA8 No.42"},
        {"long", long_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int len = 0;
        const std::string cmd = built(EscPos::qrCode(c.text, len), len);
        ASSERT_GT(cmd.size(), 13u);
        EXPECT_EQ(zbarRead(cmd, c.name), c.text);
    }
}

}  // namespace
