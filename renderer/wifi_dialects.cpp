#include "wifi_dialects.h"

#include <climits>

#include "columns.h"
#include "text_measure.h"

struct MarkupTags {
    const char* open;
    const char* close;
};

struct MarkupDialect {
    MarkupTags center;
    MarkupTags right;  // no tags: spaces in front up to the line width
    MarkupTags large;
    MarkupTags largeH;
    MarkupTags largeW;
    MarkupTags bold;  // empty tags: the dialect has no emphasis
    bool lineEndOnlyWhenLeft;
    ColumnFormat columns;  // its line end is the dialect's
};

namespace {

enum { kYLY, k365, kFeiE };

extern const MarkupDialect kDialects[3];

// The one size tag a style gets: "large" before largeH before largeW.
const MarkupTags* sizeTags(const MarkupDialect& d, bool large, bool largeH, bool largeW) {
    if (large) return &d.large;
    if (largeH) return &d.largeH;
    if (largeW) return &d.largeW;
    return nullptr;
}

template <int D>
void cellFrame(bool large, bool largeH, bool largeW, bool bold, std::string& before, std::string& after) {
    const MarkupDialect& d = kDialects[D];
    const MarkupTags* size = sizeTags(d, large, largeH, largeW);
    if (bold) before += d.bold.open;
    if (size != nullptr) {
        before += size->open;
        after += size->close;
    }
    if (bold) after += d.bold.close;
}

void keepUtf8(std::string&) {}

int utf8Width(const std::string& text, size_t pos) {
    int used = 0;
    cutUtf8(text, pos, INT_MAX, used);
    return used;
}

template <int D>
constexpr ColumnFormat markupColumns(bool largeWHalves, const char* lineEnd) {
    return {keepUtf8, utf8Width, cutUtf8, largeWHalves, cellFrame<D>, lineEnd};
}

const MarkupDialect kDialects[3] = {
    {{"<center>", "</center>"},
     {"<right>", "</right>"},
     {"<FS>", "</FS>"},
     {"<FH2>", "</FH2>"},
     {"<FW>", "</FW>"},
     {"<FB>", "</FB>"},
     true,
     markupColumns<kYLY>(true, "\n")},
    {{"<C>", "</C>"},
     {nullptr, nullptr},
     {"<B>", "</B>"},
     {"<L>", "</L>"},
     {"<W>", "</W>"},
     {"", ""},
     false,
     markupColumns<k365>(false, "<BR>")},
    {{"<C>", "</C>"},
     {"<RIGHT>", "</RIGHT>"},
     {"<B>", "</B>"},
     {"<L>", "</L>"},
     {"<W>", "</W>"},
     {"<BOLD>", "</BOLD>"},
     false,
     markupColumns<kFeiE>(false, "<BR>")},
};

std::string line(int d, const std::string& text, int lineWidth, const ElementStyle& style) {
    std::string out;
    appendMarkupLine(out, kDialects[d], text, lineWidth, style);
    return out;
}

std::string columns(int d, const rapidjson::Value& data, const std::string& groupKey,
                    const std::vector<Element>& cols, int lineWidth) {
    std::string out;
    appendMarkupColumns(out, kDialects[d], data, groupKey, cols.data(), cols.size(), lineWidth);
    return out;
}

void cell(int d, std::string& line, bool large, bool largeH, bool largeW, bool bold,
          const std::string& piece) {
    std::string before, after;
    kDialects[d].columns.cellFrame(large, largeH, largeW, bold, before, after);
    line += before;
    line += piece;
    line += after;
}

}  // namespace

const MarkupDialect* markupDialect(int dialect) {
    return dialect >= kYLY && dialect <= kFeiE ? &kDialects[dialect] : nullptr;
}

const char* markupLineEnd(const MarkupDialect& dialect) { return dialect.columns.lineEnd; }

void appendMarkupLine(std::string& out, const MarkupDialect& d, const std::string& text, int lineWidth,
                      const ElementStyle& style) {
    const int align = alignCode(style);
    const bool bold = isBold(style);
    const MarkupTags* size = sizeTags(d, isLarge(style), style.largeH, style.largeW);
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
        if (align == 2) {
            const int spaces = lineWidth - asciiCountFromUtf8(text);
            if (spaces > 0) out.append(static_cast<size_t>(spaces), ' ');
        }
        out += text;
    }
    if (size != nullptr) out += size->close;
    if (bold) out += d.bold.close;
    if (!d.lineEndOnlyWhenLeft || align == 0) out += d.columns.lineEnd;
}

void appendMarkupColumns(std::string& out, const MarkupDialect& d, const rapidjson::Value& data,
                         const std::string& groupKey, const Element* first, size_t count, int lineWidth) {
    layoutColumns(out, data, groupKey, first, count, lineWidth, d.columns);
}

std::string templateYLYTextWithText(const std::string& text, const ElementStyle& style) {
    return line(kYLY, text, 0, style);
}

std::string template365TextWithText(const std::string& text, int lineWidth, const ElementStyle& style) {
    return line(k365, text, lineWidth, style);
}

std::string templateFeiETextWithText(const std::string& text, int lineWidth, const ElementStyle& style) {
    return line(kFeiE, text, lineWidth, style);
}

std::string templateYLYMultiText(const rapidjson::Value& data, const std::string& groupKey,
                                 const std::vector<Element>& cols, int lineWidth) {
    return columns(kYLY, data, groupKey, cols, lineWidth);
}

std::string template365MultiText(const rapidjson::Value& data, const std::string& groupKey,
                                 const std::vector<Element>& cols, int lineWidth) {
    return columns(k365, data, groupKey, cols, lineWidth);
}

std::string templateFeiEMultiText(const rapidjson::Value& data, const std::string& groupKey,
                                  const std::vector<Element>& cols, int lineWidth) {
    return columns(kFeiE, data, groupKey, cols, lineWidth);
}

void templateYLYMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                              const std::string& piece) {
    cell(kYLY, line, large, largeH, largeW, bold, piece);
}

void template365MultiTextCell(std::string& line, bool large, bool largeH, bool largeW,
                              const std::string& piece) {
    cell(k365, line, large, largeH, largeW, false, piece);
}

void templateFeiEMultiTextCell(std::string& line, bool large, bool largeH, bool largeW, bool bold,
                               const std::string& piece) {
    cell(kFeiE, line, large, largeH, largeW, bold, piece);
}
