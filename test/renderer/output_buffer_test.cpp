/*
 * Fills a growable byte buffer piece by piece, hands its block to the caller, who frees it with
 * free, and checks that one failed append leaves the buffer unusable.
 */
#include "output_buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(OutputBufferTest, GrowsAndHandsOverItsBytes) {
    OutputBuffer out;
    ASSERT_TRUE(out.ok());
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        const std::string piece(static_cast<size_t>(i % 7), static_cast<char>('a' + i % 26));
        ASSERT_TRUE(out.append(piece));
        expected += piece;
    }
    ASSERT_TRUE(out.appendCommand([](int& len) {
        len = 2;
        return new char[2]{'\x1B', '\x40'};
    }));
    expected += "\x1B\x40";
    EXPECT_EQ(out.size(), static_cast<int>(expected.size()));
    unsigned char* bytes = out.release();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), expected.size()), expected);
    std::free(bytes);
}

TEST(OutputBufferTest, AReceiptPastTheIntRangeFailsAndFreesTheBlock) {
    OutputBuffer out;
    // These 3 bytes count towards the limit: 0x7ffffffd more would make 2147483648, one past the
    // largest int.
    ASSERT_TRUE(out.append("abc", 3));
    EXPECT_FALSE(out.append("x", 0x7ffffffdu));  // never read: refused before any copy
    EXPECT_FALSE(out.ok());
    EXPECT_FALSE(out.append("d", 1));
    EXPECT_EQ(out.release(), nullptr);
}

}  // namespace
