/*
 * Checks how a template item's JSON gives its type and its group key, with plain fallbacks for
 * what does not fit.
 */
#include "template_items.h"

#include <gtest/gtest.h>

#include "renderer/json.h"

namespace {

TEST(TemplateItemsTest, TypesAndKeys) {
    // The type must match exactly in case and spacing, up to its first NUL; of two type members
    // the first counts. A type that is no string, or an item that is no object, gives None.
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
