#include "template_items.h"

#include <gtest/gtest.h>

#include "renderer/json.h"

namespace {

using testing_support::written;

std::string nested(int depth, const std::string& inner = "") {
    return std::string(static_cast<size_t>(depth), '[') + inner +
           std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDocumentTest, AcceptsWhatTheIterativeParserAccepts) {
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
        std::string("{}\0{}", 5),
        std::string("{\"a\":\"b\0\"}", 9),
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
        rapidjson::Document reference;
        parseJson(reference, text);
        const JsonDocument doc(text);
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
    for (const rapidjson::Value* v = &deep.get(); v->IsArray() && !v->Empty(); v = &(*v)[0]) ++depth;
    EXPECT_EQ(depth, 1000000 - 1);
    const JsonDocument open(std::string(1000000, '['));
    EXPECT_FALSE(open.get().IsArray());
    const JsonDocument objects(std::string(1000000, '{'));
    EXPECT_FALSE(objects.get().IsObject());
    const JsonDocument mixed(R"({"a":)" + nested(100) + "," + R"("b":)" + nested(101, R"({"c":"]]"})") + "}");
    EXPECT_EQ(written(mixed.get()),
              R"({"a":)" + nested(100) + "," + R"("b":)" + nested(101, R"({"c":"]]"})") + "}");
}

TEST(TemplateItemsTest, TypesAndKeys) {
    const struct {
        const char* item;
        ItemType type;
    } cases[] = {
        {R"({"type":"newline"})", ItemType::Newline},
        {R"({"type":"separator"})", ItemType::Separator},
        {R"({"type":"barcode"})", ItemType::Barcode},
        {R"({"type":"qrcode"})", ItemType::Qrcode},
        {R"({"type":"text"})", ItemType::Text},
        {R"({"type":"table"})", ItemType::Table},
        {R"({"type":"Text"})", ItemType::None},
        {R"({"type":"text "})", ItemType::None},
        {R"({"type":5})", ItemType::None},
        {R"({"kind":"text"})", ItemType::None},
        {R"("text")", ItemType::None},
        {R"({"type":"text\u0000x"})", ItemType::Text},
        {R"({"type":"text","type":"table"})", ItemType::Text},
    };
    for (const auto& c : cases) EXPECT_EQ(itemType(testing_support::json(c.item)), c.type) << c.item;
    EXPECT_EQ(itemGroupKey(testing_support::json(R"({"key":"shop"})")), "shop");
    EXPECT_EQ(itemGroupKey(testing_support::json(R"({"key":["shop"]})")), "");
}

}  // namespace
