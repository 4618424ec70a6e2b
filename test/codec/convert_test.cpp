#include "convert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/hex.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

using testing_support::hex;
using testing_support::unhex;

namespace {

using Convert = int (*)(char**, const char*, int);

struct Outcome {
    int count;
    bool null_stored;     // NULL was left in the output pointer
    std::string bytes;    // the converted bytes, when a buffer came back
    bool nul_terminated;  // the buffer holds a NUL after the bytes
};

Outcome run(Convert convert, const std::string& input) {
    char* out = nullptr;
    Outcome r{convert(&out, input.data(), static_cast<int>(input.size())), out == nullptr, "", false};
    if (out) {
        r.bytes.assign(out, static_cast<size_t>(r.count < 0 ? 0 : r.count));
        r.nul_terminated = r.count >= 0 && out[r.count] == '\0';
        std::free(out);
    }
    return r;
}

struct Case {
    const char* in;
    const char* out;
};

void expectConverts(Convert convert, const Case& c) {
    SCOPED_TRACE(c.in);
    std::string expected = unhex(c.out);
    Outcome r = run(convert, unhex(c.in));
    EXPECT_EQ(r.count, static_cast<int>(expected.size()));
    EXPECT_FALSE(r.null_stored);
    EXPECT_TRUE(r.nul_terminated);
    EXPECT_EQ(hex(r.bytes), hex(expected));
}

const Case kGbkToUtf8[] = {
    {"", ""},
    {"41 B0 A1", "41 E5 95 8A"},
    {"A1 A4", "C2 B7"},
    {"A7 A1", "D0 90"},
    {"AA A1", "EE 80 80"},
    {"81 7F", "3F"},
    {"41 00 42", "41 00 42"},
    // Long ASCII runs on both sides of a character.
    {"30 31 32 33 34 35 36 37 38 39 B0 A1 30 31 32 33 34 35 36 37 38",
     "30 31 32 33 34 35 36 37 38 39 E5 95 8A 30 31 32 33 34 35 36 37 38"},
};

TEST(Gbk2Utf8, ConvertsByteExact) {
    for (const Case& c : kGbkToUtf8) expectConverts(gbk2utf8, c);
}

TEST(Gbk2Utf8, FailsWholeOnLoneLeadOrPairOutsideTable) {
    const char* bad[] = {
        "B0",           // lead at the very end
        "80 41",        // lead 0x80
        "FF A1",        // lead 0xFF
        "B0 30",        // trail below 0x40
        "B0 FF",        // trail 0xFF
        "41 B0 A1 B0",  // good text first: nothing of it comes back
        "30 31 32 33 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F 80 41",
    };
    for (const char* in : bad) {
        SCOPED_TRACE(in);
        Outcome r = run(gbk2utf8, unhex(in));
        EXPECT_EQ(r.count, -1);
        EXPECT_TRUE(r.null_stored);
        EXPECT_EQ(gbk2utf8String(unhex(in)), "");
    }
}

const Case kUtf8ToGbk[] = {
    {"", ""},
    {"E5 95 8A", "B0 A1"},
    {"C2 B7", "A1 A4"},
    {"D0 90", "A7 A1"},
    {"C3 A9", "A8 A6"},
    {"E4 B8 80", "D2 BB"},
    {"EE 80 80", "AA A1"},
    {"EF BC 91", "A3 B1"},
    // No GBK form, four-byte, overlong, surrogate, private use from U+E4C6.
    {"E2 82 AC", ""},
    {"F0 9F 98 80", ""},
    {"C0 80", ""},
    {"E0 82 B7", ""},
    {"ED A0 80", ""},
    {"EE 93 86", ""},
    {"41 F0 9F 98 80 42", "41 42"},
    // A bad lead takes the next byte with it, whatever it is.
    {"80 41", ""},
    {"80 41 42", "42"},
    {"C2 41 42", "42"},
    {"E5 E5 95 8A", ""},
    {"E5 95 41 42", "41 42"},
    // A lead at the end vanishes alone.
    {"41 E5 95", "41"},
    {"41 42 C2", "41 42"},
    {"41 00 42", "41 00 42"},
    {"30 31 32 33 34 35 36 37 38 39 E5 95 8A 30 31 32 33 34 35 36 37 38 C2 B7",
     "30 31 32 33 34 35 36 37 38 39 B0 A1 30 31 32 33 34 35 36 37 38 A1 A4"},
};

TEST(Utf82Gbk, ConvertsByteExact) {
    for (const Case& c : kUtf8ToGbk) expectConverts(utf82gbk, c);
}

TEST(ConvertString, GivesTheBufferFormsBytes) {
    for (const Case& c : kUtf8ToGbk) EXPECT_EQ(hex(utf82gbkString(unhex(c.in))), hex(unhex(c.out))) << c.in;
    for (const Case& c : kGbkToUtf8) EXPECT_EQ(hex(gbk2utf8String(unhex(c.in))), hex(unhex(c.out))) << c.in;
    const std::string ascii = "Total: 12.50 x3 {}[]~\t\n";
    EXPECT_EQ(utf82gbkString(ascii), ascii);
    EXPECT_EQ(gbk2utf8String(ascii), ascii);
}

TEST(Convert, RejectsBadArgumentsWithoutStoring) {
    const char in[] = "AB";
    char marker = 0;
    for (Convert convert : {gbk2utf8, utf82gbk}) {
        char* out = &marker;
        EXPECT_EQ(convert(nullptr, in, 2), -1);
        EXPECT_EQ(convert(&out, nullptr, 2), -1);
        EXPECT_EQ(convert(&out, in, -1), -1);
        // len * 2 + 4 would not fit the 32-bit buffer size; the input is not read.
        EXPECT_EQ(convert(&out, in, 2147483646), -1);
        EXPECT_EQ(convert(&out, in, 2147483647), -1);
        EXPECT_EQ(out, &marker);
    }
}

// Converting a text in one go gives the same bytes as converting each of its
// characters alone, both ways; catches faults of the bulk ASCII path at any
// offset.
TEST(Convert, WholeTextEqualsItsCharactersConvertedAlone) {
    const std::vector<std::string> pieces = {"A",
                                             "7",
                                             " ",
                                             "\n",
                                             "\xE5\x95\x8A",
                                             "\xEF\xBC\x9A",
                                             "\xC2\xB7",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\xE3\x80\x80"};
    std::mt19937 rng(4);
    for (int round = 0; round < 300; ++round) {
        std::string text, gbk, back;
        int n = static_cast<int>(rng() % 240);
        for (int i = 0; i < n; ++i) {
            // Mostly ASCII, so that runs of eight and more occur.
            const std::string& piece = pieces[rng() % 10 < 7 ? rng() % 4 : rng() % pieces.size()];
            std::string piece_gbk = utf82gbkString(piece);
            text += piece;
            gbk += piece_gbk;
            back += gbk2utf8String(piece_gbk);
        }
        ASSERT_EQ(hex(utf82gbkString(text)), hex(gbk)) << hex(text);
        ASSERT_EQ(hex(gbk2utf8String(gbk)), hex(back)) << hex(gbk);
    }
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// With no memory for the output buffer the host process must survive: the
// conversion reports -1 and the line goes to standard output.
TEST(ConvertDeathTest, NoMemoryFailsTheConversion) {
    EXPECT_EXIT(
        {
            std::string big(64 << 20, 'A');
            long pages = 0;
            if (FILE* f = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
                std::fclose(f);
            }
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (32 << 20);
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
            dup2(2, 1);  // the message is matched on standard error
            char marker = 0;
            char* out = &marker;
            bool ok = utf82gbk(&out, big.data(), static_cast<int>(big.size())) == -1 && out == nullptr &&
                      gbk2utf8String(big).empty() && utf82gbkString(big).empty();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "\\[xmalloc\\]xmalloc fail!!");
}
#endif

}  // namespace
