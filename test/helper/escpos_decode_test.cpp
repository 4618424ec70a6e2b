// What the raster builders print, read back by an independent decoder
// (zbarimg from zbar-tools): the raster rows go into a PBM image as they are.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "escpos.h"
#include "support/hex.h"

using testing_support::hex;

namespace {

// The raster command as a PBM (P4: rows packed eight dots a byte, bit 7
// first, 1 black - the printer's own layout), with white paper around it.
std::string pbmOf(const std::string& cmd) {
    const size_t bpr = uint8_t(cmd.at(7)) + 256u * uint8_t(cmd.at(8));
    const size_t height = uint8_t(cmd.at(9)) + 256u * uint8_t(cmd.at(10));
    const size_t pad = 4, padRows = 32;
    const size_t width = bpr + 2 * pad;
    std::string pbm = "P4\n" + std::to_string(width * 8) + " " + std::to_string(height + 2 * padRows) + "\n";
    pbm.append(width * padRows, '\0');
    for (size_t y = 0; y < height; ++y) {
        pbm.append(pad, '\0');
        pbm += cmd.substr(11 + y * bpr, bpr);
        pbm.append(pad, '\0');
    }
    pbm.append(width * padRows, '\0');
    return pbm;
}

// zbarimg's reading of the picture: the bytes as they are (-Sbinary, no
// charset guess), without a trailing newline.
std::string decode(const std::string& cmd, const std::string& name) {
    const std::string path = testing::TempDir() + "escpos_decode_" + name + ".pbm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "(cannot write " + path + ")";
    const std::string pbm = pbmOf(cmd);
    std::fwrite(pbm.data(), 1, pbm.size(), f);
    std::fclose(f);
    std::string out;
    if (std::FILE* p = popen(("zbarimg --raw -q -Sbinary " + path + " 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::remove(path.c_str());
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string built(char* buf, const int& len) {
    std::unique_ptr<char[]> owned(buf);
    return buf ? std::string(buf, buf + len) : std::string();
}

TEST(EscPosDecode, BarcodesReadBack) {
    std::string ascii, pairs;
    for (char c = '!'; c <= '~'; ++c) ascii.push_back(c);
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
        ASSERT_GT(cmd.size(), 13u);
        EXPECT_EQ(hex(decode(cmd, c.name)), hex(c.reads));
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
        EXPECT_EQ(decode(cmd, c.name), c.text);
    }
}

}  // namespace
