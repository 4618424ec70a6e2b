/*
 * Checks the three markup dialects for text lines, YLY, 365 and FeiE, each with its own tags and
 * line ends. One group of functions writes a single styled text as a line, the other lays out
 * columns and wraps texts over several lines. The helpers line and multi choose the function by
 * dialect, so one table can hold cases for the three; style and col build the input without JSON.
 */
#include "wifi_dialects.h"

#include <gtest/gtest.h>

#include "renderer/json.h"

using testing_support::json;

namespace {

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }

ElementStyle style(const std::string& align, const std::string& size = "", const std::string& weight = "") {
    ElementStyle s;
    s.textAlign = align;
    s.fontSize = size;
    s.fontWeight = weight;
    // A style built by hand does not get these flags from the size text, as one read from JSON
    // does, so they are derived here.
    s.largeW = size == "large-w";
    s.largeH = size == "large-h";
    return s;
}

Element col(const std::string& key, double width, const std::string& align = "", const std::string& size = "",
            const std::string& weight = "") {
    Element e;
    e.key = key;
    e.style = style(align, size, weight);
    e.style.width = width;
    return e;
}

enum Dialect { YLY, D365, FEIE };

std::string line(Dialect d, const std::string& text, int lineWidth, const ElementStyle& s) {
    switch (d) {
        case YLY:
            // The YLY function takes no line width; its right alignment is a tag, not spaces.
            return templateYLYTextWithText(text, s);
        case D365:
            return template365TextWithText(text, lineWidth, s);
        case FEIE:
            return templateFeiETextWithText(text, lineWidth, s);
    }
    return "";
}

std::string multi(Dialect d, const char* dataJson, const std::vector<Element>& cols, int lineWidth) {
    const JsonTree data = json(dataJson);
    switch (d) {
        case YLY:
            // The empty group key makes the column keys look in the top object.
            return templateYLYMultiText(data, "", cols, lineWidth);
        case D365:
            return template365MultiText(data, "", cols, lineWidth);
        case FEIE:
            return templateFeiEMultiText(data, "", cols, lineWidth);
    }
    return "";
}

TEST(WifiDialectsTest, OneLine) {
    // 365 aligns right with spaces in front: 32 - 5 leaves 27 for Total, and 中文字 takes 6 columns,
    // which leaves 26. YLY ends a line with \n unless a centre or right tag is there, and an
    // unknown value such as Center gives no tag. Bold writes nothing in 365.
    const struct {
        Dialect d;
        std::string text;
        ElementStyle s;
        std::string want;
    } cases[] = {
        // text innermost, then alignment, size, emphasis, line end
        {YLY, "Total", style("center", "large", "bold"), "<FB><FS><center>Total</center></FS></FB>"},
        {D365, "Total", style("right"), sp(27) + "Total<BR>"},
        {FEIE, "Tel", style("left", "large-w"), "<W>Tel</W><BR>"},
        {YLY, "Tel", style(""), "Tel\n"},
        {YLY, "Tel", style("right"), "<right>Tel</right>"},
        {YLY, "Tel", style("Center"), "Tel\n"},
        {YLY, "Tel", style("", "large-h", "bold"), "<FB><FH2>Tel</FH2></FB>\n"},
        {YLY, "Tel", style("", "large-w"), "<FW>Tel</FW>\n"},
        {D365, "Tel", style("center", "large", "bold"), "<B><C>Tel</C></B><BR>"},
        {D365, "Tel", style("", "large-h"), "<L>Tel</L><BR>"},
        {D365, "Tel", style("", "large-w", "bold"), "<W>Tel</W><BR>"},
        {FEIE, "Tel", style("right", "large", "bold"), "<BOLD><B><RIGHT>Tel</RIGHT></B></BOLD><BR>"},
        {FEIE, "Tel", style("center", "large-h"), "<L><C>Tel</C></L><BR>"},
        {FEIE, "Tel", style("", "Large"), "Tel<BR>"},
        // empty texts: the tags with nothing between them
        {YLY, "", style(""), "\n"},
        {D365, "", style(""), "<BR>"},
        {FEIE, "", style(""), "<BR>"},
        {YLY, "", style("center"), "<center></center>"},
        {FEIE, "", style("", "", "bold"), "<BOLD></BOLD><BR>"},
        {D365, "", style("right"), sp(32) + "<BR>"},
        // 365 right alignment by display width; none when the text fills the line
        {D365, "中文字", style("right"), sp(26) + "中文字<BR>"},
        {D365, "x中", style("right"), sp(29) + "x中<BR>"},
        {D365, std::string(32, 'x'), style("right"), std::string(32, 'x') + "<BR>"},
        {D365, "一二三四五六七八九十一二三四五六七", style("right"),
         "一二三四五六七八九十一二三四五六七<BR>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(line(c.d, c.text, 32, c.s), c.want) << c.d << " " << c.text;
    }
}

TEST(WifiDialectsTest, OneSizeTagInOrderOfPrecedence) {
    // Flags set by hand, which one fontSize text cannot switch on together, show which tag wins:
    // large first, then height, then width.
    ElementStyle all = style("", "large");
    all.largeH = all.largeW = true;
    ElementStyle hw = style("");
    hw.largeH = hw.largeW = true;
    EXPECT_EQ(templateYLYTextWithText("a", all), "<FS>a</FS>\n");
    EXPECT_EQ(templateYLYTextWithText("a", hw), "<FH2>a</FH2>\n");
    EXPECT_EQ(template365TextWithText("a", 32, all), "<B>a</B><BR>");
    EXPECT_EQ(templateFeiETextWithText("a", 32, hw), "<L>a</L><BR>");

    // Cells are appended to the text already in the line and bring no line end. The 365 cell takes
    // one flag fewer, as it has no bold tag.
    std::string l = "|";
    templateYLYMultiTextCell(l, true, true, true, true, "ab");
    EXPECT_EQ(l, "|<FB><FS>ab</FS></FB>");
    l.clear();
    template365MultiTextCell(l, false, true, true, "ab");
    EXPECT_EQ(l, "<L>ab</L>");
    l.clear();
    templateFeiEMultiTextCell(l, false, false, true, true, "ab");
    EXPECT_EQ(l, "<BOLD><W>ab</W></BOLD>");
    l.clear();
    templateFeiEMultiTextCell(l, false, false, false, false, "ab");
    EXPECT_EQ(l, "ab");
}

TEST(WifiDialectsTest, FeiEIgnoresTheLineWidth) {
    for (const ElementStyle& s : {style("right"), style("center", "large"), style("", "", "bold")}) {
        const std::string at32 = templateFeiETextWithText("Tel", 32, s);
        for (int w : {48, 0, -5, 1}) EXPECT_EQ(templateFeiETextWithText("Tel", w, s), at32);
    }
}

TEST(WifiDialectsTest, ItemAndPrice) {
    const char* data = R"({"n":"Item","p":"9.90"})";
    const std::vector<Element> cols = {col("n", 0.5), col("p", 0.5, "right")};
    // Two columns of 16: the first pads Item with 12 spaces behind, the second puts 12 before
    // 9.90. The two runs are written apart here because each column fills its own width.
    EXPECT_EQ(multi(FEIE, data, cols, 32), "Item" + sp(12) + sp(12) + "9.90<BR>");
    EXPECT_EQ(multi(D365, data, cols, 32), "Item" + sp(24) + "9.90<BR>");
    EXPECT_EQ(multi(YLY, data, cols, 32), "Item" + sp(24) + "9.90\n");
}

// The column has 48 * 0.5 = 24 places. Size large halves them to 12 in the three dialects, but
// large-w does so in YLY alone, and large-h in none.
TEST(WifiDialectsTest, ColumnWidthHalvedBySize) {
    // An empty left-aligned text: one piece of C spaces inside the column's tags.
    const struct {
        Dialect d;
        const char* size;
        const char* weight;
        std::string want;
    } cases[] = {
        {YLY, "large", "", "<FS>" + sp(12) + "</FS>\n"},
        {YLY, "large-w", "", "<FW>" + sp(12) + "</FW>\n"},
        {YLY, "large-h", "", "<FH2>" + sp(24) + "</FH2>\n"},
        {YLY, "large", "bold", "<FB><FS>" + sp(12) + "</FS></FB>\n"},
        {YLY, "", "bold", "<FB>" + sp(24) + "</FB>\n"},
        {D365, "large", "", "<B>" + sp(12) + "</B><BR>"},
        {D365, "large-w", "", "<W>" + sp(24) + "</W><BR>"},
        {D365, "large-h", "bold", "<L>" + sp(24) + "</L><BR>"},
        {D365, "", "bold", sp(24) + "<BR>"},
        {FEIE, "large", "bold", "<BOLD><B>" + sp(12) + "</B></BOLD><BR>"},
        {FEIE, "large-w", "", "<W>" + sp(24) + "</W><BR>"},
        {FEIE, "large-h", "", "<L>" + sp(24) + "</L><BR>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(multi(c.d, "{}", {col("missing", 0.5, "", c.size, c.weight)}, 48), c.want)
            << c.d << " " << c.size << " " << c.weight;
    }
}

TEST(WifiDialectsTest, ColumnsMeasureDisplayWidth) {
    // 18 bytes, 12 columns: aligned in a column of 16 by its 12 columns.
    const char* data = R"({"t":"价格价格价格"})";
    // The 16 - 12 = 4 spare columns go before the text, to both sides or behind it, by alignment.
    EXPECT_EQ(multi(FEIE, data, {col("t", 0.5, "right")}, 32), sp(4) + "价格价格价格<BR>");
    EXPECT_EQ(multi(YLY, data, {col("t", 0.5, "center")}, 32), sp(2) + "价格价格价格" + sp(2) + "\n");
    EXPECT_EQ(multi(D365, data, {col("t", 0.5)}, 32), "价格价格价格" + sp(4) + "<BR>");
}

TEST(WifiDialectsTest, WideCharactersInANarrowColumn) {
    // C = 3: one character and a space per line, never half a character; the
    // last line holds the rest, wider than C, with no spaces whatever the alignment.
    const char* data = R"({"t":"中文字测"})";
    // The share 0.09375 is exactly 3 / 32. Eight columns of text over 3 round up to 3 lines, too
    // few for four characters that each need a line, so the last line takes two.
    for (const char* align : {"", "right", "center"}) {
        EXPECT_EQ(multi(D365, data, {col("t", 0.09375, align, "", "bold")}, 32), "中 <BR>文 <BR>字测<BR>")
            << align;
        EXPECT_EQ(multi(YLY, data, {col("t", 0.09375, align, "", "bold")}, 32),
                  "<FB>中 </FB>\n<FB>文 </FB>\n<FB>字测</FB>\n")
            << align;
    }
    // Two CJK characters and a letter: 5 columns in C = 4.
    EXPECT_EQ(multi(FEIE, R"({"t":"中文x"})", {col("t", 0.125, "right")}, 32), "中文<BR>" + sp(3) + "x<BR>");
}

TEST(WifiDialectsTest, SpacesOfNewLinesStandBeforeTheTags) {
    // Column 1 makes line 1 and starts it at 16 columns, before its own tags.
    const std::string got = multi(FEIE, R"({"l":"ab","r":"0123456789012345678"})",
                                  {col("l", 0.5), col("r", 0.5, "", "", "bold")}, 32);
    // The right text has 19 characters: 16 fill the first line and 3 go to the second, padded with
    // 13 spaces. The 16 spaces that stand for the left column are outside <BOLD>.
    EXPECT_EQ(got, "ab" + sp(14) + "<BOLD>0123456789012345</BOLD><BR>" + sp(16) + "<BOLD>678" + sp(13) +
                       "</BOLD><BR>");
}

TEST(WifiDialectsTest, LinesALaterColumnDoesNotReachKeepTheirColumns) {
    // Line 1 gets nothing from column b: column c starts at its place all the same.
    const std::string got = multi(YLY, R"({"a":"ABCDEFGHIJKLMNOPQRST","b":"ab","c":"abcdefghijklmnopqrst"})",
                                  {col("a", 0.25), col("b", 0.25), col("c", 0.5)}, 32);
    EXPECT_EQ(got,
              "ABCDEFGH"
              "ab" +
                  sp(6) + "abcdefghijklmnop\n" +                 //
                  "IJKLMNOP" + sp(8) + "qrst" + sp(12) + "\n" +  //
                  "QRST" + sp(4) + "\n");
}

TEST(WifiDialectsTest, ColumnsWithoutUsableWidth) {
    const char* data = R"({"a":"left","b":"gone","c":"right"})";
    const std::string plain = multi(D365, data, {col("a", 0.5), col("c", 0.5)}, 32);
    EXPECT_EQ(plain, "left" + sp(12) + "right" + sp(11) + "<BR>");
    EXPECT_EQ(multi(D365, data, {col("a", 0.5), col("b", 0.0), col("c", 0.5)}, 32), plain);
    // 1e10 * 32 is far beyond the int range; like NaN and the infinities, such a share drops the
    // column, and its neighbours stay in place.
    for (const char* width : {"nan", "1e308", "inf", "-inf", "1e10"}) {
        EXPECT_EQ(multi(D365, data, {col("a", 0.5), col("b", parseWidthText(width)), col("c", 0.5)}, 32),
                  plain)
            << width;
    }
    // 0.01 * 32 is 0.32, which leaves no whole place. With no column left there is not even a line
    // end.
    EXPECT_EQ(multi(FEIE, data, {col("a", 0.0), col("b", 0.01)}, 32), "");
    EXPECT_EQ(multi(YLY, "{}", {}, 32), "");
    EXPECT_EQ(multi(YLY, R"({"t":"abcdefghijklmnopqrstu"})", {col("t", -0.5)}, 32), "");
}

}  // namespace
