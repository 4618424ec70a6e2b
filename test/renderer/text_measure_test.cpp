/*
 * Checks the measuring of text in print columns, where an ASCII character takes one and a wide
 * character two, for GBK and UTF-8 bytes. The cutters take as many whole characters as fit a limit
 * from the front of a string; stringSplit breaks a text at delimiters.
 */
#include "text_measure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/hex.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::unhex;

namespace {

TEST(TextMeasureTest, GbkRule) {
    EXPECT_FALSE(isGBKZhCN('\x7F'));
    EXPECT_TRUE(isGBKZhCN('\x80'));
    EXPECT_TRUE(isGBKZhCN('\xFE'));
    EXPECT_EQ(asciiCountFromGBK(""), 0);
    EXPECT_EQ(asciiCountFromGBK(unhex("41 42 D6 D0")), 4);
    EXPECT_EQ(asciiCountFromGBK(unhex("41 D6")), 2);  // a lone lead byte counts one
}

TEST(TextMeasureTest, Utf8Rule) {
    const struct {
        unsigned char byte;
        int len;
    } cases[] = {{0x41, 1}, {0x00, 1}, {0x9F, 7}, {0xC0, 2}, {0xDF, 2}, {0xE4, 3}, {0xF0, 4},
                 {0xF8, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 7}, {0xFF, 7}, {0x80, 7}};
    for (const auto& c : cases) {
        // The table expects this 7 for bytes that cannot start a sequence, such as 0x80 and 0xFE;
        // the others must overwrite it with 1 to 6.
        int len = 7;
        isUtf8(static_cast<char>(c.byte), len);
        EXPECT_EQ(len, c.len) << int(c.byte);
    }
    EXPECT_EQ(asciiCountFromUtf8("abc"), 3);
    EXPECT_EQ(asciiCountFromUtf8("\xE4\xB8\xAD\xE6\x96\x87"), 4);
    EXPECT_EQ(asciiCountFromUtf8("\xF0\x9F\x98\x80"), 2);
    EXPECT_EQ(asciiCountFromUtf8("a\x80z\xFE\xFF"), 5);
    EXPECT_EQ(asciiCountFromUtf8("ab\xE4"), 4);  // a sequence cut short still counts two
}

struct Cut {
    const char* text;  // hex
    int limit;
    const char* piece;
    int used;
    const char* rest;
};

// Both cutters share this signature: they return the piece, shorten the string in place and report
// the columns taken. The odd start value of used shows that it is set even when nothing is cut.
void checkCuts(const std::vector<Cut>& cases, std::string (*cut)(std::string&, int&, int)) {
    for (const auto& c : cases) {
        std::string s = unhex(c.text);
        int used = -5;
        std::string piece = cut(s, used, c.limit);
        EXPECT_EQ(piece, unhex(c.piece)) << c.text << " / " << c.limit;
        EXPECT_EQ(used, c.used) << c.text << " / " << c.limit;
        EXPECT_EQ(s, unhex(c.rest)) << c.text << " / " << c.limit;
    }
}

// In the second case a third character would make 6 columns, over the limit of 5, so the cut stops
// at 4. When the first character is already too wide, nothing is taken and the string stays as it
// was, so a loop around the cutter has to handle that case itself.
TEST(TextMeasureTest, CuttingGbk) {
    checkCuts(
        {
            {"61 62 63 64 65 66", 4, "61 62 63 64", 4, "65 66"},
            {"D6 D0 CE C4 D7 D6", 5, "D6 D0 CE C4", 4, "D7 D6"},
            {"D6 D0 41", 1, "", 0, "D6 D0 41"},
            {"41 42", 0, "", 0, "41 42"},
            {"41 42", -3, "", 0, "41 42"},
            {"41 42 D6 D0 43", 3, "41 42", 2, "D6 D0 43"},
            {"41 42", 10, "41 42", 2, ""},
            {"", 4, "", 0, ""},
            {"41 D6", 3, "41 D6", 3, ""},  // a lead byte at the end takes two columns
            {"41 D6", 2, "41", 1, "D6"},
            {"D6 41", 2, "D6 41", 2, ""},  // a trail byte below 0x80 belongs to its lead
        },
        getStringFromGBKWithLimit);
}

TEST(TextMeasureTest, CuttingUtf8) {
    checkCuts(
        {
            {"61 62 63 64 65 66", 4, "61 62 63 64", 4, "65 66"},
            {"E4 B8 AD E6 96 87 E5 AD 97", 5, "E4 B8 AD E6 96 87", 4, "E5 AD 97"},
            {"E4 B8 AD 41", 1, "", 0, "E4 B8 AD 41"},
            {"41 42 E4 B8 AD 43", 3, "41 42", 2, "E4 B8 AD 43"},
            {"80 FF 41", 2, "80 FF", 2, "41"},
            {"41 E4", 3, "41 E4", 3, ""},  // a sequence cut short takes two columns
            {"F0 9F 98 80", 2, "F0 9F 98 80", 2, ""},
            {"", 1, "", 0, ""},
        },
        getStringFromUtf8WithLimit);
}

TEST(TextMeasureTest, Split) {
    const std::string s = "ab  cd ";
    EXPECT_THAT(stringSplit(s, " "), ElementsAre("ab", "cd"));
    EXPECT_EQ(s, "ab  cd ");
    EXPECT_THAT(stringSplit("   ", " "), IsEmpty());
    EXPECT_THAT(stringSplit("", " "), IsEmpty());
    // Each character of the second argument is a delimiter, and empty pieces are dropped.
    EXPECT_THAT(stringSplit("a;b c;;", " ;"), ElementsAre("a", "b", "c"));
    EXPECT_THAT(stringSplit("a b", ""), ElementsAre("a b"));
    // The length 7 keeps the NUL and what follows in the input; the split ends there.
    EXPECT_THAT(stringSplit(std::string("a b\0c d", 7), " "), ElementsAre("a", "b"));
}

}  // namespace
