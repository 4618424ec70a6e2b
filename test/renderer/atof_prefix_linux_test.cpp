// The C99 reading of numbers, against glibc's strtod.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "atof_prefix.h"

namespace {

// The count runs from the start of the text, so skipped blanks and the sign are in it: "
// -0x.8p1z" gives 9, all but the z. A part that isn't completed is given back: "0x1p+" stops after
// 3 because no exponent digits follow, "0x" keeps just its zero, and "nan(12" without its closing
// bracket counts as "nan".
TEST(AtofPrefixTest, CharactersRead) {
    // The rest of the text is ignored.
    const struct {
        const char* text;
        size_t used;
    } prefixes[] = {
        {"nan(12", 3}, {"nan(1)x", 6},    {"nan(a-b)", 3}, {"infinityx", 8}, {"0x1p+", 3},
        {"1e1e1", 3},  {"  -0x.8p1z", 9}, {"e5", 0},       {"0x", 1},        {"-.", 0},
    };
    for (const auto& c : prefixes) {
        // No row expects 99, so a call that leaves the count unset fails.
        size_t used = 99;
        atofPrefix(c.text, std::strlen(c.text), &used);
        EXPECT_EQ(used, c.used) << c.text;
    }
}

// Texts of every kind, read by atofPrefix and by glibc's strtod in the C
// locale: the same double to the bit (NaNs: both NaN, same sign) and the same
// number of characters read.
class AgainstStrtod {
public:
    // Both readers get the same characters, strtod up to the terminating NUL and atofPrefix by
    // length. Where nothing can be read, strtod leaves stop at the start, so the expected count is
    // 0.
    void check(const std::string& text) {
        char* stop = nullptr;
        const double want = std::strtod(text.c_str(), &stop);
        size_t used = 0;
        const double got = atofPrefix(text.data(), text.size(), &used);
        ++checked;
        // Comparing the bytes tells -0.0 from 0.0, which == would call equal. NaNs are compared by
        // sign alone, so their payload bits may differ.
        const bool same = std::isnan(want) ? std::isnan(got) && std::signbit(got) == std::signbit(want)
                                           : std::memcmp(&got, &want, sizeof got) == 0;
        if (same && used == static_cast<size_t>(stop - text.c_str())) return;
        // Failures past the twentieth are still counted for the total at the end, but no longer
        // printed.
        if (++failures <= 20) {
            ADD_FAILURE() << "text \"" << text.substr(0, 120) << "\" (" << text.size() << " chars): " << got
                          << " reading " << used << " vs strtod " << want << " reading "
                          << stop - text.c_str();
        }
    }
    int checked = 0, failures = 0;
};

TEST(AtofPrefixTest, ReadsAsGlibcStrtodReads) {
    // strtod takes its decimal point from LC_NUMERIC; under a locale with a comma it would stop
    // "33.3" after 33.
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    AgainstStrtod against;
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937_64 rng(20240615);
    auto below = [&rng](uint64_t n) { return rng() % n; };
    auto digits = [&](size_t n, const char* set = "0123456789") {
        std::string s;
        const size_t size = std::strlen(set);
        for (size_t i = 0; i < n; ++i) s += set[below(size)];
        return s;
    };

    // Mostly rounding and range limits. 9007199254740993 is 2^53 + 1, halfway between two doubles,
    // and goes to the even one, ...992. 0x1p-1075 is half the smallest subnormal and goes to zero,
    // while 0x1.8p-1075 goes up to that subnormal.
    for (const char* text : {"33.3",
                             "0.1",
                             "0.7",
                             "66.66666",
                             "007",
                             "999999999999999",
                             "1234567890123456",
                             "9007199254740993",
                             "0.30000000000000004",
                             "1.7976931348623157e308",
                             "1.7976931348623158e308",
                             "1.7976931348623159e308",
                             "2.2250738585072011e-308",
                             "2.2250738585072012e-308",
                             "4.9406564584124654e-324",
                             "2.4703282292062327e-324",
                             "2.4703282292062328e-324",
                             "1e23",
                             "8.589973e9",
                             "1.2.3",
                             "+5",
                             "0e99999999999999999",
                             "1e-99999999999999999999",
                             "0x1p-1075",
                             "0x1.8p-1075",
                             "0x1.fffffffffffff8p-1",
                             "0x1.00000000000008p0",
                             "0x1.000000000000080000000001p0",
                             "0x.00000000000000001p64"}) {
        against.check(text);
    }

    // Plain decimals as widths are written, and longer ones, with exponents
    // over the whole range of doubles and beyond.
    for (int i = 0; i < 40000; ++i) {
        // Either run of digits may be empty, so "" and "." come up too, where nothing is read.
        std::string s = digits(below(4)) + (below(4) ? "." : "") + digits(below(i % 7 == 0 ? 60 : 20));
        if (below(3) == 0)
            s += std::string(below(2) ? "e" : "E") + "+-"[below(2)] + std::to_string(below(340));
        against.check(s);
    }
    // Doubles written with 17 digits, and the halfway points between
    // neighbours written exactly (long double holds them), then nudged.
    for (int i = 0; i < 4000; ++i) {
        // The mask clears the sign and the lowest exponent bit, so the exponent is never all ones:
        // d is finite and not negative.
        uint64_t bits = rng() & 0x7fefffffffffffffu;
        if (i % 10 == 0) bits &= 0x000fffffffffffffu;  // subnormal
        double d;
        std::memcpy(&d, &bits, sizeof d);
        char buf[1200];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        against.check(buf);
        // 2d + 1 lies above d, so nextafter steps to the next larger double.
        const long double mid = (static_cast<long double>(d) + std::nextafter(d, 2.0 * d + 1.0)) / 2;
        // A point halfway between doubles has at most 768 significant digits, so the 781 printed
        // here are exact.
        std::snprintf(buf, sizeof buf, "%.780Le", mid);
        std::string exact = buf;
        against.check(exact);
        const size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        const std::string power = exact.substr(e);
        against.check(mantissa + power);
        // A 1 far behind the tie must still tip the result to the upper neighbour.
        against.check(mantissa + "000000000000000000001" + power);
        std::string less = mantissa;
        size_t k = less.size() - 1;
        while (less[k] == '0' || less[k] == '.') less[k--] = '9';
        // One off the last digit, then nines: 1.25 becomes 1.2499999, just under the tie, which
        // must go to the lower neighbour.
        less[k] = static_cast<char>(less[k] - 1);
        against.check(less + "99999" + power);
    }
    // Long runs of digits.
    for (const std::string& s :
         {std::string(400, '1'), "0." + std::string(1000, '0') + "5", "0.5" + std::string(1000, '0') + "1",
          std::string(320, '9'), "1" + std::string(308, '0'), "0." + std::string(400, '3')}) {
        // Values beyond the range become infinity or zero, yet the whole text must count as read.
        against.check(s);
    }
    // Hex floats.
    for (int i = 0; i < 20000; ++i) {
        // With no digits at all this is a bare "0x"; with up to 29 there are more bits than a
        // double's 53, so rounding is needed.
        std::string s = std::string(below(2) ? "0x" : "0X") + digits(below(3), "0") +
                        digits(below(i % 5 == 0 ? 30 : 6), "0123456789abcdefABCDEF");
        if (below(3)) s += "." + digits(below(i % 7 == 0 ? 30 : 8), "0123456789abcdef");
        // Exponents reach 1199 either way, past both ends of the double range.
        if (below(2))
            s += std::string(below(2) ? "p" : "P") + (below(3) ? "" : "+-"[below(2)] + std::string()) +
                 std::to_string(below(1200));
        against.check(s);
    }
    // Blanks, signs, words and what follows them.
    const std::vector<std::string> starts = {"", " ", "\t\n\v\f\r", "+", "-", "--", "+-", " -", "\xa0", "x"};
    const std::vector<std::string> bodies = {
        "inf",    "INFINITY", "infinit", "Infinity9", "nan",  "NaN(", "nan()", "nan(a_Z9)",
        "nan(-)", "nan(a b)", "0x",      "0x.",       "0xp1", "0x1p", "0x1p+", "0x1pp",
        ".",      ".e1",      "1e",      "1e+",       "1e-x", "1.e2", "0.",    "00",
        "5",      "0.25",     "12.5",    "1/3",       "in",   "na",   "0x1.8", ""};
    const std::vector<std::string> ends = {"", "%", "x", " 1", "e", "e5", ".5", "p3", "(1)", "\xc2\xa0", "n"};
    // Joining makes new numbers as well as trailing junk: "nan" with "(1)" is read whole, and
    // "0x1.8" with "p3" is 12.
    for (const std::string& a : starts) {
        for (const std::string& b : bodies) {
            for (const std::string& c : ends) against.check(a + b + c);
        }
    }
    EXPECT_EQ(against.failures, 0) << "of " << against.checked;
}

}  // namespace
