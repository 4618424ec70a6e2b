/*
 * Lays out text and table items as rows in one item text. groupRows first cuts an element list
 * into index ranges, then runGroups walks these and calls the renderer's RowSteps, with a callback
 * deciding how a full-line element gets its text. Text items resolve their elements through
 * parseRuleText and report whether any text came out; tables run the optional header once and the
 * cell grouping again for each data row.
 */
#include "rows.h"

#include "placeholder.h"
#include "template_items.h"

std::vector<RowGroup> groupRows(const std::vector<Element>& list) {
    std::vector<RowGroup> groups;
    const size_t n = list.size();
    size_t i = 0;
    while (i < n) {
        const Element& el = list[i];
        // Tested only where a row starts: after a zero-width element, a share of 1.0 brings the
        // sum to exactly 1 and joins that row of columns instead.
        if (el.style.width == 1.0) {
            RowGroup::Kind kind = RowGroup::FullLine;
            if (el.rule == "<<separator>>") {
                kind = RowGroup::Separator;
            } else if (el.rule == "<<newline>>") {
                kind = RowGroup::LineFeed;
            }
            groups.push_back({kind, i, 1});
            ++i;
            continue;
        }
        double sum = 0.0;
        size_t j = i;
        // Shares 0.5, 0.25, 0.25, 0.5 sum to 0.5, 0.75 and 1, which closes a row of three; the
        // last 0.5 starts the next row.
        while (j < n) {
            const double t = sum + list[j].style.width;
            if (t > 1) break;
            ++j;
            // A full row ends here, or a zero-width element behind it would still be drawn in.
            if (t == 1) break;
            // Once the sum is not a number, both comparisons stay false and the rest of the list
            // joins this row.
            sum = t;  // below 1, or not a number
        }
        // Also keeps the loop moving: with j left at i, a share of 1.5 would be grouped again
        // without end.
        if (j == i) j = i + 1;  // too wide for any line: a row of its own
        groups.push_back({RowGroup::Columns, i, j - i});
        i = j;
    }
    return groups;
}

namespace {

// Runs the steps over a grouping; fullText gives a full-line element's text.
// Returns true when a full-line text or a row of columns was not empty.
template <typename FullText>
bool runGroups(std::string& out, const std::vector<RowGroup>& groups, const std::vector<Element>& list,
               const JsonValue& data, const std::string& groupKey, const RowSteps& steps, FullText fullText) {
    bool kept = false;
    for (const RowGroup& g : groups) {
        switch (g.kind) {
            case RowGroup::Separator:
                steps.separator(out);
                break;
            case RowGroup::LineFeed:
                steps.lineFeed(out);
                break;
            case RowGroup::FullLine: {
                const Element& el = list[g.first];
                std::string text = fullText(el);
                if (!text.empty()) {
                    kept = true;
                    steps.fullLine(out, text, el.style);
                }
                break;
            }
            case RowGroup::Columns: {
                // The columns step returns nothing, so growth of the text is the only sign that
                // the row held something. Separators and line feeds do not set the flag.
                const size_t before = out.size();
                steps.columns(out, data, groupKey, list.data() + g.first, g.count);
                if (out.size() != before) kept = true;
                break;
            }
        }
    }
    return kept;
}

// A full-line table cell: its rule filled from `scope`; a member of the wrong
// kind leaves the cell empty. Running out of memory passes on: a receipt
// must not come out with a cell missing.
std::string cellText(const std::string& rule, const JsonValue& scope) {
    try {
        return parseRuleStr(rule, scope);
    } catch (int) {
        return std::string();
    }
}

bool separatorFlag(const JsonValue& item) {
    const JsonValue* v = findMember(item, "separator", 9);
    if (v == nullptr) return false;
    if (v->IsBool()) return v->GetBool();
    // Integers other than 0 switch separators on; a fraction such as 1.0 or a string such as
    // "true" leaves them off.
    if (v->IsInt()) return v->GetInt() != 0;
    return false;
}

}  // namespace

bool layoutTextRows(std::string& out, const JsonValue& data, const std::string& groupKey,
                    const std::vector<Element>& list, const RowSteps& steps) {
    return runGroups(out, groupRows(list), list, data, groupKey, steps,
                     [&](const Element& el) { return parseRuleText(el.rule, groupKey, el, data); });
}

bool layoutTextItem(std::string& out, const JsonValue& item, const JsonValue& data, const RowSteps& steps) {
    const JsonValue* elementsValue = itemElements(item);
    if (elementsValue == nullptr) return false;
    const std::string groupKey = itemGroupKey(item);
    const Elements elements(*elementsValue);
    const std::vector<Element>& list = elements.list;
    // A single element skips the grouping, so its width does not matter here and a rule of
    // "<<separator>>" is treated as ordinary text. An empty list goes through the grouping, yields
    // no rows and is not kept.
    if (list.size() != 1) return layoutTextRows(out, data, groupKey, list, steps);
    const Element& el = list.front();
    const std::string text = parseRuleText(el.rule, groupKey, el, data);
    if (text.empty()) return false;
    steps.fullLine(out, text, el.style);
    return true;
}

bool layoutTable(std::string& out, const JsonValue& item, const JsonValue& data, const RowSteps& steps) {
    const std::string tableKey = itemGroupKey(item);
    if (tableKey.empty()) return false;
    const JsonValue* elementsValue = itemElements(item);
    if (elementsValue == nullptr) return false;
    const JsonValue* rows = findMember(data, tableKey);
    // Checked before the header is laid out, so a table without rows prints no header either.
    if (rows == nullptr || !rows->IsArray() || rows->Empty()) return false;
    const bool separated = separatorFlag(item);
    const std::string noGroup;

    const JsonValue* headersValue = findMember(item, "headers", 7);
    if (headersValue != nullptr && headersValue->IsArray()) {
        Elements headers(*headersValue);
        runGroups(out, groupRows(headers.list), headers.list, data, noGroup, steps, [&](const Element& el) {
            // A full-line header cell takes its text from the rule alone; its key is not looked
            // up.
            return el.rule.empty() ? std::string() : cellText(el.rule, data);
        });
    }

    Elements cells(*elementsValue);
    // The groups hold indices into cells.list, which must therefore stay unchanged while the rows
    // are laid out.
    const std::vector<RowGroup> groups = groupRows(cells.list);  // the same for every row
    const rapidjson::SizeType count = rows->Size();
    for (rapidjson::SizeType r = 0; r < count; ++r) {
        const JsonValue& row = (*rows)[r];
        // Each row serves as the data itself, with an empty group key, so cell keys and
        // placeholders name members of the row and not of the top-level data.
        runGroups(out, groups, cells.list, row, noGroup, steps, [&](const Element& el) {
            if (!el.rule.empty()) return cellText(el.rule, row);
            const JsonValue* v = findMember(row, el.key);
            return v != nullptr && v->IsString() ? stringUpToNul(*v) : std::string();
        });
        // Only between rows: three rows get two separators.
        if (separated && r + 1 < count) steps.separator(out);
    }
    return true;
}
