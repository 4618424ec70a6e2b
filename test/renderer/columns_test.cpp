// The column layout that the ESC/POS lines and the three markup dialects
// share: how wide its lines may grow, and where its columns start, counted in
// the columns the printer prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "escpos_lines.h"
#include "renderer/json.h"
#include "support/hex.h"
#include "wifi_dialects.h"

using testing_support::hex;
using testing_support::json;
using testing_support::unhex;

namespace {

enum Format { ESCPOS, YLY, D365, FEIE };
const char* const kFormatNames[] = {"ESC/POS", "YLY", "365", "FeiE"};

Element col(double width, const std::string& rule, const std::string& size = "") {
    Element e;
    e.rule = rule;
    e.style.width = width;
    e.style.fontSize = size;
    e.style.largeW = size == "large-w";
    e.style.largeH = size == "large-h";
    return e;
}

std::string layout(Format f, const std::vector<Element>& cols, int lineWidth) {
    using Layout = std::string (*)(const JsonValue&, const std::string&, const std::vector<Element>&, int);
    static const Layout kLayouts[] = {templateMultiText, templateYLYMultiText, template365MultiText,
                                      templateFeiEMultiText};
    return kLayouts[f](json("{}"), "", cols, lineWidth);
}

// Printed columns of each line of ESC/POS bytes. Every command in a row is
// three bytes; ESC ! and GS ! set the character width, the later one counting.
std::vector<int> escPosWidths(const std::string& bytes) {
    std::vector<int> widths;
    int factor = 1, columns = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if ((b == 0x1B || b == 0x1D) && i + 2 < bytes.size()) {
            const unsigned char n = static_cast<unsigned char>(bytes[i + 2]);
            if (bytes[i + 1] == '!') factor = b == 0x1B ? ((n & 0x20) ? 2 : 1) : ((n >> 4) & 7) + 1;
            i += 2;
        } else if (b == 0x0A) {
            widths.push_back(columns);
            columns = 0;
        } else {
            columns += factor;
        }
    }
    return widths;
}

// Printed columns of each line of markup: a CJK character is two columns,
// and the innermost size tag doubles the width or keeps it.
std::vector<int> markupWidths(const std::string& text, Format f) {
    static const struct {
        const char* tag;
        int factor;  // 0: no size tag
    } kTags[] = {{"FS", 2}, {"FW", 2}, {"FH2", 1}, {"B", 2}, {"W", 2}, {"L", 1}, {"FB", 0}, {"BOLD", 0}};
    std::vector<int> widths, sizes;
    int columns = 0;
    auto endLine = [&] {
        widths.push_back(columns);
        columns = 0;
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b == '<') {
            const size_t close = text.find('>', i);
            std::string tag = text.substr(i + 1, close - i - 1);
            i = close + 1;
            if (tag == "BR") {
                endLine();
                continue;
            }
            const bool closing = tag[0] == '/';
            if (closing) tag.erase(0, 1);
            for (const auto& t : kTags) {
                if (tag != t.tag || t.factor == 0) continue;
                if (closing) {
                    sizes.pop_back();
                } else {
                    sizes.push_back(t.factor);
                }
            }
            continue;
        }
        if (b == '\n' && f == YLY) {
            endLine();
            ++i;
            continue;
        }
        const int factor = sizes.empty() ? 1 : sizes.back();
        size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        columns += (len == 1 ? 1 : 2) * factor;
        i += len;
    }
    return widths;
}

std::vector<int> printedWidths(Format f, const std::string& out) {
    return f == ESCPOS ? escPosWidths(out) : markupWidths(out, f);
}

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string x(int n, char c = 'x') { return std::string(static_cast<size_t>(n), c); }

// What stands before a piece, by its size, and the command that makes spaces
// one column wide again; h() is the hex of a text.
const char* const N = "1D 21 00 1B 45 00";                    // a normal piece
const char* const L = "1D 21 11 1B 45 00";                    // a "large" piece
const char* const W = "1D 21 00 1B 21 20 1D 21 10 1B 45 00";  // a "large-w" piece
const char* const NORMAL_WIDTH = "1D 21 00";
std::string h(const std::string& text) { return hex(text); }

TEST(ColumnLayoutTest, SharesFarBeyondTheLineStayWithinTheWidestLine) {
    const double nan = std::nan("");
    // A share that counts as 0 (and keeps the row together), one of ten
    // million lines and a real column:
    // the second column is as wide as a line may be, the third has no room.
    for (int wrapped : {1, 5}) {
        const std::vector<Element> cols = {col(nan, ""), col(1e7, "A"), col(0.5, x(48 * wrapped, 'B'))};
        EXPECT_EQ(hex(layout(ESCPOS, cols, 48)), hex(unhex(std::string(N) + h("A" + sp(1023)) + "0A")));
        EXPECT_EQ(layout(YLY, cols, 48), "A" + sp(1023) + "\n");
        EXPECT_EQ(layout(D365, cols, 48), "A" + sp(1023) + "<BR>");
        EXPECT_EQ(layout(FEIE, cols, 48), "A" + sp(1023) + "<BR>");
    }

    // Whatever the shares, no line is wider than 1024 printed columns, and
    // the lines are no more than the longest text can fill.
    const std::vector<std::vector<Element>> rows = {
        {col(0.5, "a"), col(1e7, "b"), col(0.5, "c")},
        {col(-1e7, ""), col(1e7, x(3000)), col(1e7, x(3000))},
        {col(-1e7, ""), col(1e7, ""), col(-1e7, ""), col(1e7, "y"), col(1e7, "z")},
        {col(nan, ""), col(4e7, "a", "large"), col(4e7, "b"), col(0.5, x(100))},
        {col(1e8, x(5000), "large"), col(1e8, x(5000), "large-w"), col(-3e8, ""), col(0.9, x(5000))},
        {col(20, x(2000)), col(0.03, x(2000)), col(20, x(2000), "large")},
    };
    for (int f = ESCPOS; f <= FEIE; ++f) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const std::string out = layout(static_cast<Format>(f), rows[r], 48);
            const std::vector<int> widths = printedWidths(static_cast<Format>(f), out);
            size_t longest = 0;
            for (const Element& e : rows[r]) longest = std::max(longest, e.rule.size());
            EXPECT_LE(widths.size(), longest + 1) << kFormatNames[f] << " row " << r;
            for (int w : widths) EXPECT_LE(w, 1024) << kFormatNames[f] << " row " << r;
            // Besides the spaces and the text, a few commands or tags a piece.
            EXPECT_LE(out.size(), widths.size() * (1024 + 32 * rows[r].size()))
                << kFormatNames[f] << " row " << r;
        }
    }
}

TEST(ColumnLayoutTest, AColumnsWidthDoesNotDependOnTheColumnsAfterIt) {
    // 16 times 1e8 fits an int, 32 times 1e8 does not: the column is laid out
    // (at the widest, 512 large characters) whether or not one follows.
    const std::string wide = std::string(L) + h("ab" + sp(510)) + "0A";
    EXPECT_EQ(hex(layout(ESCPOS, {col(1e8, "ab", "large")}, 32)), hex(unhex(wide)));
    EXPECT_EQ(hex(layout(ESCPOS, {col(1e8, "ab", "large"), col(0.5, "c")}, 32)), hex(unhex(wide)));
    EXPECT_EQ(layout(YLY, {col(1e8, "ab", "large"), col(0.5, "c")}, 32), "<FS>ab" + sp(510) + "</FS>\n");
    // A normal column takes the whole 1024.
    EXPECT_EQ(layout(FEIE, {col(6e7, "ab"), col(0.5, "c")}, 32), "ab" + sp(1022) + "<BR>");
}

// The row of the double-width fill, with the style of the first column.
std::vector<Element> fillRow(const std::string& size) {
    return {col(0.5, x(10, 'a'), size), col(0.25, "b"), col(0.25, x(10, 'c'))};
}

TEST(ColumnLayoutTest, FillsAfterADoubleWidthPieceCountPrintedColumns) {
    // Line 1 gets nothing from the second column; the third still starts at
    // column 24: the first column's piece prints 16 columns, so 8 more.
    EXPECT_EQ(hex(layout(ESCPOS, fillRow("large"), 32)),
              hex(unhex(std::string(L) + h(x(8, 'a')) + N + h("b" + sp(7)) + N + h(x(8, 'c')) + "0A" +  //
                        L + h("aa" + sp(6)) + NORMAL_WIDTH + h(sp(8)) + N + h("cc" + sp(6)) + "0A")));
    EXPECT_EQ(hex(layout(ESCPOS, fillRow("large-w"), 32)),
              hex(unhex(std::string(W) + h(x(8, 'a')) + N + h("b" + sp(7)) + N + h(x(8, 'c')) + "0A" +  //
                        W + h("aa" + sp(6)) + NORMAL_WIDTH + h(sp(8)) + N + h("cc" + sp(6)) + "0A")));
    EXPECT_EQ(layout(YLY, fillRow("large"), 32), "<FS>aaaaaaaa</FS>b" + sp(7) + "cccccccc\n<FS>aa" + sp(6) +
                                                     "</FS>" + sp(8) + "cc" + sp(6) + "\n");
    EXPECT_EQ(layout(YLY, fillRow("large-w"), 32), "<FW>aaaaaaaa</FW>b" + sp(7) + "cccccccc\n<FW>aa" + sp(6) +
                                                       "</FW>" + sp(8) + "cc" + sp(6) + "\n");
    for (Format f : {D365, FEIE}) {
        EXPECT_EQ(layout(f, fillRow("large"), 32), "<B>aaaaaaaa</B>b" + sp(7) + "cccccccc<BR><B>aa" + sp(6) +
                                                       "</B>" + sp(8) + "cc" + sp(6) + "<BR>")
            << kFormatNames[f];
    }
}

TEST(ColumnLayoutTest, EveryLineOfADoubleWidthRowFillsThePaper) {
    // Rows whose columns leave no gap: every line prints exactly 32 columns,
    // so each column starts on every line where it starts on the first.
    const auto rows = [](const std::string& size) {
        return std::vector<std::vector<Element>>{
            fillRow(size),
            // lines that a double-width column makes at the end of the row
            {col(0.5, "ab"), col(0.5, x(20), size)},
            // a fill of an odd count, after a column of 3
            {col(0.5, x(10, 'a'), size), col(0.09375, "b"), col(0.40625, x(20, 'c'))},
            // the double-width column between two that wrap
            {col(0.25, x(20, 'a')), col(0.5, "b", size), col(0.25, x(20, 'c'))},
            // and the lines that it makes in the middle of the row
            {col(0.25, "a"), col(0.5, x(20, 'b'), size), col(0.25, x(20, 'c'))},
        };
    };
    // 365 and FeiE keep the full width for "large-w", which prints double:
    // those rows are wider than the paper by the layout's own rule.
    const struct {
        Format f;
        const char* size;
    } styles[] = {{ESCPOS, "large"}, {ESCPOS, "large-w"}, {YLY, "large"},
                  {YLY, "large-w"},  {D365, "large"},     {FEIE, "large"}};
    for (const auto& s : styles) {
        const auto list = rows(s.size);
        for (size_t r = 0; r < list.size(); ++r) {
            const std::string out = layout(s.f, list[r], 32);
            const std::vector<int> widths = printedWidths(s.f, out);
            EXPECT_GE(widths.size(), 2u);
            for (size_t l = 0; l < widths.size(); ++l) {
                EXPECT_EQ(widths[l], 32)
                    << kFormatNames[s.f] << " " << s.size << " row " << r << " line " << l << "\n"
                    << (s.f == ESCPOS ? hex(out) : out);
            }
        }
    }
}

TEST(ColumnLayoutTest, SpacesThatStartALineAfterADoubleWidthLineAreNormalWidth) {
    // The printer keeps the size of the line before: the spaces that place
    // the second column on lines 1 and 2 come after the normal width again.
    EXPECT_EQ(hex(layout(ESCPOS, {col(0.5, "ab"), col(0.5, x(20), "large")}, 32)),
              hex(unhex(std::string(N) + h("ab" + sp(14)) + L + h(x(8)) + "0A" +  //
                        NORMAL_WIDTH + h(sp(16)) + L + h(x(8)) + "0A" +           //
                        NORMAL_WIDTH + h(sp(16)) + L + h("xxxx" + sp(4)) + "0A")));
    // After normal lines nothing changes.
    EXPECT_EQ(hex(layout(ESCPOS, {col(0.5, "ab", "large"), col(0.5, x(20))}, 32)),
              hex(unhex(std::string(L) + h("ab" + sp(6)) + N + h(x(16)) + "0A" +  //
                        h(sp(16)) + N + h("xxxx" + sp(12)) + "0A")));
    // The first line of a row follows whatever the item before left.
    EXPECT_EQ(hex(layout(ESCPOS, {col(0.03, "q"), col(0.5, "ab")}, 32)),
              hex(unhex(std::string(NORMAL_WIDTH) + h(" ") + N + h("ab" + sp(14)) + "0A")));
}

}  // namespace
