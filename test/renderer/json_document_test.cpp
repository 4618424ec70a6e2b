/*
 * Holds JsonDocument to the result of RapidJSON's iterative parser: the same texts accepted, the
 * same values read. Further tests cover what that comparison does not: nesting a million levels
 * deep, and texts with raw NUL bytes, which JsonDocument refuses. A refused text shows as a
 * document that is neither object nor array.
 */
#include "json_document.h"

#include <gtest/gtest.h>

#include "renderer/json.h"

namespace {

using testing_support::parseJson;
using testing_support::written;

// Wraps inner in depth arrays: nested(2, "{}") is [[{}]].
std::string nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDocumentTest, AcceptsWhatTheIterativeParserAccepts) {
    // Used both as unclosed nesting and inside string values, where brackets, also after an
    // escaped quote, are plain characters and no nesting.
    const std::string brackets(5000, '[');
    const std::vector<std::string> texts = {
        "{}",
        "[]",
        "",
        " ",
        "nope",
        "{} {}",
        "[1,]",
        R"({"a":"x\u0000y"})",
        nested(100),
        nested(101),
        nested(100, "{}"),
        nested(5000),
        brackets,
        "]]]]" + nested(200),
        R"({"s":")" + brackets + R"("})",
        R"({"s":"\")" + brackets + "\"}",
        R"({"a":[1,2,{"b":"\"]}"}]})",
        "[\"\\\\\"" + nested(150) + "]",
    };
    for (const std::string& text : texts) {
        JsonTree reference;
        parseJson(reference, text);
        const JsonDocument doc(text);
        // Enough to detect success because the valid texts in the list all have an object or array
        // at the top.
        const bool parsed = doc.get().IsObject() || doc.get().IsArray();
        EXPECT_EQ(parsed, !reference.HasParseError()) << text.substr(0, 40);
        if (!reference.HasParseError()) {
            EXPECT_EQ(written(doc.get()), written(reference)) << text.substr(0, 40);
        }
    }
}

TEST(JsonDocumentTest, DeepTextsNeverRecurse) {
    const JsonDocument deep(nested(1000000));
    ASSERT_TRUE(deep.get().IsArray());
    int depth = 0;  // walked down by hand: writing it out would recurse
    // The innermost array is empty and ends the walk, so a million brackets give 999999 steps.
    for (const JsonValue* v = &deep.get(); v->IsArray() && !v->Empty(); v = &(*v)[0]) ++depth;
    EXPECT_EQ(depth, 1000000 - 1);
    const JsonDocument open(std::string(1000000, '['));
    EXPECT_FALSE(open.get().IsArray());
    const JsonDocument objects(std::string(1000000, '{'));
    EXPECT_FALSE(objects.get().IsObject());
    // The two members differ in depth, and the deeper one holds brackets inside a string, so both
    // must survive in one document.
    const JsonDocument mixed(R"({"a":)" + nested(100) + "," + R"("b":)" + nested(101, R"({"c":"]]"})") + "}");
    EXPECT_EQ(written(mixed.get()),
              R"({"a":)" + nested(100) + "," + R"("b":)" + nested(101, R"({"c":"]]"})") + "}");
}

// A text of bytes from a literal, NUL bytes and all.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
    // Drops the terminating NUL the compiler adds, while those written in the literal stay.
    return std::string(literal, N - 1);
}

TEST(JsonDocumentTest, ATextWithANulByteIsNoDocument) {
    // The parser would stop at the NUL and take the value before it.
    for (const std::string& text :
         {bytes("{}\0junk"), bytes("[{\"type\":\"separator\"}]\0junk"), bytes("{}\0"), bytes("\0{}"),
          bytes("{} \0"), bytes("[1\0]"), bytes("{\"a\":\"b\0\"}")}) {
        const JsonDocument doc(text);
        EXPECT_FALSE(doc.get().IsObject() || doc.get().IsArray()) << written(doc.get());
    }
    // An escaped NUL is a character of a string like any other.
    const JsonDocument escaped(R"({"a":"x\u0000y"})");
    // Asserted first, because the member access below needs an object.
    ASSERT_TRUE(escaped.get().IsObject());
    // Three characters, x, NUL and y; counting up to the NUL would give 1.
    EXPECT_EQ(escaped.get()["a"].GetStringLength(), 3u);
}

}  // namespace
