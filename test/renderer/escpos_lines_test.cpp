/*
 * Checks byte for byte how ESC/POS text is laid out: the separator, a single styled text and rows
 * of columns. In the row tests, col() describes the columns, multi() lays them out over a JSON
 * object and returns hex, and lines() assembles the expected rows. Expected pieces are joined
 * without a space between them, so they go through unhex and hex again to get the same spacing as
 * the output. Paper is 32 or 48 columns wide, and a column's share times that width gives its
 * size.
 */
#include "escpos_lines.h"

#include <gtest/gtest.h>

#include "renderer/json.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::json;
using testing_support::unhex;

namespace {

// Hex of ASCII text and of runs of spaces, to keep long expectations readable.
std::string a(const std::string& text) { return hex(text); }
// n must not be negative, as the cast would turn it into a huge count.
std::string sp(int n) { return hex(std::string(static_cast<size_t>(n), ' ')); }

const char* const kNormal = "1D 21 00 1B 45 00";  // size and emphasis before each piece

// Fills the style by hand, without the template parser, so the two flags must be set here along
// with the size name. "large" sets neither of them.
Element col(const std::string& key, double width, const std::string& align = "",
            const std::string& size = "") {
    Element e;
    e.key = key;
    e.style.width = width;
    e.style.textAlign = align;
    e.style.fontSize = size;
    e.style.largeW = size == "large-w";
    e.style.largeH = size == "large-h";
    return e;
}

// Ends each row with a line feed; an empty list gives an empty string, the result of a row that
// prints nothing.
std::string lines(const std::vector<std::string>& hexLines) {
    std::string out;
    for (const auto& l : hexLines) out += l + " 0A ";
    return out;
}

std::string multi(const char* dataJson, const std::vector<Element>& cols, int lineWidth) {
    return hex(templateMultiText(json(dataJson), "", cols, lineWidth));
}

TEST(EscPosLinesTest, Separator) {
    EXPECT_EQ(hex(templateSeparator(32)),
              hex(unhex("1B 61 00 1D 21 00 1B 21 00 " + a(std::string(32, '-')) + " 0A")));
    // Nine command bytes, 32 dashes and the line feed.
    EXPECT_EQ(templateSeparator(32).size(), 42u);
    // Without room for dashes the commands and the line feed remain, and a negative width counts
    // like 0.
    EXPECT_EQ(hex(templateSeparator(0)), "1B 61 00 1D 21 00 1B 21 00 0A");
    EXPECT_EQ(hex(templateSeparator(-4)), "1B 61 00 1D 21 00 1B 21 00 0A");
}

// Size and weight names are case-sensitive: "Large" and "Bold" print as normal text. An empty text
// still feeds a line, and Chinese text goes out as GBK, two bytes a character.
TEST(EscPosLinesTest, TextWithText) {
    auto style = [](const char* align, const char* size, const char* weight) {
        ElementStyle s;
        s.textAlign = align;
        s.fontSize = size;
        s.fontWeight = weight;
        s.largeW = s.fontSize == "large-w";
        s.largeH = s.fontSize == "large-h";
        return s;
    };
    const struct {
        ElementStyle style;
        const char* text;
        const char* bytes;
    } cases[] = {
        {style("center", "large", "bold"), "ab", "1B 61 01 1D 21 11 1B 45 0F 61 62 0A"},
        {style("", "large-h", ""), "ab", "1B 61 00 1D 21 00 1B 21 10 1D 21 01 1B 45 00 61 62 0A"},
        {style("", "large-w", ""), "ab", "1B 61 00 1D 21 00 1B 21 20 1D 21 10 1B 45 00 61 62 0A"},
        {style("right", "Large", "Bold"), "", "1B 61 02 1D 21 00 1B 45 00 0A"},
        {style("left", "", ""), "中文", "1B 61 00 1D 21 00 1B 45 00 D6 D0 CE C4 0A"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(templateTextWithText(c.text, c.style)), c.bytes) << c.text;
    // Neither cut nor wrapped, whatever its width.
    EXPECT_EQ(templateTextWithText(std::string(100, 'x'), ElementStyle()).size(), 9u + 100 + 1);
}

TEST(EscPosLinesTest, TwoHalvesWorkedExample) {
    const std::string got =
        multi(R"({"l":"ABCDEFGHIJKLMNOPQRST","r":"WXYZ"})", {col("l", 0.5), col("r", 0.5, "right")}, 32);
    const std::string n = kNormal;
    EXPECT_EQ(got, hex(unhex(lines({n + a("ABCDEFGHIJKLMNOP") + n + sp(12) + a("WXYZ"),  //
                                    n + a("QRST") + sp(12)}))));
}

// An empty text shows the column's width as plain spaces. Half of 48 is 24 columns, which is 12
// characters when they print double width ("large", "large-w") but 24 for "large-h", which only
// grows in height. Bold leaves the width alone: 0.3125 of 32 is 10.
TEST(EscPosLinesTest, ColumnWidthBySize) {
    const char* data = R"({"e":""})";
    EXPECT_EQ(multi(data, {col("e", 0.5, "", "large")}, 48),
              hex(unhex(lines({"1D 21 11 1B 45 00" + sp(12)}))));
    EXPECT_EQ(multi(data, {col("e", 0.5, "", "large-w")}, 48),
              hex(unhex(lines({"1D 21 00 1B 21 20 1D 21 10 1B 45 00" + sp(12)}))));
    EXPECT_EQ(multi(data, {col("e", 0.5, "", "large-h")}, 48),
              hex(unhex(lines({"1D 21 00 1B 21 10 1D 21 01 1B 45 00" + sp(24)}))));
    Element bold = col("e", 0.3125);
    bold.style.fontWeight = "bold";
    EXPECT_EQ(multi(data, {bold}, 32), hex(unhex(lines({"1D 21 00 1B 45 0F" + sp(10)}))));
}

TEST(EscPosLinesTest, ThirtySeventyColumns) {
    const std::string n = kNormal;
    // Column 1 creates line 1, which starts at the rounded 9.6; on line 0 it
    // follows column 0's nine columns.
    EXPECT_EQ(multi(R"({"l":"abc","r":"0123456789012345678901234567"})", {col("l", 0.3), col("r", 0.7)}, 32),
              hex(unhex(lines({n + a("abc") + sp(6) + n + a("0123456789012345678901"),
                               sp(10) + n + a("234567") + sp(16)}))));
}

// Columns of 12 and 36: the 80 characters wrap into 36, 36 and 8. On the lines after the first, 12
// plain spaces without size commands stand in for the left column.
TEST(EscPosLinesTest, QuarterAndThreeQuarters) {
    const std::string text(80, 'x');
    const std::string n = kNormal;
    EXPECT_EQ(multi((R"({"l":"Item","r":")" + text + "\"}").c_str(), {col("l", 0.25), col("r", 0.75)}, 48),
              hex(unhex(lines({n + a("Item") + sp(8) + n + a(std::string(36, 'x')),
                               sp(12) + n + a(std::string(36, 'x')),  //
                               sp(12) + n + a(std::string(8, 'x')) + sp(28)}))));
}

// Centring puts half of the free columns, rounded down, on both sides. For "abcde" in 16 columns
// 11 are free, so 5 go on each side and the piece is 15 wide, one short of its column. An
// alignment name in another case counts as left.
TEST(EscPosLinesTest, Alignment) {
    const std::string n = kNormal;
    const struct {
        const char* text;
        const char* align;
        std::string line;
    } cases[] = {
        {"abcde", "center", n + sp(5) + a("abcde") + sp(5)},
        {"abcd", "center", n + sp(6) + a("abcd") + sp(6)},
        {"abcd", "right", n + sp(12) + a("abcd")},
        {"abcd", "", n + a("abcd") + sp(12)},
        {"abcd", "Center", n + a("abcd") + sp(12)},
        {"", "center", n + sp(8) + sp(8)},
    };
    for (const auto& c : cases) {
        const std::string data = std::string(R"({"t":")") + c.text + "\"}";
        EXPECT_EQ(multi(data.c_str(), {col("t", 0.5, c.align)}, 32), hex(unhex(lines({c.line}))))
            << c.text << " " << c.align;
    }
    EXPECT_EQ(multi(R"({"t":""})", {col("t", 0.3125)}, 32), hex(unhex(lines({n + sp(10)}))));
}

// Each character takes two columns, so a second one does not fit into three and one space fills
// the line. The text still ends on its third line, which takes both remaining characters and
// exceeds the column; the alignment changes nothing.
TEST(EscPosLinesTest, WideCharactersInANarrowColumn) {
    const std::string n = kNormal;
    const char* data = R"({"t":"中文字测"})";
    for (const char* align : {"", "right", "center"}) {
        // C = 3: one character and a space per line; the last line is 4 wide.
        EXPECT_EQ(multi(data, {col("t", 0.09375, align)}, 32),
                  hex(unhex(lines({n + "D6 D0" + sp(1), n + "CE C4" + sp(1), n + "D7 D6 B2 E2"}))))
            << align;
    }
}

TEST(EscPosLinesTest, TextsThatHaveNoGbkFormPrintAsEmpty) {
    // A lead byte at the end of a text has no GBK form: the codec drops it.
    EXPECT_EQ(multi("{\"t\":\"\xE4\"}", {col("t", 0.5)}, 32), hex(unhex(lines({kNormal + sp(16)}))));
    EXPECT_EQ(hex(templateTextWithText("\xE4", ElementStyle())), "1B 61 00 1D 21 00 1B 45 00 0A");
    // A long one too, which the codec converts in a buffer of its own.
    const std::string dropped(300, '\x80');
    EXPECT_EQ(hex(templateTextWithText(dropped + "\xE4", ElementStyle())), "1B 61 00 1D 21 00 1B 45 00 0A");
}

// A column of width 0 leaves no trace, not even its size commands, so the row equals one without
// it. When no column has a width, the row gives no bytes at all, and no line feed either.
TEST(EscPosLinesTest, ColumnsWithoutWidth) {
    const char* data = R"({"a":"left","b":"gone","c":"right"})";
    EXPECT_EQ(multi(data, {col("a", 0.5), col("b", 0.0), col("c", 0.5)}, 32),
              multi(data, {col("a", 0.5), col("c", 0.5)}, 32));
    EXPECT_EQ(multi(data, {col("a", 0.0), col("b", 0.01)}, 32), "");  // 0.32 is no whole column
    EXPECT_EQ(templateMultiText(json("{}"), "", {}, 32), "");
}

TEST(EscPosLinesTest, SharesThatGiveNoNumberCountAsZero) {
    const char* data = R"({"a":"left","b":"bad","c":"right"})";
    const std::string plain = multi(data, {col("a", 0.5), col("c", 0.5)}, 32);
    // 1e10 is a finite number, but 32 times it is beyond the range of an int, so it ends up as 0
    // like the others.
    for (const char* width : {"nan", "1e308", "inf", "-inf", "1e10"}) {
        Element bad = col("b", parseWidthText(width));
        EXPECT_EQ(multi(data, {col("a", 0.5), bad, col("c", 0.5)}, 32), plain) << width;
        // In front of another column, a share that did not count as 0 would shift everything after
        // it.
        EXPECT_EQ(multi(data, {bad, col("a", 0.5)}, 32), multi(data, {col("a", 0.5)}, 32)) << width;
    }
}

TEST(EscPosLinesTest, LinesALaterColumnDoesNotReachKeepTheirColumns) {
    const std::string n = kNormal;
    const std::string got = multi(R"({"a":"ABCDEFGHIJKLMNOPQRST","b":"ab","c":"abcdefghijklmnopqrst"})",
                                  {col("a", 0.25), col("b", 0.25), col("c", 0.5)}, 32);
    EXPECT_EQ(got, hex(unhex(lines({n + a("ABCDEFGH") + n + a("ab") + sp(6) + n + a("abcdefghijklmnop"),
                                    n + a("IJKLMNOP") + sp(8) + n + a("qrst") + sp(12),  //
                                    n + a("QRST") + sp(4)}))));
}

TEST(EscPosLinesTest, NegativeShares) {
    const std::string n = kNormal;
    // C < 0: an empty text still makes one line (n = 0 becomes 1) without spaces.
    EXPECT_EQ(multi(R"({"t":""})", {col("t", -0.5)}, 32), hex(unhex(lines({n}))));
    // With text in it, a column of -16 makes no line, so not even a line feed comes out.
    EXPECT_EQ(multi(R"({"t":"abcdefghijklmnopqrstu"})", {col("t", -0.5)}, 32), "");
    // A negative share before a column moves its new lines' start no further left than 0.
    EXPECT_EQ(multi(R"({"a":"","b":"xy"})", {col("a", -0.5), col("b", 0.125)}, 32),
              hex(unhex(lines({n + n + a("xy") + sp(2)}))));
}

TEST(EscPosLinesTest, ColumnsAtMost1024Wide) {
    const std::string n = kNormal;
    // Two characters and 1022 spaces make the 1024 columns of the widest line.
    const std::string wide = hex(unhex(lines({n + a("ab") + sp(1022)})));
    // 32 x 32 is 1024 columns exactly; wider shares lay out as wide, so that
    // a few bytes of template never build a line of megabytes.
    for (double share : {32.0, 33.0, 1e7, 6e7}) {
        // Even 6e7 times 32, which is 1.92e9, still fits an int, so these shares are limited to
        // 1024 and not dropped to 0.
        EXPECT_EQ(multi(R"({"t":"ab"})", {col("t", share)}, 32), wide) << share;
    }
    // A negative share before it lets a column pass the whole line in a row.
    EXPECT_EQ(multi(R"({"a":"","t":"ab"})", {col("a", -1e7), col("t", 1e7)}, 32),
              hex(unhex(lines({n + n + a("ab") + sp(1022)}))));
    // Text wraps at the widest column.
    const std::string x1024(1024, 'x');
    const std::string data = R"({"t":")" + x1024 + R"(yz"})";
    // 1026 characters wrap after 1024, and the last two start a line that is filled up to the same
    // width.
    EXPECT_EQ(multi(data.c_str(), {col("t", 1e7)}, 32),
              hex(unhex(lines({n + a(x1024), n + a("yz") + sp(1022)}))));
}

}  // namespace
