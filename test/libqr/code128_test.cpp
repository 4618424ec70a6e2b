/*
 * Checks the Code 128 encoder in three ways: against symbol sequences written out by hand, against
 * the literal search on short random texts, and against the dynamic programming width on long
 * ones. The helpers run the encoder on a buffer filled with a marker byte and with errno preset,
 * so a test can see what was written and what was reported. Module sequences are read back into
 * symbol values for comparison. The node count that bounds the search work is a global, so it is
 * read after the encoder call it belongs to.
 */
#include "code128.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "code128_internal.h"
#include "libqr/code128_literal.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// Runs the encoder into a buffer of maxlength bytes filled with a marker byte.
struct Encoded {
    // The module count that the encoder returned, 0 when nothing was encoded.
    size_t n;
    std::string out;  // the whole buffer
    int error;        // errno after the call, ENOMEM before it
    std::string modules() const { return out.substr(0, n); }
};

// Goes through the front end, where "[FNC1]" is a marker and spaces are dropped. The text is
// passed as a C string, so it ends at its first 0 byte. errno starts as ENOMEM so that a failing
// call which leaves it alone can be told from one that sets EINVAL.
Encoded encodeGs1(const std::string& text, size_t maxlength) {
    Encoded e{0, std::string(maxlength, '\x5A'), ENOMEM};
    errno = ENOMEM;
    e.n = code128_encode_gs1(text.c_str(), &e.out[0], maxlength);
    e.error = errno;
    return e;
}

// The same set-up without the front end: the bytes are encoded as they stand, so FNC1 has to be
// given as 0xF1.
Encoded encodeBytes(const std::string& bytes, size_t maxlength) {
    Encoded e{0, std::string(maxlength, '\x5A'), ENOMEM};
    errno = ENOMEM;
    e.n = code128_encode_bytes(bytes.c_str(), &e.out[0], maxlength);
    e.error = errno;
    return e;
}

// Reads the symbol values (start to check) back from a module sequence.
std::vector<int> symbolsOf(const std::string& modules) {
    std::vector<int> values;
    // Anything shorter than the fixed 44 modules holds no symbols, and the size - 23 below would
    // wrap round for very short input.
    if (modules.size() < 44) return values;
    // Starts after the quiet zone of 10 and ends before the stop and the last quiet zone, 13 + 10
    // = 23. With 66 modules the symbols lie at 10, 21 and 32: start, one value, check.
    for (size_t at = 10; at + 11 <= modules.size() - 23; at += 11) {
        unsigned pattern = 0;
        for (size_t k = 0; k < 11; ++k) pattern = (pattern << 1) | (modules[at + k] != 0 ? 1u : 0u);
        // Stays -1 for a pattern that is not in the table, so a damaged symbol cannot equal an
        // expected value.
        int value = -1;
        for (int v = 0; v < 106; ++v)
            if (code128_symbol_patterns[v] == pattern) value = v;
        values.push_back(value);
    }
    return values;
}

// The listed values agree with 11 * (length + length / 10) + 55 in whole numbers: for 334 that is
// 11 * 367 + 55 = 4092. Lengths 334 and 335 lie on either side of 4096.
TEST(Code128Estimate, FollowsTheFormula) {
    const struct {
        size_t length;
        size_t estimate;
    } cases[] = {{0, 55}, {1, 66}, {10, 176}, {334, 4092}, {335, 4103}};
    for (const auto& c : cases) {
        EXPECT_EQ(code128_estimate_len(std::string(c.length, 'x').c_str()), c.estimate) << c.length;
    }
}

// One row of the table below. The expected symbols include the check symbol but not the stop,
// which has 13 modules and is not read back.
struct SymbolCase {
    const char* name;
    std::string text;
    bool rawBytes;             // code128_encode_bytes instead of the front end
    size_t maxlength;          // 0: the estimate
    std::vector<int> symbols;  // start .. check; empty: nothing encoded
};

// The check symbols can be worked out by hand. For "AB12" the sum is 103 + 33 + 2 * 34 + 3 * 99 +
// 4 * 12 = 549, and 549 % 103 = 34. The row 01 61 01 61 changes set before three of its bytes, so
// it takes 8 symbols or 88 + 44 = 132 modules, while the estimate for 4 bytes is 99.
const SymbolCase kSymbolCases[] = {
    {"empty text, estimate 55", "", false, 0, {}},
    {"empty bytes with room: START C alone", "", true, 66, {105, 2}},
    {"A fills the estimate exactly", "A", false, 0, {103, 33, 33}},
    {"a needs set B", "a", false, 0, {104, 65, 66}},
    {"5: START A before START B at equal width", "5", false, 0, {103, 21, 21}},
    {"12 in set C", "12", false, 0, {105, 12, 14}},
    {"1 2: the space is dropped", "1 2", false, 0, {105, 12, 14}},
    {"123: set C first at equal width", "123", false, 0, {105, 12, 101, 19, 67}},
    {"AB12 switches to C", "AB12", false, 0, {103, 33, 34, 99, 12, 34}},
    {"FNC1 marker then digits", "[FNC1]0104", false, 0, {105, 102, 1, 4, 15}},
    {"marker with a space is no marker", "[FN C1]", false, 0, {103, 59, 38, 46, 35, 17, 61, 40}},
    {"lower-case marker is no marker", "[fnc1]", false, 0, {104, 59, 70, 78, 67, 17, 61, 20}},
    {"Hello World", "Hello World", false, 0, {104, 40, 69, 76, 76, 79, 55, 79, 82, 76, 68, 95}},
    {"01 61 01 61 needs more than the estimate", "\x01\x61\x01\x61", false, 0, {}},
    {"FNC4 is 101 in set A", "\x01\xF4", false, 0, {103, 65, 101, 61}},
    {"FNC4 is 100 in set B", "a\xF4", false, 0, {104, 65, 100, 60}},
    {"non-ASCII has no value in any set", "\xC3\xA9", false, 100, {}},
    {"maxlength 65", "A", false, 65, {}},
    {"maxlength 65, raw bytes", "", true, 65, {}},
};

TEST(Code128Encode, SymbolSequences) {
    for (const SymbolCase& c : kSymbolCases) {
        SCOPED_TRACE(c.name);
        const size_t maxlength = c.maxlength ? c.maxlength : code128_estimate_len(c.text.c_str());
        const Encoded e = c.rawBytes ? encodeBytes(c.text, maxlength) : encodeGs1(c.text, maxlength);
        if (c.symbols.empty()) {
            EXPECT_EQ(e.n, 0u);
            EXPECT_EQ(e.out, std::string(maxlength, '\x5A')) << "out must stay untouched";
            EXPECT_EQ(e.error, EINVAL) << "no text is out of memory";
            continue;
        }
        // The 44 already covers the check symbol, hence the size less 1: {105, 12, 14} gives 22 +
        // 44 = 66.
        EXPECT_EQ(e.n, 11 * (c.symbols.size() - 1) + 44);
        EXPECT_EQ(symbolsOf(e.modules()), c.symbols);
        EXPECT_EQ(e.out.substr(e.n), std::string(maxlength - e.n, '\x5A')) << "nothing past the result";
    }
}

// Pins the raw modules, which the symbol sequences do not cover. The expected rows are quiet zone,
// START C, 12, check symbol 14, stop and quiet zone: 10 + 3 * 11 + 13 + 10 = 66.
TEST(Code128Encode, ModulesOf12) {
    const Encoded e = encodeGs1("12", code128_estimate_len("12"));
    ASSERT_EQ(e.n, 66u);
    EXPECT_EQ(hex(e.modules()), hex(unhex("00 00 00 00 00 00 00 00 00 00"
                                          "FF FF 00 FF 00 00 FF FF FF 00 00"
                                          "FF 00 FF FF 00 00 FF FF FF 00 00"
                                          "FF 00 00 FF FF 00 00 FF FF FF 00"
                                          "FF FF 00 00 00 FF FF FF 00 FF 00 FF FF"
                                          "00 00 00 00 00 00 00 00 00 00")));
}

// A random text of up to 20 pieces: digits (often in runs), letters of both
// cases, control bytes, FNC markers and FNC2-4 bytes, spaces, now and then a
// byte no set holds.
std::string randomText(std::mt19937& rng) {
    // The standard does not fix how a distribution uses the generator, so one seed can give other
    // texts with another standard library. Tests built on this must not rely on particular texts.
    std::uniform_int_distribution<int> length(0, 20), kind(0, 11), digit('0', '9'), upper('A', 'Z'),
        lower('a', 'z'), control(1, 31), fnc(0xF2, 0xF4), high(0x80, 0xFF);
    std::string text;
    const int pieces = length(rng);
    for (int i = 0; i < pieces; ++i) {
        switch (kind(rng)) {
            case 0:
            case 1:
            case 2:
            case 3:
                text.push_back(static_cast<char>(digit(rng)));
                break;
            case 4:
            case 5:
                text.push_back(static_cast<char>(upper(rng)));
                break;
            case 6:
                text.push_back(static_cast<char>(lower(rng)));
                break;
            case 7:
                text.push_back(static_cast<char>(control(rng)));
                break;
            case 8:
                text += "[FNC1]";
                break;
            case 9:
                text.push_back(static_cast<char>(fnc(rng)));
                break;
            case 10:
                text.push_back(' ');
                break;
            default:
                text.push_back(rng() % 8 ? '_' : static_cast<char>(high(rng)));
                break;
        }
    }
    return text;
}

TEST(Code128Encode, MatchesTheLiteralSearchOnRandomTexts) {
    std::mt19937 rng(20240117);
    size_t encoded = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = randomText(rng);
        const size_t estimate = code128_estimate_len(text.c_str());
        // The estimate as EscPos passes it, a roomy buffer, and a tight one.
        const size_t limits[] = {estimate, 4096, 66 + rng() % (estimate > 66 ? estimate - 65 : 1)};
        for (size_t maxlength : limits) {
            SCOPED_TRACE(hex(text) + " maxlength " + std::to_string(maxlength));
            const std::string expected =
                code128_literal::encodeBytes(code128_literal::frontEnd(text), maxlength);
            const Encoded e = encodeGs1(text, maxlength);
            // Both sides are empty when nothing is encoded, so this also compares which texts and
            // limits are refused.
            ASSERT_EQ(hex(e.modules()), hex(expected));
            ASSERT_LE(e.n, maxlength);
            if (e.n) {
                ++encoded;
                ASSERT_EQ(e.modules().substr(0, 10), std::string(10, '\0'));
                ASSERT_EQ(e.modules().substr(e.n - 10), std::string(10, '\0'));
            }
        }
    }
    // Two empty results compare equal, so without this count the loop could pass while hardly
    // anything was encoded. There are 9000 runs in all.
    EXPECT_GT(encoded, 4000u) << "the texts should mostly encode";
}

TEST(Code128Encode, LongTextsGetTheSmallestWidth) {
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        std::string text;
        while (text.size() < 21 + static_cast<size_t>(i)) text += randomText(rng);
        const std::string bytes = code128_literal::frontEnd(text);
        SCOPED_TRACE(hex(text));
        const Encoded e = encodeBytes(bytes, 65558);
        const unsigned width = code128_literal::minimalWidth(bytes.substr(0, std::strlen(bytes.c_str())));
        // minimalWidth leaves out the 44 fixed modules. Its 0 means no encoding and must stay 0
        // rather than become 44.
        EXPECT_EQ(e.n, width ? width + 44 : 0);
    }
}

// Digit pairs alternating with letters that sets A and B both hold: every
// pair doubles the candidate encodings of nearly equal width.
std::string worstCase(size_t length) {
    std::string text;
    for (size_t i = 0; text.size() < length; ++i) {
        // The number has two digits for any i, from 10 to 99, so the text runs 10A11B12C and so
        // on. The pieces are 3 characters long, which is why the text is cut to length afterwards.
        text += std::to_string(10 + i % 90);
        text.push_back(static_cast<char>('A' + i % 26));
    }
    text.resize(length);
    return text;
}

// The search keeps at most one node per input position and code set, so its
// work grows with the text, not with the number of equally wide encodings.
TEST(Code128Encode, WorstCaseTextSearchStaysLinear) {
    for (size_t length : {37, 370, 3700}) {
        SCOPED_TRACE(length);
        const std::string text = worstCase(length);
        const Encoded e = encodeGs1(text, 65558);
        ASSERT_EQ(e.n, code128_literal::minimalWidth(text) + 44);
        // Positions run from 0 to length, which makes length + 1 of them, with three sets at each.
        ASSERT_LE(code128_search_nodes, 3 * (length + 1));
    }
    const std::string text = worstCase(370);
    // Set B throughout is cheapest: 371 symbols, 4125 modules, past 4096.
    EXPECT_EQ(encodeGs1(text, 4096).n, 0u);
    // The bound must hold for the refused call too, where the search ends without a result.
    EXPECT_LE(code128_search_nodes, 3 * (text.size() + 1));
    EXPECT_EQ(encodeGs1(text, 65558).n, 11u * 371 + 44);
}

TEST(Code128Encode, LongTextFitsBeyondTheEstimateLimit) {
    // 400 digits: the estimate passes 4096, set C needs only 201 symbols.
    std::string digits;
    for (int i = 0; i < 400; ++i) digits.push_back(static_cast<char>('0' + i % 10));
    EXPECT_GT(code128_estimate_len(digits.c_str()), 4096u);
    const Encoded e = encodeGs1(digits, 4096);
    EXPECT_EQ(e.n, 11u * 201 + 44);
    const std::vector<int> symbols = symbolsOf(e.modules());
    // 200 digit pairs and the start make 201 symbols; the check symbol read back with them is the
    // 202nd.
    ASSERT_EQ(symbols.size(), 202u);
    EXPECT_EQ(symbols[0], 105);
    EXPECT_EQ(symbols[1], 1);   // "01"
    EXPECT_EQ(symbols[5], 89);  // "89"
}

}  // namespace
