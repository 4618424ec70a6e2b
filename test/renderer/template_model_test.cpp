/*
 * Checks how template JSON becomes the C++ model: ElementStyle reads the style fields, Element
 * adds key and rule, and Elements holds a list of them. Widths get a large share of the cases,
 * because they arrive as texts with an optional percent sign and parseWidthText has to read them
 * by the C99 rules. Members of the wrong type fall back to an empty text or zero.
 */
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
    // A percent sign after the number divides by 100, so 12.5%% gives 0.125; other trailing text
    // is ignored, so 1/3 gives 1.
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
        // StringRef makes the member point at the text without a copy; the literals outlive the
        // document.
        doc.AddMember("width", rapidjson::StringRef(c.text), doc.GetAllocator());
        EXPECT_DOUBLE_EQ(ElementStyle(doc).width, c.width) << c.text;
    }
    EXPECT_EQ(styleOf(R"({"width":"100%"})").width, 1.0);  // exactly, for the full-line test
}

// What C99 atof makes of texts that C libraries read differently: hex
// floats, infinities and NaNs, in either case, with their longest prefix.
TEST(ElementStyleTest, WidthTextsInEveryFormOfC99) {
    const double inf = std::numeric_limits<double>::infinity();
    // Hex digits are scaled by a power of two: 0x0.8p1 is 0.5 times 2, and 0x10% is 16 / 100. An
    // exponent without digits is dropped, as in 0.5e+ or 0x1p. Numbers beyond the double range
    // give infinity or 0, and a no-break space is not skipped as white space is.
    const struct {
        const char* text;
        double width;
    } cases[] = {
        {"0x10", 16.0},
        {"0x1p-1", 0.5},
        {"0X.8", 0.5},
        {"0x10%", 0.16},
        {"0x0.8p1", 1.0},
        {"0x1P+1", 2.0},
        {"0x1p", 1.0},
        {"0x", 0.0},
        {"0xg", 0.0},
        {"0x.p1", 0.0},
        {"-0x.4", -0.25},
        {"0x1p-1074", 4.9406564584124654e-324},
        {"0x1p1024", inf},
        {"inf", inf},
        {"INF", inf},
        {"Infinity", inf},
        {"+inf", inf},
        {"iNf", inf},
        {"inf%", inf},
        {"-inf", -inf},
        {"infinit", inf},
        {"in", 0.0},
        {"1e400", inf},
        {"1e-400", 0.0},
        {"5e-1", 0.5},
        {"50e0%", 0.5},
        {"0.5e", 0.5},
        {"0.5e+", 0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {".", 0.0},
        {"-", 0.0},
        {"+-1", 0.0},
        {"\v\f\r\n\t 0.5", 0.5},
        {"\xc2\xa0"
         "0.5",
         0.0},
        {"0,5", 0.0},
        {"1_000", 1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(parseWidthText(c.text), c.width) << c.text;

    // NaN is unequal to itself, so these texts cannot stand in the table above.
    for (const char* text : {"nan", "NAN", "-nan", "nan(123)", "nanq", "nan%", "nan(", "nan()", "nan(a_1)"}) {
        EXPECT_TRUE(std::isnan(parseWidthText(text))) << text;
    }
    // Compared with ==, -0.0 equals 0.0, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(parseWidthText("-nan")));
    EXPECT_TRUE(std::signbit(parseWidthText("-0")));
}

TEST(ElementStyleTest, WidthOfOtherJsonTypesAndRepeatedNames) {
    EXPECT_EQ(styleOf(R"({"width":0.5})").width, 0.0);
    EXPECT_EQ(styleOf(R"({"width":"40%","width":"60%"})").width, 0.4);
    EXPECT_EQ(styleOf(R"({"width":0.5,"width":"60%"})").width, 0.0);  // the first one counts, of any type
    // The first key is a number, so the text of the second one is not used.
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
    // Fractions are cut off and values past the int range are held at its ends, since a plain cast
    // of such a double would be undefined.
    ElementStyle s = styleOf(R"({"top":1.9,"left":1e300})");
    EXPECT_EQ(s.top, 1);
    EXPECT_EQ(s.left, 2147483647);
    // The smallest int is written as a difference because 2147483648 by itself does not fit an
    // int.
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

    // A style that is no object, or an element that is none, leaves the defaults in place.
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
    // The 1 is not an object but still yields an element with empty fields, so list positions
    // match the JSON array.
    Elements els(doc);
    ASSERT_EQ(els.list.size(), 2u);
    EXPECT_EQ(els.list[0].key, "");
    EXPECT_EQ(els.list[1].key, "k");
}

TEST(ElementsTest, ModelOutlivesTheDocument) {
    // The temporary document is gone after this statement, so the model must hold its own texts.
    Elements els(json(R"([{"key":"a long key that is not a short string","rule":"r"}])"));
    Element copy = els.list.at(0);
    els.list.clear();
    EXPECT_EQ(copy.key, "a long key that is not a short string");
    EXPECT_EQ(copy.rule, "r");
}

}  // namespace
