/*
 * Runs whole templates through generateWifiCommandsWithTemplate and compares the complete output.
 * A template is a JSON array of items such as text, table, separator, newline, barcode and qrcode;
 * the data is a JSON object that fills their rules. renderAll renders a template in four dialects
 * and expectAll compares the results, so a case lists its four expected markups side by side.
 * Dialect 7 stands for an unknown one, in which separators still write minus signs but text and
 * symbols write nothing.
 */
#include "wifi_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

std::string sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string dashes(int n) { return std::string(static_cast<size_t>(n), '-'); }

// One template in YLY, 365, FeiE and the unknown dialect 7.
using Markups = std::array<std::string, 4>;
Markups renderAll(const std::string& tmpl, const std::string& data = "{}", int paperWidth = 58) {
    Markups out;
    // The order of these numbers must match the order of the expected markups and of the names in
    // expectAll.
    const int dialects[] = {0, 1, 2, 7};
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = generateWifiCommandsWithTemplate(tmpl, data, paperWidth, dialects[i]);
    }
    return out;
}

void expectAll(const std::string& tmpl, const std::string& data, const Markups& want, int paperWidth = 58) {
    const Markups got = renderAll(tmpl, data, paperWidth);
    const char* names[] = {"YLY", "365", "FeiE", "7"};
    for (size_t i = 0; i < want.size(); ++i) {
        // Hex keeps the control bytes of printer commands readable in a failure message.
        EXPECT_EQ(hex(got[i]), hex(want[i])) << names[i] << " " << tmpl << " " << data;
    }
}

// FeiE is the one dialect here that expects printer bytes for a barcode; YLY writes a <BR3> tag,
// 365 and dialect 7 nothing.
const std::string kBarcode12345 =
    unhex("1B 61 01 1D 48 32 1D 68 40 1D 77 02 1D 6B 49 07 7B 42 31 32 33 34 35");

TEST(WifiRendererTest, NothingWithoutObjectDataAndArrayTemplate) {
    for (int dialect : {0, 1, 2, 7}) {
        // The data must be one JSON object and the template one JSON array; a second value behind
        // it, as in {} {}, spoils the whole text.
        for (const char* data : {"[]", "[{}]", "", "not json", "1", "{} {}", "{"}) {
            EXPECT_EQ(generateWifiCommandsWithTemplate(R"([{"type":"separator"}])", data, 58, dialect), "")
                << data;
        }
        for (const char* tmpl : {"{}", R"({"type":"separator"})", "5", "", "not json", "[] []", "[]"}) {
            EXPECT_EQ(generateWifiCommandsWithTemplate(tmpl, "{}", 58, dialect), "") << tmpl;
        }
        // A NUL byte makes a text no JSON, wherever it stands.
        const std::string junk("\0junk", 5);
        // The length 5 given to junk is needed, as a string built from the literal alone would be
        // empty.
        EXPECT_EQ(generateWifiCommandsWithTemplate(R"([{"type":"separator"}])", "{}" + junk, 58, dialect),
                  "");
        EXPECT_EQ(generateWifiCommandsWithTemplate(R"([{"type":"separator"}])" + junk, "{}", 58, dialect),
                  "");
    }
}

TEST(WifiRendererTest, ItemsPerDialect) {
    const std::string sep32 = dashes(32);
    // A newline item takes its count from the number at the start of its rule, so "2 lines" gives
    // two line ends. A qrcode ignores the alignment, and its group key o makes {{no}} read A7 from
    // that object. Line ends differ too: in YLY the symbols and the centred or right-aligned texts
    // have none, and dialect 7 adds none after its minus signs.
    const struct {
        const char* tmpl;
        const char* data;
        Markups want;
    } cases[] = {
        {R"([{"type":"separator","elements":[{"rule":"x"}]}])",
         "{}",
         {sep32 + "\n", sep32 + "<BR>", sep32 + "<BR>", sep32}},
        {R"([{"type":"newline","key":"k","elements":[{"rule":"3"}]}])",
         "{}",
         {"\n\n\n", "<BR><BR><BR>", "<BR><BR><BR>", ""}},
        {R"([{"type":"newline","elements":[{"rule":"2 lines"}]}])",
         "{}",
         {"\n\n", "<BR><BR>", "<BR><BR>", ""}},
        {R"([{"type":"qrcode","elements":[{"rule":"https://x.cn/a?b=1"}]}])",
         "{}",
         {"<QR>https://x.cn/a?b=1</QR>", "<QR>https://x.cn/a?b=1</QR><BR>", "<QR>https://x.cn/a?b=1</QR><BR>",
          ""}},
        {R"([{"type":"qrcode","key":"o","elements":[{"rule":"{{no}}","style":{"textAlign":"center"}}]}])",
         R"({"o":{"no":"A7"}})",
         {"<QR>A7</QR>", "<QR>A7</QR><BR>", "<QR>A7</QR><BR>", ""}},
        {R"([{"type":"barcode","elements":[{"rule":"12345"}]}])",
         "{}",
         {"<BR3>12345</BR3>", "", kBarcode12345, ""}},
        // 15 bytes that are not all digits: no printer command for it
        {R"([{"type":"barcode","elements":[{"rule":"ABCDEFGHIJ12345"}]}])",
         "{}",
         {"<BR3>ABCDEFGHIJ12345</BR3>", "", "", ""}},
        // YLY symbols end with no line end
        {R"([{"type":"barcode","elements":[{"rule":"123"}]},{"type":"qrcode","elements":[{"rule":"q"}]}])",
         "{}",
         {"<BR3>123</BR3><QR>q</QR>", "<QR>q</QR><BR>",
          unhex("1B 61 01 1D 48 32 1D 68 40 1D 77 02 1D 6B 49 05 7B 42 31 32 33") + "<QR>q</QR><BR>", ""}},
        {R"([{"type":"text","elements":[{"rule":"Total",
             "style":{"textAlign":"center","fontSize":"large","fontWeight":"bold"}}]}])",
         "{}",
         {"<FB><FS><center>Total</center></FS></FB>", "<B><C>Total</C></B><BR>",
          "<BOLD><B><C>Total</C></B></BOLD><BR>", ""}},
        {R"([{"type":"text","key":"o","elements":[{"key":"t","style":{"textAlign":"right"}}]}])",
         R"({"o":{"t":"Total"}})",
         {"<right>Total</right>", sp(27) + "Total<BR>", "<RIGHT>Total</RIGHT><BR>", ""}},
    };
    for (const auto& c : cases) expectAll(c.tmpl, c.data, c.want);
}

TEST(WifiRendererTest, ItemsThatWriteNothing) {
    for (
        const char* tmpl : {
            R"([{"type":"newline","elements":[{"rule":"0"}]}])",
            R"([{"type":"newline","elements":[{"rule":"-3"}]}])",
            R"([{"type":"newline","elements":[{"rule":""}]}])",
            R"([{"type":"newline","elements":[{"style":{}}]}])",
            R"([{"type":"newline","elements":[]}])",
            R"([{"type":"newline"}])",
            R"([{"type":"barcode"}, {"type":"qrcode","elements":[]}])",
            R"([{"type":"barcode","elements":[{"key":"missing"}]}, {"type":"qrcode","elements":[{"rule":""}]}])",
            R"([{"type":"text","elements":[{"key":"missing"}]}, {"type":"text"}, {"type":"text","elements":[]}])",
            R"([1, null, "separator", {}, {"type":"Separator"}, {"type":7}, []])",
        }) {
        expectAll(tmpl, "{}", {"", "", "", ""});
    }
}

TEST(WifiRendererTest, NewlinesStopAt255LineEnds) {
    auto times = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const Markups most = {times("\n", 255), times("<BR>", 255), times("<BR>", 255), ""};
    // 2000000000 fits an int, so it tests the cap of 255 alone, while the longer counts below also
    // have to be read without wrapping round.
    for (const char* rule : {"255", "256", "2000000000"}) {
        expectAll(std::string(R"([{"type":"newline","elements":[{"rule":")") + rule + R"("}]}])", "{}", most);
    }
    expectAll(R"([{"type":"newline","elements":[{"rule":"254"}]}])", "{}",
              {times("\n", 254), times("<BR>", 254), times("<BR>", 254), ""});
    // Beyond the int range a count is held at its ends: the most line ends
    // above it, none below it.
    for (const std::string& rule : std::vector<std::string>{"2147483648", "4294967296", "4294967297",
                                                            "18446744073709551617", std::string(50, '9')}) {
        // Wrapped to 32 bits 4294967297 would become 1, and 18446744073709551617 the same in 64
        // bits, so the expected 255 line ends expose a lost high part.
        expectAll(R"([{"type":"newline","elements":[{"rule":")" + rule + R"("}]}])", "{}", most);
    }
    for (const std::string& rule :
         std::vector<std::string>{"-2147483649", "-4294967295", "-4294967297", "-" + std::string(50, '9')}) {
        // Wrapping would turn -4294967295 into 1 and -2147483649 into the largest int, and either
        // would print line ends.
        expectAll(R"([{"type":"newline","elements":[{"rule":")" + rule + R"("}]}])", "{}", {"", "", "", ""});
    }
}

TEST(WifiRendererTest, LineWidthFromPaperWidth) {
    const std::string tmpl = R"([{"type":"separator"}])";
    expectAll(tmpl, "{}", {dashes(48) + "\n", dashes(48) + "<BR>", dashes(48) + "<BR>", dashes(48)}, 80);
    // Of the widths tried, 58 alone gives 32 columns; its neighbours 57 and 59, zero and a
    // negative width give 48.
    for (int width : {0, 57, 59, -58}) {
        EXPECT_EQ(generateWifiCommandsWithTemplate(tmpl, "{}", width, 2), dashes(48) + "<BR>") << width;
    }
    EXPECT_EQ(generateWifiCommandsWithTemplate(tmpl, "{}", 58, 7), dashes(32));
    EXPECT_EQ(generateWifiCommandsWithTemplate(tmpl, "{}", 58, -1), dashes(32));
}

TEST(WifiRendererTest, RowsOfColumns) {
    const std::string four = R"([{"type":"text","elements":[
        {"rule":"a","style":{"width":"50%"}},{"rule":"b","style":{"width":"50%","textAlign":"right"}},
        {"rule":"c","style":{"width":"50%"}},{"rule":"d","style":{"width":"50%"}}]}])";
    // Between a and b stand 15 spaces that fill the first column and 15 that push b to the right
    // edge, 30 in one run. The third 50% would make 1.5, so c opens a second row.
    expectAll(four, "{}",
              {"a" + sp(30) + "b\n" + "c" + sp(15) + "d" + sp(15) + "\n",
               "a" + sp(30) + "b<BR>" + "c" + sp(15) + "d" + sp(15) + "<BR>",
               "a" + sp(30) + "b<BR>" + "c" + sp(15) + "d" + sp(15) + "<BR>", ""});
    const std::string sixty = R"([{"type":"text","elements":[
        {"rule":"a","style":{"width":"60%"}},{"rule":"b","style":{"width":"60%"}}]}])";
    // 60% of 32 is 19.2, cut to 19 places: one letter and 18 spaces. Two such shares exceed 1, so
    // b gets its own line.
    EXPECT_EQ(generateWifiCommandsWithTemplate(sixty, "{}", 58, 1), "a" + sp(18) + "<BR>b" + sp(18) + "<BR>");
}

TEST(WifiRendererTest, KeptFlag) {
    // These three elements are full lines: two markers and a text. Markers do not count as
    // content, so the outcome hangs on {{t}}.
    const std::string sepNl = R"([{"type":"text","elements":[
        {"rule":"<<separator>>","style":{"width":"100%"}},
        {"rule":"{{t}}","style":{"width":"100%"}},
        {"rule":"<<newline>>","style":{"width":"100%"}}]}])";
    // Only separators and line feeds: nothing, in every dialect.
    expectAll(sepNl, R"({"t":""})", {"", "", "", ""});
    const std::string sep32 = dashes(32);
    // A full line with text keeps the whole item; in dialect 7 the full line
    // writes nothing, but keeps the minus signs.
    expectAll(sepNl, R"({"t":"Hi"})",
              {sep32 + "\nHi\n\n", sep32 + "<BR>Hi<BR><BR>", sep32 + "<BR>Hi<BR><BR>", sep32});
    // Columns write nothing in dialect 7, so they keep nothing there.
    const std::string withColumns = R"([{"type":"separator"},{"type":"text","elements":[
        {"rule":"<<separator>>","style":{"width":"100%"}},
        {"rule":"a","style":{"width":"50%"}},{"rule":"b","style":{"width":"50%"}}]}])";
    // Here dialect 7 shows one line of minus signs, from the separator item; the one inside the
    // text item is dropped with it.
    expectAll(withColumns, "{}",
              {sep32 + "\n" + sep32 + "\na" + sp(15) + "b" + sp(15) + "\n",
               sep32 + "<BR>" + sep32 + "<BR>a" + sp(15) + "b" + sp(15) + "<BR>",
               sep32 + "<BR>" + sep32 + "<BR>a" + sp(15) + "b" + sp(15) + "<BR>", sep32});
}

TEST(WifiRendererTest, Tables) {
    const char* data =
        R"({"shop":"S","rows":[{"n":"Tea","p":"3"},{"n":"Bun","p":"4","note":"hot"},{"n":"Pie"}]})";
    // Headers are filled from the top object, where shop is, and elements from each entry of rows.
    const std::string tmpl = R"([{"type":"table","key":"rows","separator":true,
        "headers":[{"rule":"{{shop}}","style":{"width":"100%","textAlign":"center"}},
                   {"rule":"<<separator>>","style":{"width":"100%"}}],
        "elements":[{"key":"n","style":{"width":"50%"}},{"key":"p","style":{"width":"50%","textAlign":"right"}},
                    {"key":"note","style":{"width":"100%"}}]}])";
    const std::string sep = dashes(32);
    auto row = [](const char* n, const char* p) {
        // Name left, price right, 32 columns together: Tea and 3 leave 28 spaces. Counting bytes
        // is enough for these ASCII texts.
        return std::string(n) + sp(static_cast<int>(32 - std::strlen(n) - std::strlen(p))) + p;
    };
    // The separator stands between rows, not after the last. Tea and Pie have no note, so that
    // full line is left out, while Pie's missing price leaves blanks in its column. In YLY the
    // centred header runs straight into the minus signs.
    expectAll(tmpl, data,
              {"<center>S</center>" + sep + "\n" + row("Tea", "3") + "\n" + sep + "\n" + row("Bun", "4") +
                   "\nhot\n" + sep + "\n" + row("Pie", "") + "\n",
               "<C>S</C><BR>" + sep + "<BR>" + row("Tea", "3") + "<BR>" + sep + "<BR>" + row("Bun", "4") +
                   "<BR>hot<BR>" + sep + "<BR>" + row("Pie", "") + "<BR>",
               "<C>S</C><BR>" + sep + "<BR>" + row("Tea", "3") + "<BR>" + sep + "<BR>" + row("Bun", "4") +
                   "<BR>hot<BR>" + sep + "<BR>" + row("Pie", "") + "<BR>",
               // the header's separator and the two between rows, always
               sep + sep + sep});

    // Without headers, or with headers that are no array: the rows alone.
    for (const char* headers : {"", R"("headers":{"rule":"x"},)", R"("headers":"x",)"}) {
        // The headers text brings its own trailing comma, so the JSON stays valid when it is
        // empty. No separator member is set, so the rows follow without minus signs.
        const std::string plain = std::string(R"([{"type":"table","key":"rows",)") + headers +
                                  R"("elements":[{"key":"n","style":{"width":"100%"}}]}])";
        EXPECT_EQ(generateWifiCommandsWithTemplate(plain, data, 58, 1), "Tea<BR>Bun<BR>Pie<BR>") << headers;
    }
}

}  // namespace
