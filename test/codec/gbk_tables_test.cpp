/*
 * Checks the GBK decode table, the encoder's tables and maps, and the two string converters
 * against one reference and against each other. The reference spans are unpacked once into a map
 * from code point to code, which several tests read. Some tests look up single codes, counts and
 * numbering; the round-trip tests send each character alone through gbk2utf8String or
 * utf82gbkString, then the joined text in one call. The tests share nothing but constant data, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "codec/gbk_reference.h"
#include "convert.h"
#include "convert_internal.h"
#include "support/hex.h"

using testing_support::hex;

namespace {

// U+4E00 gives E4 B8 80. Surrogates are not singled out: U+D800 becomes ED A0 80, which lets a
// loop over the whole BMP use this without a special case.
std::string utf8(uint16_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | u >> 6);
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | u >> 12);
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// Lead byte first, as GBK text stores it: 0xB0A1 becomes B0 A1.
std::string bytes2(uint16_t code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

// Many checks compare these strings instead of the numbers, so that a failure prints codes in hex.
std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// Code point -> code, as Python's "gbk" codec encodes the BMP.
const std::map<uint16_t, uint16_t>& reference() {
    static const std::map<uint16_t, uint16_t> ref = [] {
        std::map<uint16_t, uint16_t> m;
        // This pointer runs on across the spans and is not reset for each one, because the codes
        // form one string in span order. A wrong count in one span would shift every later pair.
        const char* codes = kGbkReferenceCodes;
        for (int s = 0; s < kGbkReferenceSpanCount; ++s) {
            for (int i = 0; i < kGbkReferenceSpans[s][1]; ++i, codes += 4) {
                m[static_cast<uint16_t>(kGbkReferenceSpans[s][0] + i)] =
                    static_cast<uint16_t>(std::stoul(std::string(codes, 4), nullptr, 16));
            }
        }
        return m;
    }();
    return ref;
}

// For long texts: where they first differ, not all of both.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    // Starts the excerpt up to six bytes before the difference, and at 0 when fewer precede it,
    // since the unsigned subtraction would wrap. If one text is a prefix of the other, i is the
    // shorter size, which substr still accepts.
    size_t from = i < 6 ? 0 : i - 6;
    return ::testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << i
           << ": " << hex(actual.substr(from, 12)) << " vs " << hex(expected.substr(from, 12));
}

// One lookup and its expected result. The direction depends on the test: code to code point, code
// point to code, or UTF-8 byte pair to code.
struct Pair {
    unsigned from;
    unsigned to;
};

TEST(GbkTables, DecodeTableHoldsEveryCellOnceAsCounted) {
    std::set<uint16_t> seen;
    int pua = 0, question = 0, other = 0;
    for (int r = 0; r < kGbkRows; ++r) {
        for (int c = 0; c < kGbkCols; ++c) {
            uint16_t u = gs_gbk2uni_table[r * kGbkCols + c];
            ASSERT_NE(u, 0) << r << "," << c;
            // Column 0x3F is trail byte 0x7F, which holds "?" in every row. It must be skipped
            // before the uniqueness check, where the second row would already fail.
            if (c == 0x7F - 0x40) {
                EXPECT_EQ(u, 0x3F);
                ++question;
                continue;
            }
            EXPECT_TRUE(seen.insert(u).second) << "duplicate U+" << hex4(u);
            (u >= 0xE000 && u <= 0xE864 ? pua : other)++;
        }
    }
    // 126 rows of 191 columns are 24066 cells. Without the 126 "?" cells 23940 remain, which is
    // 21791 + 2149.
    EXPECT_EQ(question, 126);
    EXPECT_EQ(other, 21791);
    EXPECT_EQ(pua, 2149);
    EXPECT_EQ(seen.size(), 23940u);
}

TEST(GbkTables, AssignedCellsAreCodePage936) {
    for (const auto& [u, code] : reference()) EXPECT_EQ(gbk2uni(code >> 8, code & 0xFF), u) << hex4(code);
}

// The user-defined areas in their order, then every code the reference leaves
// unassigned, number consecutively from U+E000.
TEST(GbkTables, PrivateUseNumbering) {
    std::set<uint16_t> assigned;
    for (const auto& entry : reference()) assigned.insert(entry.second);
    const unsigned areas[][4] = {
        {0xAA, 0xAF, 0xA1, 0xFE}, {0xF8, 0xFE, 0xA1, 0xFE}, {0xA1, 0xA7, 0x40, 0xA0}};
    std::set<uint16_t> user;
    unsigned next = 0xE000;
    for (const auto& a : areas) {
        for (unsigned lead = a[0]; lead <= a[1]; ++lead) {
            for (unsigned trail = a[2]; trail <= a[3]; ++trail) {
                // A skipped trail uses up no number, so the code after xx7E continues directly at
                // xx80. Only the third area spans 0x7F.
                if (trail == 0x7F) continue;
                user.insert(static_cast<uint16_t>(lead << 8 | trail));
                ASSERT_EQ(hex4(gbk2uni(lead, trail)), hex4(next++)) << hex4(lead << 8 | trail);
            }
        }
    }
    // The areas hold 6 x 94 = 564, 7 x 94 = 658 and 7 x 96 = 672 codes, together 1894 = 0x766.
    EXPECT_EQ(next, 0xE766u);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
            // The codes left here are in neither set. There are 255 of them, U+E766 to U+E864, so
            // a change to the reference moves the numbers of all that follow.
            if (trail == 0x7F || assigned.count(code) || user.count(code)) continue;
            ASSERT_EQ(hex4(gbk2uni(lead, trail)), hex4(next++)) << hex4(code);
        }
    }
    EXPECT_EQ(next, 0xE865u);
}

TEST(Gbk2Uni, GivesTheCodePoint) {
    // Includes both ends of each user-defined area, for example 0xAFFE as the 564th code at U+E233
    // and 0xF8A1 right after it at U+E234, and both ends of the remaining codes.
    const Pair cases[] = {
        {0xB0A1, 0x554A}, {0x8140, 0x4E02}, {0xD2BB, 0x4E00}, {0xA1A1, 0x3000}, {0xA3A4, 0xFFE5},
        {0xA1A4, 0x00B7}, {0xA1AA, 0x2014}, {0xA844, 0x2015}, {0x817F, 0x003F}, {0xFE7F, 0x003F},
        {0xAAA1, 0xE000}, {0xAFFE, 0xE233}, {0xF8A1, 0xE234}, {0xFEFE, 0xE4C5}, {0xA140, 0xE4C6},
        {0xA7A0, 0xE765}, {0xA2AB, 0xE766}, {0xFEA0, 0xE864},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(hex4(gbk2uni(c.from >> 8, c.from & 0xFF)), hex4(c.to)) << hex4(c.from);
}

TEST(Gbk2Uni, ZeroExactlyOutsideTheTable) {
    for (unsigned lead = 0; lead < 256; ++lead) {
        for (unsigned trail = 0; trail < 256; ++trail) {
            // The 0x7F column counts as inside, because its "?" is not zero. Zero can therefore
            // serve as the sign for no such code.
            bool inside = lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE;
            ASSERT_EQ(gbk2uni(lead, trail) != 0, inside) << hex4(lead << 8 | trail);
        }
    }
}

TEST(Uni2Gbk2, GivesTheCodeOrZero) {
    // U+00B7 gives 0 here although it has the code 0xA1A4: that pair sits in utf8_to_gbk_table1
    // under its UTF-8 bytes C2 B7. U+E4C5 is the last private-use code point with a way back.
    const Pair cases[] = {
        {0x4E02, 0x8140}, {0x9FA5, 0xFD9B}, {0x4E00, 0xD2BB}, {0x3000, 0xA1A1}, {0xFFE5, 0xA3A4},
        {0xE000, 0xAAA1}, {0xE4C5, 0xFEFE}, {0xE4C6, 0},      {0xE864, 0},      {0x0041, 0},
        {0x00B7, 0},      {0x20AC, 0},      {0x9FA6, 0},
    };
    for (const Pair& c : cases) EXPECT_EQ(hex4(uni2gbk2(c.from)), hex4(c.to)) << hex4(c.from);
}

// The encoder's single index agrees with the lookup over every code point.
TEST(Uni2Gbk2, IndexOfTheEncoderAgrees) {
    // The counter is wider than 16 bits on purpose; a uint16_t would wrap to 0 after 0xFFFF and
    // never end the loop.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        ASSERT_EQ(hex4(gs_uni2gbk_bmp[u]), hex4(uni2gbk2(static_cast<uint16_t>(u)))) << "U+" << hex4(u);
    }
}

TEST(LookupMaps, HoldTheirPairsOnly) {
    // With the 20900 code points from U+4E02 to U+9FA5, the two maps add up to 20900 + 734 + 157 =
    // 21791, the number of cells that are not private use.
    EXPECT_EQ(utf8_to_gbk_table.size(), 734u);
    EXPECT_EQ(utf8_to_gbk_table1.size(), 157u);
    for (const auto& [key, code] : utf8_to_gbk_table) {
        EXPECT_GE(key, 0x2010);
        EXPECT_LE(key, 0xFFE5);
        EXPECT_FALSE(key >= 0x4E02 && key <= 0x9FA5) << hex4(key);
        EXPECT_FALSE(key >= 0xE000 && key <= 0xE864) << hex4(key);
        EXPECT_EQ(hex4(gbk2uni(code >> 8, code & 0xFF)), hex4(key));
    }
    for (const auto& [key, code] : utf8_to_gbk_table1) {
        // Keys of this map are the two UTF-8 bytes, not code points: 0xD090 stands for U+0410. The
        // low byte is thus a continuation byte, from 0x80 up.
        EXPECT_GE(key & 0xFF, 0x80) << hex4(key);
        EXPECT_GE(key, 0xC2A4);
        EXPECT_LE(key, 0xD191);
        EXPECT_GE(code, 0xA1A4);
        EXPECT_LE(code, 0xA8C0);
    }
    const Pair cases[] = {{0xC2B7, 0xA1A4}, {0xD090, 0xA7A1}, {0xD191, 0xA7D7}, {0xC2A4, 0xA1E8}};
    for (const Pair& c : cases) {
        auto it = utf8_to_gbk_table1.find(static_cast<uint16_t>(c.from));
        ASSERT_NE(it, utf8_to_gbk_table1.end()) << hex4(c.from);
        EXPECT_EQ(hex4(it->second), hex4(c.to));
    }
    // These two lie just below U+4E02, where the excluded range starts, so the map has to hold
    // them.
    EXPECT_EQ(hex4(utf8_to_gbk_table.at(0x4E00)), "D2BB");
    EXPECT_EQ(hex4(utf8_to_gbk_table.at(0x4E01)), "B6A1");
}

// Every two-byte code decodes and encodes back, except the 0x7F column ("?")
// and the private-use code points from U+E4C6 up, which have no way back.
// Each code alone, then all of them as one text for the word-at-a-time paths.
TEST(GbkRoundTrip, EveryCodeOfTheDecodeTable) {
    int back = 0;
    std::string all_gbk, all_utf8, all_back;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            std::string code = bytes2(static_cast<uint16_t>(lead << 8 | trail));
            std::string text = gbk2utf8String(code);
            uint16_t u = gbk2uni(lead, trail);
            ASSERT_EQ(hex(text), hex(utf8(u)));
            std::string again = utf82gbkString(text);
            if (trail == 0x7F) {
                // Two bytes go in and one comes out: the cell decodes to an ASCII "?", which
                // encodes as itself.
                ASSERT_EQ(again, "?");
            } else if (u >= 0xE4C6 && u <= 0xE864) {
                ASSERT_EQ(again, "") << hex(code);
            } else {
                ASSERT_EQ(hex(again), hex(code));
                ++back;
            }
            // The joined texts are built from the single results checked above, so a mismatch
            // below points to how long input is handled and not to a table entry.
            all_gbk += code;
            all_utf8 += text;
            all_back += again;
        }
    }
    // 1222 = 564 + 658, the first two user-defined areas. The third area and the codes numbered
    // after it decode but do not encode.
    EXPECT_EQ(back, 21791 + 1222);
    EXPECT_TRUE(sameBytes(gbk2utf8String(all_gbk), all_utf8));
    EXPECT_TRUE(sameBytes(utf82gbkString(all_utf8), all_back));
}

// utf82gbk over the whole BMP: Python's "gbk" codec where it has a two-byte
// code, the user-defined areas' codes for U+E000..U+E4C5, nothing elsewhere.
TEST(GbkRoundTrip, EncoderAgreesWithReferenceOverTheBmp) {
    const auto& ref = reference();
    std::string all_utf8, all_gbk;
    // Starts past ASCII, since the reference lists two-byte codes only. Surrogates are included
    // and must give nothing.
    for (unsigned u = 0x80; u <= 0xFFFF; ++u) {
        std::string expected;
        if (auto it = ref.find(static_cast<uint16_t>(u)); it != ref.end()) {
            expected = bytes2(it->second);
        } else if (u >= 0xE000 && u <= 0xE4C5) {
            expected = bytes2(gs_uni2gbk_table1[u - 0xE000]);
            // Decodes the expected code first. The expectation comes from the encoder's own table
            // here, so without this step the test would compare that table with itself.
            ASSERT_EQ(gbk2uni(expected[0], expected[1]), u);
        }
        ASSERT_EQ(hex(utf82gbkString(utf8(static_cast<uint16_t>(u)))), hex(expected)) << "U+" << hex4(u);
        all_utf8 += utf8(static_cast<uint16_t>(u));
        all_gbk += expected;
    }
    EXPECT_TRUE(sameBytes(utf82gbkString(all_utf8), all_gbk));
}

}  // namespace
