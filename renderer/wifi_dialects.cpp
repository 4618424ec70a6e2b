/*
 * Writes styled lines and rows of columns in three markup dialects that differ only by the entries
 * of one constant table. Full lines pick their tags from that table as they are written. Column
 * pieces take opening and closing texts joined at compile time, which a small policy object hands
 * to the shared column layout. The functions named after a dialect only fix its number and pass on
 * to the same code as the run-time ones.
 */
#include "wifi_dialects.h"

#include <climits>
#include <string_view>

#include "columns.h"
#include "text_measure.h"

struct MarkupTags {
    const char* open;
    const char* close;
};

struct MarkupDialect {
    int id;
    MarkupTags center;
    MarkupTags right;  // no tags: spaces in front up to the line width
    MarkupTags large;
    MarkupTags largeH;
    MarkupTags largeW;
    MarkupTags bold;  // empty tags: the dialect has no emphasis
    bool lineEndOnlyWhenLeft;
    bool largeWHalves;  // "large" always halves a column's width
    const char* lineEnd;
};

namespace {

// These values are the public dialect numbers and also the indexes into kDialects and kFrames, so
// the enum, the table order and each entry's id have to change together.
enum { kYLY, k365, kFeiE };

constexpr MarkupDialect kDialects[3] = {
    {kYLY,
     {"<center>", "</center>"},
     {"<right>", "</right>"},
     {"<FS>", "</FS>"},
     {"<FH2>", "</FH2>"},
     {"<FW>", "</FW>"},
     {"<FB>", "</FB>"},
     true,
     true,
     "\n"},
    {k365,
     {"<C>", "</C>"},
     {nullptr, nullptr},
     {"<B>", "</B>"},
     {"<L>", "</L>"},
     {"<W>", "</W>"},
     {"", ""},
     false,
     false,
     "<BR>"},
    {kFeiE,
     {"<C>", "</C>"},
     {"<RIGHT>", "</RIGHT>"},
     {"<B>", "</B>"},
     {"<L>", "</L>"},
     {"<W>", "</W>"},
     {"<BOLD>", "</BOLD>"},
     false,
     false,
     "<BR>"},
};

// The one size a style gets: "large" before largeH before largeW. 0 is normal.
constexpr int sizeChoice(bool large, bool largeH, bool largeW) {
    // A style with several flags set still gets a single size: large and largeW together give 1,
    // so size tags do not nest.
    return large ? 1 : largeH ? 2 : largeW ? 3 : 0;
}

constexpr const MarkupTags* sizeTags(const MarkupDialect& d, int size) {
    return size == 1 ? &d.large : size == 2 ? &d.largeH : size == 3 ? &d.largeW : nullptr;
}

// Tags joined into one text at compile time.
struct TagText {
    // The longest joined text is 11 characters, as in "</W></BOLD>". One that outgrew the array
    // would stop the build, since kFrames is evaluated at compile time.
    char text[24] = {};
    size_t size = 0;

    // The tag must not be null. The one null pair in the table, the right alignment of 365, is not
    // used for frames.
    constexpr void add(const char* tag) {
        while (*tag != '\0') text[size++] = *tag++;
    }
    std::string_view view() const { return std::string_view(text, size); }
};

// What stands around a column piece, by dialect, size choice and emphasis:
// the size tag inside the emphasis tag.
struct Frames {
    TagText before[3][4][2];
    TagText after[3][4][2];
};

constexpr Frames makeFrames() {
    Frames f;
    for (int d = 0; d < 3; ++d) {
        for (int size = 0; size < 4; ++size) {
            const MarkupTags* tags = sizeTags(kDialects[d], size);
            for (int bold = 0; bold < 2; ++bold) {
                // Emphasis is added first here and last in the closing text, so the tags nest:
                // FeiE with size 1 and bold gives "<BOLD><B>" and "</B></BOLD>". In 365 the empty
                // emphasis tags make the bold and plain frames equal.
                if (bold) f.before[d][size][bold].add(kDialects[d].bold.open);
                if (tags != nullptr) {
                    f.before[d][size][bold].add(tags->open);
                    f.after[d][size][bold].add(tags->close);
                }
                if (bold) f.after[d][size][bold].add(kDialects[d].bold.close);
            }
        }
    }
    return f;
}

constexpr Frames kFrames = makeFrames();

// The end of the run of ASCII bytes from pos, at most `stop`.
size_t asciiRunEnd(const std::string& text, size_t pos, size_t stop) {
    while (pos < stop && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
    return pos;
}

// Display width and cut of UTF-8 text; an ASCII run is one column a byte, so
// only the rest goes through the character walk.
int utf8Width(const std::string& text, size_t pos) {
    const size_t ascii = asciiRunEnd(text, pos, text.size());
    int used = 0;
    // INT_MAX makes the cut run to the end of the text, so only its column count matters. "ab"
    // followed by E5 95 8A measures 2 + 2 = 4.
    if (ascii < text.size()) cutUtf8(text, ascii, INT_MAX, used);
    return static_cast<int>(ascii - pos) + used;
}

size_t utf8Cut(const std::string& text, size_t pos, int limit, int& used) {
    const size_t room = limit > 0 ? static_cast<size_t>(limit) : 0;
    // Needs pos within the text, or the unsigned subtraction wraps. A limit of zero or less puts
    // stop at pos, which gives an empty piece with used at 0.
    const size_t stop = text.size() - pos < room ? text.size() : pos + room;
    const size_t ascii = asciiRunEnd(text, pos, stop);
    used = static_cast<int>(ascii - pos);
    // Either the text has ended or the limit is filled, and no character is narrower than one
    // column, so nothing more fits.
    if (ascii == stop) return ascii;
    int rest = 0;
    // The walk gets only the columns left over: "abc" and a wide character at limit 4 leave 1, so
    // the cut stays at 3 with used at 3.
    const size_t end = cutUtf8(text, ascii, limit - used, rest);
    used += rest;
    return end;
}

// Rows of columns in UTF-8, by display width, each piece in its tags; what
// stands outside the tags prints at normal width.
struct MarkupColumns {
    const MarkupDialect& d;
    const char* lineEnd;
    static constexpr int widthAtRowStart = 1;

    std::string prepare(std::string&& utf8) const { return std::move(utf8); }
    int measure(const std::string& text, size_t pos) const { return utf8Width(text, pos); }
    size_t cut(const std::string& text, size_t pos, int limit, int& used) const {
        return utf8Cut(text, pos, limit, used);
    }
    bool halves(const ElementStyle& style) const {
        // A largeW style that isLarge does not accept halves the column in YLY only.
        return isLarge(style) || (d.largeWHalves && style.largeW);
    }
    std::string_view before(const ElementStyle& style) const {
        return kFrames.before[d.id][sizeChoice(isLarge(style), style.largeH, style.largeW)][isBold(style)]
            .view();
    }
    std::string_view after(const ElementStyle& style) const {
        return kFrames.after[d.id][sizeChoice(isLarge(style), style.largeH, style.largeW)][isBold(style)]
            .view();
    }
    // The closing tags of a piece end whatever its opening tags began, so what follows is at
    // normal width for any style, and normalWidth has nothing to write.
    int widthAfter(int) const { return 1; }
    void normalWidth(std::string&) const {}
};

std::string line(int d, const std::string& text, int lineWidth, const ElementStyle& style) {
    std::string out;
    appendMarkupLine(out, kDialects[d], text, lineWidth, style);
    return out;
}

std::string columns(int d, const JsonValue& data, const std::string& groupKey,
                    const std::vector<Element>& cols, int lineWidth) {
    std::string out;
    appendMarkupColumns(out, kDialects[d], data, groupKey, cols.data(), cols.size(), lineWidth);
    return out;
}

// d must be one of the three enum values, as it indexes the frames directly. With no flag set both
// frames are empty and the piece goes in bare.
void cell(int d, std::string& line, bool large, bool largeH, bool largeW, bool bold,
          const std::string& piece) {
    const int size = sizeChoice(large, largeH, largeW);
    line += kFrames.before[d][size][bold].view();
    line += piece;
    line += kFrames.after[d][size][bold].view();
}

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run and is not the
// caller's to free.
const MarkupDialect* markupDialect(int dialect) {
    return dialect >= kYLY && dialect <= kFeiE ? &kDialects[dialect] : nullptr;
}

const char* markupLineEnd(const MarkupDialect& dialect) { return dialect.lineEnd; }

void appendMarkupLine(std::string& out, const MarkupDialect& d, const std::string& text, int lineWidth,
                      const ElementStyle& style) {
    const int align = alignCode(style);
    const bool bold = isBold(style);
    const MarkupTags* size = sizeTags(d, sizeChoice(isLarge(style), style.largeH, style.largeW));
    // Tags open in the order emphasis, size, alignment and close in reverse: a bold, centred FeiE
    // line of size 1 is "<BOLD><B><C>text</C></B></BOLD><BR>".
    if (bold) out += d.bold.open;
    if (size != nullptr) out += size->open;
    if (align == 1) {
        out += d.center.open;
        out += text;
        out += d.center.close;
    } else if (align == 2 && d.right.open != nullptr) {
        out += d.right.open;
        out += text;
        out += d.right.close;
    } else {
        // Only 365 gets here with right alignment, having no tag for it. A text of 10 columns on a
        // line of 32 gets 22 spaces; one that fills the line or passes it gets none, which also
        // keeps a negative count out of the cast.
        if (align == 2) {
            const int spaces = lineWidth - asciiCountFromUtf8(text);
            if (spaces > 0) out.append(static_cast<size_t>(spaces), ' ');
        }
        out += text;
    }
    if (size != nullptr) out += size->close;
    if (bold) out += d.bold.close;
    if (!d.lineEndOnlyWhenLeft || align == 0) out += d.lineEnd;
}

void appendMarkupColumns(std::string& out, const MarkupDialect& d, const JsonValue& data,
                         const std::string& groupKey, const Element* first, size_t count, int lineWidth) {
    layoutColumns(out, data, groupKey, first, count, lineWidth, MarkupColumns{d, d.lineEnd});
}

std::string templateYLYTextWithText(const std::string& text, const ElementStyle& style) {
    // The width can be 0 because YLY has a tag for right alignment, so the branch that counts
    // spaces is not reached.
    return line(kYLY, text, 0, style);
}

std::string template365TextWithText(const std::string& text, int lineWidth, const ElementStyle& style) {
    return line(k365, text, lineWidth, style);
}

std::string templateFeiETextWithText(const std::string& text, int lineWidth, const ElementStyle& style) {
    return line(kFeiE, text, lineWidth, style);
}

std::string templateYLYMultiText(const JsonValue& data, const std::string& groupKey,
                                 const std::vector<Element>& cols, int lineWidth) {
    return columns(kYLY, data, groupKey, cols, lineWidth);
}

std::string template365MultiText(const JsonValue& data, const std::string& groupKey,
                                 const std::vector<Element>& cols, int lineWidth) {
    return columns(k365, data, groupKey, cols, lineWidth);
}

std::string templateFeiEMultiText(const JsonValue& data, const std::string& groupKey,
                                  const std::vector<Element>& cols, int lineWidth) {
    return columns(kFeiE, data, groupKey, cols, lineWidth);
}

void templateYLYMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                              const std::string& piece) {
    cell(kYLY, line, large, largeH, largeW, bold, piece);
}

void template365MultiTextCell(std::string& line, bool large, bool largeH, bool largeW,
                              const std::string& piece) {
    // Passing false loses nothing, as the emphasis tags of 365 are empty.
    cell(k365, line, large, largeH, largeW, false, piece);
}

void templateFeiEMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                               const std::string& piece) {
    cell(kFeiE, line, large, largeH, largeW, bold, piece);
}
