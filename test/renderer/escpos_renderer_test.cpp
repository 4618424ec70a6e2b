/*
 * Feeds small templates and data texts to generateWithTemplate and compares the bytes that come
 * back, written as spaced hex. The render helper makes the call and owns the buffer; items strips
 * the reset and the cut so that a test can state just the bytes between them. Expected strings are
 * built from the same hex fragments (sepLine, plainLine, N, sp) and glued with join, which keeps
 * exactly one space between bytes because the comparison is textual. Many templates end in an
 * empty newline item whose bytes 1B 64 00 show that rendering went on after the item under test.
 */
#include "escpos_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "escpos_lines.h"
#include "support/hex.h"

using testing_support::hex;
using testing_support::unhex;

namespace {

// Returns nullopt when the renderer gives no buffer, so tests can tell "no receipt" from a receipt
// with no items. The threshold is fixed at 150.
std::optional<std::string> render(const std::string& tmpl, const std::string& data, int paperWidth = 58,
                                  unsigned char* image = nullptr, int imageLen = 0) {
    // A length no receipt can have: if it is still -7 after a null result, the renderer left the
    // output parameter alone.
    int len = -7;
    unsigned char* out = generateWithTemplate(tmpl, data, paperWidth, image, imageLen, 150, len);
    if (out == nullptr) {
        EXPECT_EQ(len, -7) << "outLen written without a buffer";
        return std::nullopt;
    }
    // Copied with the explicit length because receipts contain zero bytes; the closing cut itself
    // ends in 00.
    std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(len));
    std::free(out);
    return bytes;
}

// The hex of a receipt's items, without the reset and the cut around them.
std::string items(const std::string& tmpl, const std::string& data, int paperWidth = 58) {
    // Failures come back as "null" or "bad:" plus the hex, neither of which can equal expected
    // bytes, so the mismatch shows up readably in the calling test.
    auto r = render(tmpl, data, paperWidth);
    if (!r) return "null";
    const std::string h = hex(*r);
    // An empty receipt is six bytes, or 17 characters: 5 for the reset, a space, and 11 for the
    // cut. The size check also keeps the substr below from starting before the string.
    if (h.rfind("1B 40", 0) != 0 || h.size() < 17 || h.substr(h.size() - 11) != "1D 56 42 00")
        return "bad:" + h;
    // Cuts 6 characters in front ("1B 40 ") and 12 behind (" 1D 56 42 00"). A receipt whose one
    // item is 0A has 20 characters, so substr(6, 2) leaves "0A".
    return h.size() == 17 ? "" : h.substr(6, h.size() - 18);
}

std::string a(const std::string& text) { return hex(text); }
std::string rep(const char* byte, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i ? " " : "") + std::string(byte);
    return out;
}
std::string sp(int n) { return rep("20", n); }
// Sets left alignment, normal size and normal print mode before the dashes, so the line looks the
// same whatever was printed before it.
std::string sepLine(int width) { return "1B 61 00 1D 21 00 1B 21 00 " + rep("2D", width) + " 0A"; }
const std::string N = "1D 21 00 1B 45 00";  // size and emphasis of a plain column piece
// A text on a line of its own starts with an alignment command; pieces of a column row start with
// N instead and are aligned by spaces.
std::string plainLine(const std::string& text) { return "1B 61 00 1D 21 00 1B 45 00 " + a(text) + " 0A"; }
// Empty parts are left out along with their space, so an item expected to print nothing can be
// passed as "".
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        out += (out.empty() ? "" : " ") + p;
    }
    return out;
}

// The data must be a JSON object, otherwise there is no receipt at all. A template that is not an
// array is milder: it still gives the reset and the cut, with nothing between.
TEST(EscPosRendererTest, FrameOfTheReceipt) {
    auto r = render("[]", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(hex(*r), "1B 40 1D 56 42 00");
    for (const char* data : {"[]", "", "not json", "1", "\"s\"", "{} {}", "{"}) {
        EXPECT_FALSE(render("[]", data)) << data;
        EXPECT_FALSE(render(R"([{"type":"separator"}])", data)) << data;
    }
    for (const char* tmpl : {"{}", "5", "not json", "", "[] []", R"({"type":"separator"})"}) {
        EXPECT_EQ(items(tmpl, "{}"), "") << tmpl;
    }
    // A NUL byte makes a text no JSON, wherever it stands.
    const std::string junk("\0junk", 5);
    EXPECT_FALSE(render("[]", "{}" + junk));
    EXPECT_EQ(items(R"([{"type":"separator"}])" + junk, "{}"), "");
}

// An image needs both a pointer and a positive length. Missing either one is no error: the receipt
// comes out without a picture.
TEST(EscPosRendererTest, ImageArgumentsWithoutBytesPrintNothing) {
    unsigned char byte = 0;
    EXPECT_EQ(hex(*render("[]", "{}", 58, &byte, 0)), "1B 40 1D 56 42 00");
    EXPECT_EQ(hex(*render("[]", "{}", 58, &byte, -1)), "1B 40 1D 56 42 00");
    EXPECT_EQ(hex(*render("[]", "{}", 58, nullptr, 100)), "1B 40 1D 56 42 00");
}

// Entries that are no object, or have no usable type, are passed over without ending the loop: the
// newline in their midst still prints its feed.
TEST(EscPosRendererTest, SkippedEntries) {
    EXPECT_EQ(items(R"([1, "separator", null, {}, {"type":"Text"}, {"type":5}, {"type":""},
                        {"type":"newline","elements":[{"rule":"1"}]}, [], {"type":"table"}])",
                    "{}"),
              "1B 64 01");
}

// Width 58 alone selects 32 characters; even 57, zero and a negative width fall to 48, so this is
// an exact match and not a range. The rule given to the separator has no effect on its dashes.
TEST(EscPosRendererTest, SeparatorWidths) {
    const struct {
        int paper;
        int width;
    } cases[] = {{58, 32}, {80, 48}, {76, 48}, {0, 48}, {-58, 48}, {57, 48}};
    for (const auto& c : cases) {
        EXPECT_EQ(items(R"([{"type":"separator","elements":[{"rule":"x"}]}])", "{}", c.paper),
                  sepLine(c.width))
            << c.paper;
    }
}

// The count is the leading number in the first element's rule, sent as its low byte: 300 is 0x12C
// and gives 2C, -1 gives FF. Text without a leading number counts as 0, and placeholders are not
// filled in, so {{n}} is 0 although n is "5".
TEST(EscPosRendererTest, NewlineCounts) {
    const struct {
        const char* elements;
        const char* bytes;
    } cases[] = {
        {R"([{"rule":"3"}])", "1B 64 03"},
        {R"([{"rule":"300"}])", "1B 64 2C"},
        {R"([{"rule":"2 x"}])", "1B 64 02"},
        {R"([{"rule":" 4"}])", "1B 64 04"},
        {R"([{"rule":""}])", "1B 64 00"},
        {R"([{"rule":"x3"}])", "1B 64 00"},
        {R"([{"key":"k"}])", "1B 64 00"},
        {"[]", "1B 64 00"},
        {"{}", "1B 64 00"},
        {R"([{"rule":"-1"}])", "1B 64 FF"},
        {R"([{"rule":"{{n}}"}])", "1B 64 00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items(std::string(R"([{"type":"newline","key":"g","elements":)") + c.elements + "}]",
                        R"({"n":"5"})"),
                  c.bytes)
            << c.elements;
    }
    // Without an elements member there is no feed command at all, unlike an empty list, which
    // sends a feed of 0.
    EXPECT_EQ(items(R"([{"type":"newline"}])", "{}"), "");
}

// Counts beyond the int range are held at its ends, INT_MAX (low byte FF) and
// INT_MIN (low byte 00), whatever the size of long; blanks are those of the C
// locale, digits ASCII only.
TEST(EscPosRendererTest, NewlineCountsBeyondTheIntRange) {
    // Several cases separate clamping from wrapping: 4294967297 would wrap to 1 and send 01, but
    // is held at INT_MAX and sends FF; -4294967295 would also wrap to 1, but sends 00. The hundred
    // zeros before 258 must not count as overflow: 258 is 0x102, so 02.
    const std::string nines(50, '9');
    const struct {
        std::string rule;
        const char* bytes;
    } cases[] = {
        {"2147483647", "1B 64 FF"},
        {"2147483648", "1B 64 FF"},
        {"4294967296", "1B 64 FF"},
        {"4294967297", "1B 64 FF"},
        {"9223372036854775808", "1B 64 FF"},
        {nines, "1B 64 FF"},
        {"-2147483648", "1B 64 00"},
        {"-2147483649", "1B 64 00"},
        {"-4294967295", "1B 64 00"},
        {"-" + nines, "1B 64 00"},
        {"+3", "1B 64 03"},
        {"-0", "1B 64 00"},
        {R"( \t\n\u000b\f\r3)", "1B 64 03"},
        {R"(\u00a03)", "1B 64 00"},
        {R"(\uff13)", "1B 64 00"},
        {"++3", "1B 64 00"},
        {"+-3", "1B 64 00"},
        {std::string(100, '0') + "258", "1B 64 02"},
        {"2147483648x", "1B 64 FF"},
        {R"(3\u00004)", "1B 64 03"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items(R"([{"type":"newline","elements":[{"rule":")" + c.rule + R"("}]}])", "{}"), c.bytes)
            << c.rule;
    }
}

// A string key on the item moves the lookup into that member, so "name" gives Shop instead of Tea;
// the numeric key 7 is ignored. A number as value, a missing member, or elements that are no list
// print nothing, not even a line feed.
TEST(EscPosRendererTest, OneElementText) {
    const char* data = R"({"name":"Tea","shop":{"name":"Shop"},"n":1})";
    const struct {
        const char* item;
        std::string bytes;
    } cases[] = {
        {R"({"type":"text","elements":[{"key":"name"}]})", plainLine("Tea")},
        {R"({"type":"text","key":"shop","elements":[{"key":"name"}]})", plainLine("Shop")},
        {R"({"type":"text","key":7,"elements":[{"key":"name"}]})", plainLine("Tea")},
        {R"({"type":"text","elements":[{"rule":"{{name}}!","style":{"textAlign":"right","fontWeight":"bold"}}]})",
         "1B 61 02 1D 21 00 1B 45 0F 54 65 61 21 0A"},
        {R"({"type":"text","elements":[{"key":"n"}]})", ""},
        {R"({"type":"text","elements":[{"key":"missing"}]})", ""},
        {R"({"type":"text","elements":[]})", ""},
        {R"({"type":"text"})", ""},
        {R"({"type":"text","elements":{"key":"name"}})", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items(std::string("[") + c.item + R"(, {"type":"newline","elements":[]}])", data),
                  join({c.bytes, "1B 64 00"}))
            << c.item;
    }
}

// An element of half the line width. The pointer refers to a per-thread string that the next call
// overwrites, so copy it into a std::string first, as the element lists below do. An empty rule
// leaves the text to the key.
const char* half(const char* key, const char* rule = "") {
    static thread_local std::string s;
    s = std::string(R"({"key":")") + key + R"(","rule":")" + rule + R"(","style":{"width":"50%"}})";
    return s.c_str();
}

std::string textItem(const std::vector<std::string>& elements) {
    std::string out = R"([{"type":"text","elements":[)";
    for (size_t i = 0; i < elements.size(); ++i) out += (i ? "," : "") + elements[i];
    return out + "]}]";
}

std::string full(const char* rule) {
    return std::string(R"({"rule":")") + rule + R"(","style":{"width":"100%"}})";
}

// Elements fill a line until the next width would take it past 100%. At 58 mm a line has 32
// characters: 50% is 16, so "A" gets 15 spaces, and 60% is 19.2, cut to 19, so it gets 18.
TEST(EscPosRendererTest, TextItemsInRows) {
    const char* data = R"({"a":"A","b":"B","c":"C","d":"D","e":""})";
    // One half-width column without its line feed; a full-width element that follows must first
    // close this row.
    const std::string halfA = N + " " + a("A") + " " + sp(15);
    // Four halves: two lines of two columns.
    EXPECT_EQ(items(textItem({half("a"), half("b"), half("c"), half("d")}), data),
              join({N, a("A"), sp(15), N, a("B"), sp(15), "0A", N, a("C"), sp(15), N, a("D"), sp(15), "0A"}));
    // 60% and 60%: one column of 19 on each of two lines.
    EXPECT_EQ(items(R"([{"type":"text","elements":[{"key":"a","style":{"width":"60%"}},
                                                 {"key":"b","style":{"width":"60%"}}]}])",
                    data),
              join({N, a("A"), sp(18), "0A", N, a("B"), sp(18), "0A"}));
    // A full line between two halves: three lines.
    EXPECT_EQ(items(textItem({half("a"), full("{{c}}"), half("b")}), data),
              join({halfA, "0A", plainLine("C"), N, a("B"), sp(15), "0A"}));
    // Elements without a width: one group whose columns print nothing.
    EXPECT_EQ(items(textItem({R"({"key":"a"})", R"({"key":"b"})"}), data), "");
    // 150% forms a row of its own, 48 columns at 58 mm.
    EXPECT_EQ(items(R"([{"type":"text","elements":[{"key":"a","style":{"width":"150%"}},
                                                 {"key":"b","style":{"width":"50%"}}]}])",
                    data),
              join({N, a("A"), sp(47), "0A", N, a("B"), sp(15), "0A"}));
}

// Separators and newlines written as <<...>> inside a text item do not justify printing by
// themselves. If no text comes out, as with an empty string or a number member, the whole item is
// dropped, including a separator that stood before the text.
TEST(EscPosRendererTest, KeptFlag) {
    const char* data = R"({"t":"Thanks","e":"","n":3})";
    const struct {
        std::vector<std::string> elements;
        std::string bytes;
    } cases[] = {
        {{full("<<separator>>"), full("<<newline>>")}, ""},
        {{full("<<separator>>"), full("{{e}}"), full("<<newline>>")}, ""},
        {{full("<<separator>>"), full("{{n}}"), full("<<newline>>")}, ""},
        {{full("<<separator>>"), full("{{t}}"), full("<<newline>>")},
         join({sepLine(32), plainLine("Thanks"), "1B 64 01"})},
        // A row of columns with an empty text still lays out spaces and keeps the item.
        {{full("<<separator>>"), half("e")}, join({sepLine(32), N, sp(16), "0A"})},
    };
    for (const auto& c : cases) EXPECT_EQ(items(textItem(c.elements), data), c.bytes);
}

// Besides the three rows this holds members of other types, which serve as table keys that must
// not work.
const char* kRows = R"({"title":"T","num":5,"rows":[{"n":"a","q":"1"},{"n":"b","q":"2"},{"n":"c","q":"3"}],
                        "str":"s","obj":{"n":"x"},"empty":[]})";
const char* kCells =
    R"([{"key":"n","style":{"width":"50%"}},{"key":"q","style":{"width":"50%","textAlign":"right"}}])";

// Both columns are 16 wide; the left one is padded after its text, the right-aligned one before
// it.
std::string rowLine(const char* n, const char* q) { return join({N, a(n), sp(15), N, sp(15), a(q), "0A"}); }

// The extra text must hold at least one member and no trailing comma, because a comma is added
// before elements.
std::string table(const std::string& extra, const char* elements = kCells) {
    return std::string(R"([{"type":"table",)") + extra + R"(,"elements":)" + elements +
           R"(}, {"type":"newline","elements":[]}])";
}

// The flag counts when it is true or a nonzero integer that fits an int. 1.0 and 1e0 parse as
// doubles and 4294967296 is too large, so these leave the separators off. Three rows get two
// separators, none before the first or after the last.
TEST(EscPosRendererTest, TableSeparators) {
    const std::string rows = join({rowLine("a", "1"), rowLine("b", "2"), rowLine("c", "3")});
    const std::string separated =
        join({rowLine("a", "1"), sepLine(32), rowLine("b", "2"), sepLine(32), rowLine("c", "3")});
    const struct {
        const char* flag;
        std::string bytes;
    } cases[] = {
        {"true", separated}, {"2", separated}, {"-1", separated},    {"false", rows},
        {"0", rows},         {"1.5", rows},    {"1.0", rows},        {"1e0", rows},
        {"\"yes\"", rows},   {"null", rows},   {"4294967296", rows},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(items(table(std::string(R"("key":"rows","separator":)") + c.flag), kRows),
                  join({c.bytes, "1B 64 00"}))
            << c.flag;
    }
    EXPECT_EQ(items(table(R"("key":"rows")"), kRows), join({rows, "1B 64 00"}));
}

// Header cells take their placeholders from the top-level data, not from a row: {{title}} becomes
// T. An unknown placeholder stays as written, and headers that are no list are ignored while the
// rows still print.
TEST(EscPosRendererTest, TableHeaders) {
    const std::string rows = join({rowLine("a", "1"), rowLine("b", "2"), rowLine("c", "3")});
    const std::string headers =
        R"("headers":[{"rule":"Name","style":{"width":"50%"}},{"rule":"{{title}}","style":{"width":"50%"}}])";
    EXPECT_EQ(items(table(std::string(R"("key":"rows",)") + headers), kRows),
              join({N, a("Name"), sp(12), N, a("T"), sp(15), "0A", rows, "1B 64 00"}));
    EXPECT_EQ(items(table(R"("key":"rows","headers":{"rule":"x"})"), kRows), join({rows, "1B 64 00"}));
    // Full-line header cells: an empty rule prints nothing, a number member
    // empties only its own cell.
    EXPECT_EQ(items(table(R"("key":"rows","headers":[)" + full("") + "," + full("{{num}}") + "," +
                          full("{{title}} {{nope}}") + "]"),
                    kRows),
              join({plainLine("T {{nope}}"), rows, "1B 64 00"}));
    // Header only: the header and the separators between the empty rows.
    EXPECT_EQ(items(table(std::string(R"("key":"rows","separator":true,)") + headers, "[]"), kRows),
              join({N, a("Name"), sp(12), N, a("T"), sp(15), "0A", sepLine(32), sepLine(32), "1B 64 00"}));
}

// The header depends on the rows: when the key does not lead to a non-empty array, it is dropped
// too.
TEST(EscPosRendererTest, TablesThatPrintNothing) {
    const std::string headers = R"("headers":[{"rule":"H","style":{"width":"100%"}}])";
    for (const char* key : {"", R"("key":"",)", R"("key":"none",)", R"("key":"str",)", R"("key":"obj",)",
                            R"("key":"empty",)", R"("key":5,)"}) {
        EXPECT_EQ(items(table(key + headers), kRows), "1B 64 00") << key;
    }
    // A missing elements member suppresses the header as well, whereas an empty elements list,
    // tested above, keeps it.
    EXPECT_EQ(items(std::string(R"([{"type":"table","key":"rows",)") + headers + R"(}])", kRows), "");
}

// Each cell is looked up in its own row. A number under q empties that cell only. The rows "plain"
// and 7 have no members, so the key cell prints nothing and the rule keeps {{n}} as literal text.
TEST(EscPosRendererTest, TableRowCells) {
    const char* data = R"({"rows":[{"n":"a","q":5}, "plain", 7, {"n":"b","q":"2"}]})";
    const std::string cells =
        "[" + std::string(R"({"key":"q","style":{"width":"100%"}})") + "," + full("<{{n}}>") + "]";
    EXPECT_EQ(items(table(R"("key":"rows")", cells.c_str()), data),
              join({plainLine("<a>"), plainLine("<{{n}}>"), plainLine("<{{n}}>"), plainLine("2"),
                    plainLine("<b>"), "1B 64 00"}));
}

// Each round adds 38 bytes of text line and 58 of separator at 48 characters, so 80 rounds plus
// the six frame bytes make 7686. Any byte lost or moved while the output grows would show in the
// comparison.
TEST(EscPosRendererTest, GrowsPastTheFirstKilobyte) {
    std::string tmpl = "[";
    std::string expected = "\x1B\x40";
    for (int i = 0; i < 80; ++i) {
        if (i) tmpl += ",";
        tmpl += R"({"type":"text","elements":[{"rule":"line {{n}} of a long receipt"}]})";
        expected += unhex(plainLine("line 12345 of a long receipt"));
        tmpl += R"(,{"type":"separator"})";
        expected += unhex(sepLine(48));
    }
    tmpl += "]";
    expected += "\x1D\x56\x42";
    // Added as a single character, since appending a literal stops at its first NUL.
    expected += '\0';
    auto r = render(tmpl, R"({"n":"12345"})", 80);
    ASSERT_TRUE(r);
    EXPECT_GT(r->size(), 4096u);
    EXPECT_EQ(hex(*r), hex(expected));
}

// A million nested arrays would exhaust the stack of a recursive parser or destructor, so reaching
// the end is part of the check. As data the text is no object and gives no receipt; as a template
// it prints nothing.
TEST(EscPosRendererTest, DeepJsonNeverOverflowsTheStack) {
    const size_t depth = 1000000;
    const std::string open(depth, '[');
    const std::string closed = open + std::string(depth, ']');
    EXPECT_FALSE(render("[]", open));
    EXPECT_FALSE(render("[]", closed));
    EXPECT_EQ(items(open, "{}"), "");
    EXPECT_EQ(items(closed, "{}"), "");
    // Here the deep value is valid but useless, once as a template entry and once as a data
    // member, and the separator beside it must still print.
    EXPECT_EQ(items(R"([{"type":"separator"},)" + closed + "]", R"({"a":)" + closed + "}"), sepLine(32));
}

}  // namespace
