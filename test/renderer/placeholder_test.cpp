/*
 * Checks how {{name}} placeholders in template rules are found and filled from JSON.
 * getRuleStrAndElements turns a rule into a text with %s in place of each placeholder, plus the
 * names in order; parseRuleStr puts an object's string members in their place; parseRuleText first
 * chooses which object supplies the values, from the group key and the element's key. The cases
 * run from tables, and the failing rule is printed with a mismatch.
 */
#include "placeholder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "renderer/json.h"

using testing::ElementsAre;
using testing_support::json;

namespace {

Element element(const std::string& key, const std::string& rule = "") {
    Element e;
    e.key = key;
    e.rule = rule;
    return e;
}

TEST(PlaceholderTest, FormatTextAndNames) {
    // A name is made of ASCII letters alone, so an underscore, digit, space or dash leaves the
    // braces as text. Of three opening braces the inner two count: {{{name}}} gives {%s}. A %s
    // already in the rule is kept unescaped, so the names list, not the format, tells how many
    // placeholders there are.
    const struct {
        const char* rule;
        const char* format;
        std::vector<std::string> names;
    } cases[] = {
        {"No. {{orderNo}} at {{time}}", "No. %s at %s", {"orderNo", "time"}},
        {"{{a}}{{a}}", "%s%s", {"a", "a"}},
        {"{{{name}}}", "{%s}", {"name"}},
        {"{{order_no}} {{a1}} {{a b}} {{}} {{-x}}", "{{order_no}} {{a1}} {{a b}} {{}} {{-x}}", {}},
        {"{{ABCxyz}}", "%s", {"ABCxyz"}},
        {"plain text %s", "plain text %s", {}},
        {"{{a}", "{{a}", {}},
        {"{{a}}}}", "%s}}", {"a"}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        auto [format, names] = getRuleStrAndElements(c.rule);
        EXPECT_EQ(format, c.format) << c.rule;
        EXPECT_EQ(names, c.names) << c.rule;
    }
}

TEST(PlaceholderTest, ParseRuleStrFillsFromTheObject) {
    JsonTree obj =
        json(R"({"a":"A","b":"B","total":"9.50","n":5,"order_no":"X","pct":"%d","nul":"x\u0000y"})");
    const struct {
        const char* rule;
        const char* result;
    } cases[] = {
        {"[{{a}}-{{b}}]", "[A-B]"},
        {"{{a}}{{a}}", "AA"},
        {"{{missing}} stays", "{{missing}} stays"},
        {"{{Total}}", "{{Total}}"},
        {"{{total}}", "9.50"},
        {"{{order_no}}", "{{order_no}}"},
        {"{{{a}}}", "{A}"},
        {"%s {{a}} %s {{b}}", "%s A %s B"},
        {"{{pct}}{{a}}", "%dA"},
        {"{{nul}}!", "x!"},
        {"no placeholders", "no placeholders"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseRuleStr(c.rule, obj), c.result) << c.rule;
}

TEST(PlaceholderTest, ParseRuleStrThrowsMinusOneForAMemberThatIsNoString) {
    // A missing member keeps its placeholder, but one that exists with another type throws, even
    // when an earlier placeholder such as {{a}} was fine.
    JsonTree obj = json(R"({"a":"A","n":5,"t":true,"z":null,"arr":[],"o":{}})");
    for (const char* rule : {"{{a}} {{n}}", "{{t}}", "{{z}}", "{{arr}}", "{{o}}"}) {
        try {
            parseRuleStr(rule, obj);
            // Reached only when nothing was thrown; ADD_FAILURE is not fatal, so the remaining
            // rules are still tried.
            ADD_FAILURE() << rule << " did not throw";
        } catch (int e) {
            EXPECT_EQ(e, -1) << rule;
        }
    }
}

TEST(PlaceholderTest, ParseRuleStrOnANonObjectKeepsTheRule) {
    for (const char* text : {"[]", "\"s\"", "null", "3"}) {
        EXPECT_EQ(parseRuleStr("x {{a}} y", json(text)), "x {{a}} y") << text;
    }
}

TEST(PlaceholderTest, CheckStringValue) {
    EXPECT_EQ(checkStringValue(json(R"("abc")")), "abc");
    EXPECT_EQ(checkStringValue(json("1")), "");
    EXPECT_EQ(checkStringValue(json("{}")), "");
}

TEST(PlaceholderTest, ParseRuleTextCases) {
    JsonTree data = json(R"({
        "name":"Top", "num":7, "a":"topA",
        "shop":{"name":"Shop", "a":"shopA", "addr":{"a":"addrA"}, "num":1},
        "str":"just a string", "arr":[1], "":"empty name"
    })");
    // The key is looked up in the group's object, or in the top object when there is no such
    // group. If it names an object, that object supplies the values: group nothing with key shop
    // gives shopA. If it names nothing, the object searched supplies them. A number behind a
    // placeholder empties the whole result, as in {{a}} {{num}}.
    const struct {
        const char* rule;
        const char* group;
        const char* key;
        const char* result;
    } cases[] = {
        // 1: no rule, no group key
        {"", "", "name", "Top"},
        {"", "", "num", ""},
        {"", "", "nothing", ""},
        {"", "", "", "empty name"},
        // 2: no rule, group key
        {"", "shop", "name", "Shop"},
        {"", "shop", "num", ""},
        {"", "nothing", "name", ""},
        {"", "str", "name", ""},
        // 3: rule, no group key
        {"{{a}}", "", "none", "topA"},
        {"{{a}}", "", "", "{{a}}"},  // the empty key names the string member ""
        {"{{a}}", "", "shop", "shopA"},
        {"{{a}}", "", "str", "{{a}}"},
        {"[{{a}}]", "", "nothing", "[topA]"},
        {"{{num}}", "", "none", ""},
        {"{{a}} {{num}}", "", "none", ""},
        {"plain", "", "nothing", "plain"},
        // 4: rule and group key
        {"{{a}}", "shop", "", "shopA"},
        {"{{a}}", "shop", "addr", "addrA"},
        {"{{a}}", "shop", "nothing", "shopA"},
        {"{{a}}", "nothing", "none", "topA"},
        {"{{a}}", "nothing", "shop", "shopA"},
        {"{{a}}", "str", "", "{{a}}"},
        {"{{a}}", "arr", "", "{{a}}"},
        {"{{name}} {{num}}", "shop", "", ""},
        {" ", "shop", "", " "},
    };
    for (const auto& c : cases) {
        Element el = element(c.key, c.rule);
        EXPECT_EQ(parseRuleText(c.rule, c.group, el, data), c.result)
            << "rule '" << c.rule << "' group '" << c.group << "' key '" << c.key << "'";
    }
}

TEST(PlaceholderTest, LongRulesAreScannedWithoutRecursion) {
    JsonTree data = json(R"({"a":"A"})");
    const std::string letters(1000000, 'x');
    const std::string open = "{{" + letters;  // never closed
    EXPECT_EQ(getRuleStrAndElements(open).first, open);
    EXPECT_EQ(parseRuleStr(open, data), open);

    const std::string closed = "{{" + letters + "}}";  // a name of a million letters
    auto [format, names] = getRuleStrAndElements(closed);
    EXPECT_EQ(format, "%s");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), letters.size());
    EXPECT_EQ(parseRuleStr(closed, data), closed);

    // Ten megabytes of braces and letters that almost form placeholders.
    std::string big;
    while (big.size() < 10 * 1000 * 1000) big += "{{{a}{{b {{{{c}}}";
    auto filled = parseRuleText(big, "", element(""), data);
    // The repeated piece has 17 characters and one valid placeholder, {{c}}, so the division gives
    // the number of pieces.
    EXPECT_EQ(getRuleStrAndElements(big).second.size(), big.size() / 17);
    EXPECT_EQ(filled.size(), big.size());  // {{c}} has no member and stays
}

}  // namespace
