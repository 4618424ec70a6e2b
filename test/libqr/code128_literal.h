// A literal, unpruned Code 128 search for comparison with the encoder: every
// node is kept and expanded in creation order, as the encoder's result is
// defined. Exponential on long texts; meant for short ones.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "code128_internal.h"

namespace code128_literal {

// A node stands for one encoded symbol. prev is an index rather than a pointer because nodes moves
// its storage as it grows, and it is -1 for the three start nodes. width counts the start symbol
// but not the check symbol, stop or quiet zones. A set switch has no node of its own: it shows as
// a set that differs from the one in prev.
struct Node {
    int prev;
    size_t next;  // index into the bytes
    unsigned width;
    char set;
    int value;
};

// Gives the symbol value of a single byte in a set, or -1 when the set does not hold it. 'A' gives
// 33 in both a and b, 0x01 gives 65 in a, and 'a' gives 65 in b. Set c yields a value here for
// 0xF1 alone, since digit pairs span two bytes and are left to the callers.
inline int valueIn(char set, unsigned char c) {
    if (c == 0) return -1;
    if (c == 0xF1) return 102;
    if (c == 0xF2 && set != 'c') return 97;
    if (c == 0xF3 && set != 'c') return 96;
    if (c == 0xF4 && set != 'c') return set == 'a' ? 101 : 100;
    if (set == 'a') {
        if (c < 0x20) return c + 64;
        if (c < 0x60) return c - 32;
    }
    if (set == 'b' && c >= 0x20 && c < 0x80) return c - 32;
    return -1;
}

// The modules of the symbol values, with check symbol, stop and quiet zones.
inline std::string modulesOf(const std::vector<int>& symbols) {
    // The start symbol and the first data symbol both have weight 1, the next one 2, and so on.
    // For {105, 12} the sum is 117, and 117 % 103 = 14.
    int check = symbols[0];
    for (size_t i = 1; i < symbols.size(); ++i) check += symbols[i] * static_cast<int>(i);
    check %= 103;
    std::vector<int> all = symbols;
    all.push_back(check);
    std::string out(10, '\0');
    for (int v : all)
        for (int bit = 10; bit >= 0; --bit)
            out.push_back((code128_symbol_patterns[v] >> bit) & 1 ? '\xFF' : '\0');
    // The length 13 is passed because the pattern holds 0 bytes, at the first of which a plain C
    // string would end.
    for (char m : std::string("\xFF\xFF\0\0\0\xFF\xFF\xFF\0\xFF\0\xFF\xFF", 13)) out.push_back(m);
    out.append(10, '\0');
    return out;
}

// The encoder proper on bytes (ended by their size or a 0 byte); the empty
// string when nothing is encoded.
inline std::string encodeBytes(const std::string& text, size_t maxlength, size_t* nodesMade = nullptr) {
    // 66 is 44 fixed modules plus a start and one data symbol. The test also keeps maxlength - 44
    // from wrapping round.
    if (maxlength < 66) return std::string();
    const std::string bytes = text.substr(0, std::strlen(text.c_str())) + std::string(2, '\0');
    // The order c, a, b decides ties: with equal widths the result descends from the earlier start
    // node.
    std::vector<Node> nodes = {{-1, 0, 11, 'c', 105}, {-1, 0, 11, 'a', 103}, {-1, 0, 11, 'b', 104}};
    int best = -1;
    // The fixed 44 modules are two quiet zones of 10, the check symbol of 11 and the stop of 13.
    size_t budget = maxlength - 44;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto child = [&](int from, char set, size_t taken, int value) {
        // n refers into nodes, so the new Node is built in full before push_back may move the
        // storage.
        const Node& n = nodes[static_cast<size_t>(from)];
        const unsigned width = (n.width + (n.set == set ? 11u : 22u)) & 0xFFFFu;
        nodes.push_back(Node{from, n.next + taken, width, set, value});
    };
    auto trySet = [&](int from, char set) {
        const int v = valueIn(set, static_cast<unsigned char>(bytes[nodes[static_cast<size_t>(from)].next]));
        if (v < 0) return false;
        child(from, set, 1, v);
        return true;
    };
    for (int cur = 0; cur < static_cast<int>(nodes.size()); ++cur) {
        // A copy, because child() can reallocate nodes while this node is still being expanded.
        const Node n = nodes[static_cast<size_t>(cur)];
        const char c0 = bytes[n.next];
        if (c0 == 0) {
            // A later result must be strictly narrower to replace an earlier one. Equality counts
            // just for the first, so that a symbol may fill the buffer exactly: "A" with maxlength
            // 66 has budget 22 and width 22.
            if (n.width < budget || (n.width == budget && best == -1)) {
                best = cur;
                budget = n.width;
            }
            continue;
        }
        if (n.width >= budget) continue;
        bool madeC = false;
        if (static_cast<unsigned char>(c0) == 0xF1) {
            child(cur, 'c', 1, 102);
            madeC = true;
        } else if (digit(c0) && digit(bytes[n.next + 1])) {
            child(cur, 'c', 2, (c0 - '0') * 10 + (bytes[n.next + 1] - '0'));
            madeC = true;
        }
        if (n.set == 'a') {
            // The other set is a fallback, so a and b change places only at a byte that the
            // current set lacks.
            if (!trySet(cur, 'a')) trySet(cur, 'b');
        } else if (n.set == 'b') {
            if (!trySet(cur, 'b')) trySet(cur, 'a');
        } else if (!madeC) {
            trySet(cur, 'a');
            trySet(cur, 'b');
        }
    }
    if (nodesMade) *nodesMade = nodes.size();
    if (best == -1) return std::string();

    // budget now equals the width of best, at 11 modules a symbol. For "123" it is 44, so there
    // are 4 symbols: 105, 12, 101, 19.
    const size_t count = budget / 11;
    std::vector<int> symbols(count);
    size_t p = count - 1;
    int at = best;
    while (p > 0) {
        const Node& n = nodes[static_cast<size_t>(at)];
        symbols[p] = n.value;
        const Node& prev = nodes[static_cast<size_t>(n.prev)];
        // The switch symbol takes the slot before the value, which is why p moves twice in this
        // round.
        if (prev.set != n.set) symbols[--p] = n.set == 'a' ? 101 : n.set == 'b' ? 100 : 99;
        at = n.prev;
        --p;
    }
    symbols[0] = nodes[static_cast<size_t>(at)].value;
    return modulesOf(symbols);
}

// The front end: "[FNC1]" becomes 0xF1, spaces go.
inline std::string frontEnd(const std::string& text) {
    std::string copy;
    for (size_t i = 0; i < text.size();) {
        // The marker is matched in the original text, before spaces go, so "[FN C1]" stays
        // ordinary text.
        if (text.compare(i, 6, "[FNC1]") == 0) {
            copy.push_back('\xF1');
            i += 6;
        } else {
            if (text[i] != ' ') copy.push_back(text[i]);
            ++i;
        }
    }
    return copy;
}

// The smallest width of any symbol sequence that the expansion rules allow,
// by dynamic programming over (position, set); 0 when there is none. Knows
// nothing of ties or budgets, so it checks long texts the literal search
// cannot take.
inline unsigned minimalWidth(const std::string& bytes) {
    const size_t n = bytes.size();
    const unsigned none = 0xFFFFFFFFu;
    std::vector<unsigned> best(3 * (n + 1), none);
    auto at = [&](size_t pos, char set) -> unsigned& {
        return best[pos * 3 + (set == 'a' ? 0 : set == 'b' ? 1 : 2)];
    };
    auto relax = [&](size_t pos, char set, unsigned width) {
        if (width < at(pos, set)) at(pos, set) = width;
    };
    at(0, 'a') = at(0, 'b') = at(0, 'c') = 11;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Steps lead to pos + 1 or pos + 2, never back, so the three entries of a position are final
    // when they are read.
    for (size_t pos = 0; pos < n; ++pos) {
        for (char set : {'c', 'a', 'b'}) {
            const unsigned w = at(pos, set);
            if (w == none) continue;
            auto step = [&](char to) { return w + (to == set ? 11u : 22u); };
            const unsigned char c = static_cast<unsigned char>(bytes[pos]);
            bool madeC = false;
            if (c == 0xF1) {
                relax(pos + 1, 'c', step('c'));
                madeC = true;
            } else if (pos + 1 < n && digit(bytes[pos]) && digit(bytes[pos + 1])) {
                relax(pos + 2, 'c', step('c'));
                madeC = true;
            }
            const bool inA = valueIn('a', c) >= 0, inB = valueIn('b', c) >= 0;
            if (set == 'a') {
                if (inA)
                    relax(pos + 1, 'a', step('a'));
                else if (inB)
                    relax(pos + 1, 'b', step('b'));
            } else if (set == 'b') {
                if (inB)
                    relax(pos + 1, 'b', step('b'));
                else if (inA)
                    relax(pos + 1, 'a', step('a'));
            } else if (!madeC) {
                if (inA) relax(pos + 1, 'a', step('a'));
                if (inB) relax(pos + 1, 'b', step('b'));
            }
        }
    }
    unsigned result = none;
    for (char set : {'a', 'b', 'c'}) result = std::min(result, at(n, set));
    // A real width is at least 11 for the start symbol, so 0 is free to mean none. The 44 fixed
    // modules are not included.
    return result == none ? 0 : result;
}

}  // namespace code128_literal
