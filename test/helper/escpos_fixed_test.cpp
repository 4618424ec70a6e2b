/*
 * Compares the printer commands of fixed form with their expected bytes. A table pairs each
 * builder call with its bytes in hex, and one loop runs them all; two further tests sweep the font
 * sizes and check that calls do not share a buffer. The builders report the length through a
 * reference and return an array that the caller frees with delete[].
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "escpos.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// One builder call with its arguments bound in, and the expected bytes as hex text. The wrapper
// gives builders with different parameters one signature.
struct FixedCase {
    const char* name;
    std::function<char*(int&)> build;
    const char* bytes;
};

const FixedCase kFixedCases[] = {
    {"initPrinter", [](int& l) { return EscPos::initPrinter(l); }, "1B 40"},
    {"printLineFeed", [](int& l) { return EscPos::printLineFeed(l); }, "0A"},
    {"align(0)", [](int& l) { return EscPos::align(0, l); }, "1B 61 00"},
    {"align(1)", [](int& l) { return EscPos::align(1, l); }, "1B 61 01"},
    {"align(2)", [](int& l) { return EscPos::align(2, l); }, "1B 61 02"},
    {"align(258) keeps the low byte", [](int& l) { return EscPos::align(258, l); }, "1B 61 02"},
    {"printAndFeedLines(3)", [](int& l) { return EscPos::printAndFeedLines(3, l); }, "1B 64 03"},
    {"printAndFeedLines(256) keeps the low byte", [](int& l) { return EscPos::printAndFeedLines(256, l); },
     "1B 64 00"},
    {"drawerKick", [](int& l) { return EscPos::drawerKick(l); }, "1B 70 00 3C 78"},
    {"fontSize(0)", [](int& l) { return EscPos::fontSize(0, l); }, "1D 21 00"},
    {"fontSize(1)", [](int& l) { return EscPos::fontSize(1, l); }, "1D 21 11"},
    {"fontSize(2)", [](int& l) { return EscPos::fontSize(2, l); }, "1D 21 22"},
    {"fontSize(7)", [](int& l) { return EscPos::fontSize(7, l); }, "1D 21 77"},
    {"fontSize(8)", [](int& l) { return EscPos::fontSize(8, l); }, "1D 21 00"},
    {"fontSize(-1)", [](int& l) { return EscPos::fontSize(-1, l); }, "1D 21 00"},
    {"bold(true)", [](int& l) { return EscPos::bold(true, l); }, "1B 45 0F"},
    {"bold(false)", [](int& l) { return EscPos::bold(false, l); }, "1B 45 00"},
    {"fontLargeH", [](int& l) { return EscPos::fontLargeH(l); }, "1B 21 10 1D 21 01"},
    {"fontLargeW", [](int& l) { return EscPos::fontLargeW(l); }, "1B 21 20 1D 21 10"},
    {"fontUnderline", [](int& l) { return EscPos::fontUnderline(l); }, "1B 21 80"},
    {"cancelFontLargeHWOrUnderline", [](int& l) { return EscPos::cancelFontLargeHWOrUnderline(l); },
     "1B 21 00"},
    {"feedPaperCutPartial", [](int& l) { return EscPos::feedPaperCutPartial(l); }, "1D 56 42 00"},
};

TEST(EscPosFixedBuilders, BytesAndLengthMatchTheCommandTable) {
    for (const FixedCase& c : kFixedCases) {
        SCOPED_TRACE(c.name);
        // No command has this length, so a builder that leaves len alone fails the comparison
        // below.
        int len = -12345;
        std::unique_ptr<char[]> buf(c.build(len));
        ASSERT_NE(buf, nullptr);
        const std::string expected = unhex(c.bytes);
        // Must hold before the bytes are read, because hex() reads len bytes from the buffer.
        ASSERT_EQ(len, static_cast<int>(expected.size()));
        EXPECT_EQ(hex(buf.get(), len), hex(expected));
    }
}

TEST(EscPosFixedBuilders, FontSizeCoversEveryStep) {
    // The range goes past one byte in both directions: 257 has the low byte 1 but must still give
    // 0, not 0x11.
    for (int size = -300; size <= 300; ++size) {
        int len = 0;
        std::unique_ptr<char[]> buf(EscPos::fontSize(size, len));
        ASSERT_EQ(len, 3);
        const unsigned char v = static_cast<unsigned char>(buf[2]);
        // Multiplying by 0x11 puts the size in both halves of the byte: 3 gives 0x33.
        const unsigned char want = (size >= 1 && size <= 7) ? static_cast<unsigned char>(size * 0x11) : 0;
        EXPECT_EQ(v, want) << "size " << size;
    }
}

TEST(EscPosFixedBuilders, EachCallReturnsAFreshBuffer) {
    int a = 0, b = 0;
    std::unique_ptr<char[]> first(EscPos::drawerKick(a));
    std::unique_ptr<char[]> second(EscPos::drawerKick(b));
    EXPECT_NE(first.get(), second.get());
    // Writing to the first buffer must not show in the second, as it would with a shared static
    // array.
    first[0] = 0;
    EXPECT_EQ(hex(second.get(), b), "1B 70 00 3C 78");
}

}  // namespace
