// The code tables against a second source, independent of the generator and
// of Python: the GBK converter of glibc's iconv on the build machine. Its
// CP936 is the same converter under another name; both names are checked.
// Where our tables and glibc part ways on purpose, the cells are listed below
// with the reason.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "convert.h"
#include "convert_internal.h"
#include "support/hex.h"

using testing_support::hex;

namespace {

// Two-byte codes that glibc does not assign and our decode table fills.
struct Cells {
    unsigned firstLead, lastLead, firstTrail, lastTrail;
};
struct Difference {
    const char* why;
    std::vector<Cells> cells;
};
const Difference kDifferences[] = {
    {"trail byte 7F: no GBK code has it; decoded as '?' here", {{0x81, 0xFE, 0x7F, 0x7F}}},
    {"the three user-defined areas, for characters of the user's own: private use here",
     {{0xAA, 0xAF, 0xA1, 0xFE}, {0xF8, 0xFE, 0xA1, 0xFE}, {0xA1, 0xA7, 0x40, 0xA0}}},
    {"codes that code page 936 leaves unassigned: private use here, numbered on after the user-defined areas",
     {{0xA2, 0xA2, 0xAB, 0xB0}, {0xA2, 0xA2, 0xE3, 0xE4}, {0xA2, 0xA2, 0xEF, 0xF0}, {0xA2, 0xA2, 0xFD, 0xFE},
      {0xA4, 0xA4, 0xF4, 0xFE}, {0xA5, 0xA5, 0xF7, 0xFE}, {0xA6, 0xA6, 0xB9, 0xC0}, {0xA6, 0xA6, 0xD9, 0xDF},
      {0xA6, 0xA6, 0xEC, 0xED}, {0xA6, 0xA6, 0xF3, 0xF3}, {0xA6, 0xA6, 0xF6, 0xFE}, {0xA7, 0xA7, 0xC2, 0xD0},
      {0xA7, 0xA7, 0xF2, 0xFE}, {0xA8, 0xA8, 0x96, 0xA0}, {0xA8, 0xA8, 0xBC, 0xBC}, {0xA8, 0xA8, 0xBF, 0xBF},
      {0xA8, 0xA8, 0xC1, 0xC4}, {0xA8, 0xA8, 0xEA, 0xFE}, {0xA9, 0xA9, 0x58, 0x58}, {0xA9, 0xA9, 0x5B, 0x5B},
      {0xA9, 0xA9, 0x5D, 0x5F}, {0xA9, 0xA9, 0x89, 0x95}, {0xA9, 0xA9, 0x97, 0xA3}, {0xA9, 0xA9, 0xF0, 0xFE},
      {0xD7, 0xD7, 0xFA, 0xFE}, {0xFE, 0xFE, 0x50, 0xA0}}},
};
// And one that is no two-byte cell: glibc, like Windows' code page 936, reads
// the single byte 80 as the euro sign U+20AC and writes U+20AC as 80. Here 80
// is no character (a lead byte of no code), and U+20AC has no code.
constexpr unsigned kEuro = 0x20AC;

const char* differenceOf(unsigned lead, unsigned trail) {
    for (const Difference& d : kDifferences)
        for (const Cells& c : d.cells)
            if (lead >= c.firstLead && lead <= c.lastLead && trail >= c.firstTrail && trail <= c.lastTrail)
                return d.why;
    return nullptr;
}

std::string utf8(unsigned u) {
    std::string s;
    if (u < 0x800) {
        s += static_cast<char>(0xC0 | u >> 6);
    } else {
        s += static_cast<char>(0xE0 | u >> 12);
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (u & 0x3F));
    return s;
}

std::string hex4(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

// One iconv conversion descriptor; convert() runs a whole input through it.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // False when iconv refuses any of the input; else its output in out.
    bool convert(std::string in, std::string* out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char* ip = &in[0];
        size_t il = in.size();
        char* op = buf;
        size_t ol = sizeof buf;
        const size_t r = iconv(cd_, &ip, &il, &op, &ol);
        if (r == static_cast<size_t>(-1) || il != 0) return false;
        out->assign(buf, op);
        return true;
    }

private:
    iconv_t cd_;
};

const char* const kNames[] = {"GBK", "CP936"};

TEST(GbkAgainstGlibc, EveryTwoByteCellDecodesAsGlibcDecodesIt) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        Iconv toUcs2("UCS-2LE", name);
        ASSERT_TRUE(toUcs2.ok()) << "glibc has no converter " << name;
        int assigned = 0;
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
                std::string ucs2;
                const bool decoded = toUcs2.convert(code, &ucs2) && ucs2.size() == 2;
                if (const char* why = differenceOf(lead, trail)) {
                    ASSERT_FALSE(decoded) << hex(code) << " is listed as unassigned in glibc: " << why;
                    continue;
                }
                ASSERT_TRUE(decoded) << hex(code) << " decodes here, not in glibc";
                const unsigned u = static_cast<unsigned char>(ucs2[0]) | static_cast<unsigned char>(ucs2[1])
                                                                             << 8;
                ASSERT_EQ(hex4(gbk2uni(lead, trail)), hex4(u)) << hex(code);
                ++assigned;
            }
        }
        EXPECT_EQ(assigned, 21791);
        std::string euro;
        EXPECT_TRUE(toUcs2.convert("\x80", &euro) && hex(euro) == "AC 20");
    }
}

// The encoder writes what glibc writes for every code point from U+0080 up,
// two bytes or nothing, apart from the listed differences.
TEST(GbkAgainstGlibc, EncoderWritesWhatGlibcWrites) {
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        Iconv fromUcs2(name, "UCS-2LE");
        ASSERT_TRUE(fromUcs2.ok()) << "glibc has no converter " << name;
        int twoBytes = 0;
        for (unsigned u = 0x80; u <= 0xFFFF; ++u) {
            if (u >= 0xD800 && u <= 0xDFFF) continue;
            std::string glibc;
            if (!fromUcs2.convert({static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)}, &glibc))
                glibc.clear();
            const std::string ours = utf82gbkString(utf8(u));
            if (u == kEuro) {
                ASSERT_EQ(hex(glibc), "80");
                ASSERT_EQ(ours, "");
            } else if (u >= 0xE000 && u <= 0xE4C5) {
                // The user-defined areas: their codes back here, nothing in glibc.
                ASSERT_EQ(glibc, "") << "U+" << hex4(u);
                ASSERT_EQ(ours.size(), 2u) << "U+" << hex4(u);
                ASSERT_TRUE(
                    differenceOf(static_cast<unsigned char>(ours[0]), static_cast<unsigned char>(ours[1])));
            } else {
                ASSERT_EQ(hex(ours), hex(glibc)) << "U+" << hex4(u);
                if (glibc.size() == 2) ++twoBytes;
            }
        }
        EXPECT_EQ(twoBytes, 21791);
    }
}

}  // namespace
