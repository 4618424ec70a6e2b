#include "template_model.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "renderer/json.h"

using testing_support::json;

namespace {

ElementStyle styleOf(const std::string& text) {
    JsonTree doc = json(text);
    return ElementStyle(doc);
}

TEST(ElementStyleTest, WidthTexts) {
    const struct {
        const char* text;
        double width;
    } cases[] = {
        {"50%", 0.5},  {"100%", 1.0},     {"0.25", 0.25}, {"1", 1.0},   {"150%", 1.5}, {"-20%", -0.2},
        {" 30%", 0.3}, {"12.5%%", 0.125}, {"%", 0.0},     {"abc", 0.0}, {"1/3", 1.0},  {"", 0.0},
    };
    for (const auto& c : cases) {
        JsonTree doc;
        doc.SetObject();
        doc.AddMember("width", rapidjson::StringRef(c.text), doc.GetAllocator());
        EXPECT_DOUBLE_EQ(ElementStyle(doc).width, c.width) << c.text;
    }
    EXPECT_EQ(styleOf(R"({"width":"100%"})").width, 1.0);  // exactly, for the full-line test
}

// What C99 atof makes of texts that C libraries read differently: hex
// floats, infinities and NaNs, in either case, with their longest prefix.
TEST(ElementStyleTest, WidthTextsInEveryFormOfC99) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* text;
        double width;
    } cases[] = {
        {"0x10", 16.0},     {"0x1p-1", 0.5},    {"0X.8", 0.5},     {"0x10%", 0.16},   {"0x0.8p1", 1.0},
        {"0x1P+1", 2.0},    {"0x1p", 1.0},      {"0x", 0.0},       {"0xg", 0.0},      {"0x.p1", 0.0},
        {"-0x.4", -0.25},   {"0x1p-1074", 4.9406564584124654e-324}, {"0x1p1024", inf}, {"inf", inf},
        {"INF", inf},       {"Infinity", inf},  {"+inf", inf},     {"iNf", inf},      {"inf%", inf},
        {"-inf", -inf},     {"infinit", inf},   {"in", 0.0},       {"1e400", inf},    {"1e-400", 0.0},
        {"5e-1", 0.5},      {"50e0%", 0.5},     {"0.5e", 0.5},     {"0.5e+", 0.5},    {".5", 0.5},
        {"5.", 5.0},        {".", 0.0},         {"-", 0.0},        {"+-1", 0.0},      {"\v\f\r\n\t 0.5", 0.5},
        {"\xc2\xa0" "0.5", 0.0},                {"0,5", 0.0},      {"1_000", 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWidthText(c.text), c.width) << c.text;

    for (const char* text : {"nan", "NAN", "-nan", "nan(123)", "nanq", "nan%", "nan(", "nan()", "nan(a_1)"}) {
        EXPECT_TRUE(std::isnan(parseWidthText(text))) << text;
    }
    EXPECT_TRUE(std::signbit(parseWidthText("-nan")));
    EXPECT_TRUE(std::signbit(parseWidthText("-0")));

    // Characters read, the rest being ignored.
    const struct {
        const char* text;
        size_t used;
    } prefixes[] = {
        {"nan(12", 3}, {"nan(1)x", 6}, {"nan(a-b)", 3}, {"infinityx", 8}, {"0x1p+", 3},
        {"1e1e1", 3},  {"  -0x.8p1z", 9}, {"e5", 0},   {"0x", 1},        {"-.", 0},
    };
    for (const auto& c : prefixes) {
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
    void check(const std::string& text) {
        char* stop = nullptr;
        const double want = std::strtod(text.c_str(), &stop);
        size_t used = 0;
        const double got = atofPrefix(text.data(), text.size(), &used);
        ++checked;
        const bool same = std::isnan(want) ? std::isnan(got) && std::signbit(got) == std::signbit(want)
                                           : std::memcmp(&got, &want, sizeof got) == 0;
        if (same && used == static_cast<size_t>(stop - text.c_str())) return;
        if (++failures <= 20) {
            ADD_FAILURE() << "text \"" << text.substr(0, 120) << "\" (" << text.size() << " chars): " << got
                          << " reading " << used << " vs strtod " << want << " reading " << stop - text.c_str();
        }
    }
    int checked = 0, failures = 0;
};

TEST(ElementStyleTest, WidthTextsReadAsGlibcStrtodReadsThem) {
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    AgainstStrtod against;
    std::mt19937_64 rng(20240615);
    auto below = [&rng](uint64_t n) { return rng() % n; };
    auto digits = [&](size_t n, const char* set = "0123456789") {
        std::string s;
        const size_t size = std::strlen(set);
        for (size_t i = 0; i < n; ++i) s += set[below(size)];
        return s;
    };

    for (const char* text : {"33.3", "0.1", "0.7", "66.66666", "007", "999999999999999", "1234567890123456",
                             "9007199254740993", "0.30000000000000004", "1.7976931348623157e308",
                             "1.7976931348623158e308", "1.7976931348623159e308", "2.2250738585072011e-308",
                             "2.2250738585072012e-308", "4.9406564584124654e-324", "2.4703282292062327e-324",
                             "2.4703282292062328e-324", "1e23", "8.589973e9", "1.2.3", "+5", "0e99999999999999999",
                             "1e-99999999999999999999", "0x1p-1075", "0x1.8p-1075", "0x1.fffffffffffff8p-1",
                             "0x1.00000000000008p0", "0x1.000000000000080000000001p0", "0x.00000000000000001p64"}) {
        against.check(text);
    }

    // Plain decimals as widths are written, and longer ones, with exponents
    // over the whole range of doubles and beyond.
    for (int i = 0; i < 40000; ++i) {
        std::string s = digits(below(4)) + (below(4) ? "." : "") + digits(below(i % 7 == 0 ? 60 : 20));
        if (below(3) == 0) s += std::string(below(2) ? "e" : "E") + "+-"[below(2)] + std::to_string(below(340));
        against.check(s);
    }
    // Doubles written with 17 digits, and the halfway points between
    // neighbours written exactly (long double holds them), then nudged.
    for (int i = 0; i < 4000; ++i) {
        uint64_t bits = rng() & 0x7fefffffffffffffu;
        if (i % 10 == 0) bits &= 0x000fffffffffffffu;  // subnormal
        double d;
        std::memcpy(&d, &bits, sizeof d);
        char buf[1200];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        against.check(buf);
        const long double mid = (static_cast<long double>(d) + std::nextafter(d, 2.0 * d + 1.0)) / 2;
        std::snprintf(buf, sizeof buf, "%.780Le", mid);
        std::string exact = buf;
        against.check(exact);
        const size_t e = exact.find('e');
        std::string mantissa = exact.substr(0, e);
        while (mantissa.back() == '0') mantissa.pop_back();
        const std::string power = exact.substr(e);
        against.check(mantissa + power);
        against.check(mantissa + "000000000000000000001" + power);
        std::string less = mantissa;
        size_t k = less.size() - 1;
        while (less[k] == '0' || less[k] == '.') less[k--] = '9';
        less[k] = static_cast<char>(less[k] - 1);
        against.check(less + "99999" + power);
    }
    // Long runs of digits.
    for (const std::string& s : {std::string(400, '1'), "0." + std::string(1000, '0') + "5", "0.5" + std::string(1000, '0') + "1",
                                 std::string(320, '9'), "1" + std::string(308, '0'), "0." + std::string(400, '3')}) {
        against.check(s);
    }
    // Hex floats.
    for (int i = 0; i < 20000; ++i) {
        std::string s = std::string(below(2) ? "0x" : "0X") + digits(below(3), "0") + digits(below(i % 5 == 0 ? 30 : 6), "0123456789abcdefABCDEF");
        if (below(3)) s += "." + digits(below(i % 7 == 0 ? 30 : 8), "0123456789abcdef");
        if (below(2)) s += std::string(below(2) ? "p" : "P") + (below(3) ? "" : "+-"[below(2)] + std::string()) + std::to_string(below(1200));
        against.check(s);
    }
    // Blanks, signs, words and what follows them.
    const std::vector<std::string> starts = {"", " ", "\t\n\v\f\r", "+", "-", "--", "+-", " -", "\xa0", "x"};
    const std::vector<std::string> bodies = {"inf", "INFINITY", "infinit", "Infinity9", "nan", "NaN(", "nan()", "nan(a_Z9)", "nan(-)",
                                             "nan(a b)", "0x", "0x.", "0xp1", "0x1p", "0x1p+", "0x1pp", ".", ".e1", "1e", "1e+",
                                             "1e-x", "1.e2", "0.", "00", "5", "0.25", "12.5", "1/3", "in", "na", "0x1.8", ""};
    const std::vector<std::string> ends = {"", "%", "x", " 1", "e", "e5", ".5", "p3", "(1)", "\xc2\xa0", "n"};
    for (const std::string& a : starts) {
        for (const std::string& b : bodies) {
            for (const std::string& c : ends) against.check(a + b + c);
        }
    }
    EXPECT_EQ(against.failures, 0) << "of " << against.checked;
}

TEST(ElementStyleTest, WidthOfOtherJsonTypesAndRepeatedNames) {
    EXPECT_EQ(styleOf(R"({"width":0.5})").width, 0.0);
    EXPECT_EQ(styleOf(R"({"width":"40%","width":"60%"})").width, 0.4);
    EXPECT_EQ(styleOf(R"({"width":0.5,"width":"60%"})").width, 0.0);  // the first one counts, of any type
    EXPECT_EQ(Element(json(R"({"key":1,"key":"k","rule":"a","rule":"b"})")).key, "");
    EXPECT_EQ(Element(json(R"({"key":1,"key":"k","rule":"a","rule":"b"})")).rule, "a");
}

TEST(ElementStyleTest, FontSizeFlags) {
    const struct {
        const char* size;
        bool largeW, largeH;
    } cases[] = {
        {"large", false, false},
        {"large-w", true, false},
        {"large-h", false, true},
        {"LARGE-W", false, false},
    };
    for (const auto& c : cases) {
        ElementStyle s = styleOf(std::string(R"({"fontSize":")") + c.size + "\"}");
        EXPECT_EQ(s.fontSize, c.size);
        EXPECT_EQ(s.largeW, c.largeW) << c.size;
        EXPECT_EQ(s.largeH, c.largeH) << c.size;
    }
}

TEST(ElementStyleTest, AllFieldsAndTheirDefaults) {
    ElementStyle s = styleOf(
        R"({"fontSize":"large","textAlign":"center","fontWeight":"bold","width":"50%","top":5,"left":-3,"x":1})");
    EXPECT_EQ(s.fontSize, "large");
    EXPECT_EQ(s.textAlign, "center");
    EXPECT_EQ(s.fontWeight, "bold");
    EXPECT_EQ(s.width, 0.5);
    EXPECT_EQ(s.top, 5);
    EXPECT_EQ(s.left, -3);

    ElementStyle d = styleOf(R"({"fontSize":1,"textAlign":null,"fontWeight":[],"top":"5","left":true})");
    EXPECT_EQ(d.fontSize, "");
    EXPECT_EQ(d.textAlign, "");
    EXPECT_EQ(d.fontWeight, "");
    EXPECT_EQ(d.top, 0);
    EXPECT_EQ(d.left, 0);
    EXPECT_FALSE(d.largeW || d.largeH);
}

TEST(ElementStyleTest, TopAndLeftOutsideIntAreHarmless) {
    ElementStyle s = styleOf(R"({"top":1.9,"left":1e300})");
    EXPECT_EQ(s.top, 1);
    EXPECT_EQ(s.left, 2147483647);
    EXPECT_EQ(styleOf(R"({"top":-1e300,"left":4294967296})").top, -2147483647 - 1);
}

TEST(ElementStyleTest, TextsEndAtTheirFirstNul) {
    EXPECT_EQ(styleOf(R"({"textAlign":"center\u0000right"})").textAlign, "center");
}

TEST(ElementTest, KeysOfTheElement) {
    JsonTree doc = json(R"({"key":"name","rule":"{{a}}","style":{"width":"50%"}})");
    Element e(doc);
    EXPECT_EQ(e.key, "name");
    EXPECT_EQ(e.rule, "{{a}}");
    EXPECT_EQ(e.style.width, 0.5);

    for (const char* text : {R"({"key":5,"style":"bold","rule":null})", R"({"style":[{"width":"50%"}]})",
                             R"({"style":{}})", "3", "null"}) {
        JsonTree d = json(text);
        Element el(d);
        EXPECT_EQ(el.key, "") << text;
        EXPECT_EQ(el.rule, "") << text;
        EXPECT_EQ(el.style.width, 0.0) << text;
        EXPECT_EQ(el.style.fontSize, "") << text;
    }
}

TEST(ElementsTest, ListsFromAnyValue) {
    for (const char* text : {"[]", "{}", "null", "\"x\"", "1", "true"}) {
        JsonTree doc = json(text);
        EXPECT_TRUE(Elements(doc).list.empty()) << text;
    }
    JsonTree doc = json(R"([1, {"key":"k"}])");
    Elements els(doc);
    ASSERT_EQ(els.list.size(), 2u);
    EXPECT_EQ(els.list[0].key, "");
    EXPECT_EQ(els.list[1].key, "k");
}

TEST(ElementsTest, ModelOutlivesTheDocument) {
    Elements els(json(R"([{"key":"a long key that is not a short string","rule":"r"}])"));
    Element copy = els.list.at(0);
    els.list.clear();
    EXPECT_EQ(copy.key, "a long key that is not a short string");
    EXPECT_EQ(copy.rule, "r");
}

}  // namespace
