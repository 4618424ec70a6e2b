/*
 * Checks how a list of elements is divided into printed lines by width share and rule. groupsOf
 * builds the elements, runs groupRows and writes the groups as a short text, so that a whole
 * grouping can be compared as one string.
 */
#include "rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The groups as text: [0 1] a row of columns, F2 a full line, S3 a separator,
// N4 a line feed.
std::string groupsOf(const std::vector<std::pair<double, std::string>>& shares) {
    std::vector<Element> list;
    for (const auto& [width, rule] : shares) {
        Element e;
        e.style.width = width;
        e.rule = rule;
        list.push_back(e);
    }
    std::string out;
    for (const RowGroup& g : groupRows(list)) {
        if (!out.empty()) out += ' ';
        switch (g.kind) {
            case RowGroup::Columns:
                out += '[';
                // A Columns group is a run of neighbours: count indices from first on.
                for (size_t i = 0; i < g.count; ++i) out += (i ? " " : "") + std::to_string(g.first + i);
                out += ']';
                break;
            case RowGroup::FullLine:
                out += "F" + std::to_string(g.first);
                break;
            case RowGroup::Separator:
                out += "S" + std::to_string(g.first);
                break;
            case RowGroup::LineFeed:
                out += "N" + std::to_string(g.first);
                break;
        }
    }
    return out;
}

std::vector<std::pair<double, std::string>> shares(std::initializer_list<double> ws) {
    std::vector<std::pair<double, std::string>> out;
    for (double w : ws) out.emplace_back(w, "");
    return out;
}

TEST(RowGroupingTest, Examples) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // A row takes elements while their shares add up to at most 1: 0.3 three times makes 0.9, and
    // the fourth would make 1.2, so it opens the next row. The markers need a share of 1.0 to be a
    // separator or line feed; at 0.5 the text is an ordinary column. A NaN sum is neither above
    // nor below 1, so such a row does not close.
    const struct {
        std::vector<std::pair<double, std::string>> list;
        const char* groups;
    } cases[] = {
        {shares({0.5, 0.5, 0.5, 0.5}), "[0 1] [2 3]"},
        {shares({0.6, 0.6}), "[0] [1]"},
        {shares({0.3, 0.3, 0.3, 0.3}), "[0 1 2] [3]"},
        {shares({0.5, 1.0, 0.5}), "[0] F1 [2]"},
        {shares({0.25, 0.25, 0.5, 0.4}), "[0 1 2] [3]"},
        {shares({0.0, 0.0}), "[0 1]"},
        {shares({0.0, 1.0, 0.5}), "[0 1] [2]"},  // 1.0 after a sum of 0 joins the row
        {shares({-0.5, 1.0}), "[0 1]"},
        {shares({1.0, 1.0}), "F0 F1"},
        {shares({}), ""},
        // Too wide for any line: a row of its own, and the walk goes on.
        {shares({1.5}), "[0]"},
        {shares({0.5, 1.5, 0.5}), "[0] [1] [2]"},
        {shares({inf, 0.5}), "[0] [1]"},
        {shares({nan, 0.5, 0.7}), "[0 1 2]"},
        {{{1.0, "<<separator>>"}, {1.0, "x"}, {1.0, "<<newline>>"}, {0.5, "<<separator>>"}}, "S0 F1 N2 [3]"},
    };
    for (const auto& c : cases) EXPECT_EQ(groupsOf(c.list), c.groups);
}

}  // namespace
