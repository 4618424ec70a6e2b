#include "code128.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "code128_internal.h"

extern "C" const uint16_t code128_symbol_patterns[106] = {
    0x6CC, 0x66C, 0x666, 0x498, 0x48C, 0x44C, 0x4C8, 0x4C4, 0x464, 0x648, 0x644, 0x624, 0x59C, 0x4DC,
    0x4CE, 0x5CC, 0x4EC, 0x4E6, 0x672, 0x65C, 0x64E, 0x6E4, 0x674, 0x76E, 0x74C, 0x72C, 0x726, 0x764,
    0x734, 0x732, 0x6D8, 0x6C6, 0x636, 0x518, 0x458, 0x446, 0x588, 0x468, 0x462, 0x688, 0x628, 0x622,
    0x5B8, 0x58E, 0x46E, 0x5D8, 0x5C6, 0x476, 0x776, 0x68E, 0x62E, 0x6E8, 0x6E2, 0x6EE, 0x758, 0x746,
    0x716, 0x768, 0x762, 0x71A, 0x77A, 0x642, 0x78A, 0x530, 0x50C, 0x4B0, 0x486, 0x42C, 0x426, 0x590,
    0x584, 0x4D0, 0x4C2, 0x434, 0x432, 0x612, 0x650, 0x7BA, 0x614, 0x47A, 0x53C, 0x4BC, 0x49E, 0x5E4,
    0x4F4, 0x4F2, 0x7A4, 0x794, 0x792, 0x6DE, 0x6F6, 0x7B6, 0x578, 0x51E, 0x45E, 0x5E8, 0x5E2, 0x7A8,
    0x7A2, 0x5DE, 0x5EE, 0x75E, 0x7AE, 0x684, 0x690, 0x69C,
};

thread_local size_t code128_search_nodes = 0;

namespace {

// Quiet zone, check symbol, stop pattern and quiet zone.
constexpr size_t kFrameModules = 44;
// Widths are 16 bits: a node below the budget plus 22 must still fit.
constexpr size_t kMaxLength = 65558;
constexpr unsigned char kStop[13] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                     0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF};

struct code128_node {
    int32_t prev;      // predecessor index, -1 for a start node
    const char* next;  // first input byte not yet consumed
    uint16_t width;    // modules from the start symbol up to this symbol
    char set;          // 'a', 'b' or 'c'
    int8_t value;      // symbol value
};

struct code128_search {
    code128_node* nodes;
    int32_t capacity;
    int32_t current;
    int32_t count;
    int32_t best;
    size_t budget;
    // Pruning, so that the search stays linear in the text. Successors depend
    // only on a node's input position and set, so of all the nodes at one
    // position and set only the narrowest can lead to the narrowest result,
    // and among equally narrow ones the first created yields the first
    // created result: its descendants mirror the others', each created
    // earlier. narrowest holds, per position and set, the smallest width any
    // sequence reaches there (worked out beforehand); a node of another width,
    // or one that comes after a node already kept there, is not kept. The
    // result is the same node sequence the unpruned search picks.
    const char* start;
    uint32_t* narrowest;
    size_t positions;
    bool failed;
    bool out_of_memory;  // why it failed, when it did
};

constexpr uint32_t kTaken = 0x80000000u;

int set_index(char set) { return set == 'a' ? 0 : set == 'b' ? 1 : 2; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

uint16_t successor_width(const code128_node& from, char set) {
    return static_cast<uint16_t>(from.width + (from.set == set ? 11 : 22));
}

int set_a_value(unsigned char c) {
    if (c == 0) return -1;
    if (c < 0x20) return c + 64;
    if (c < 0x60) return c - 32;
    if (c == 0xF1) return 102;
    if (c == 0xF2) return 97;
    if (c == 0xF3) return 96;
    if (c == 0xF4) return 101;
    return -1;
}

int set_b_value(unsigned char c) {
    if (c >= 0x20 && c < 0x80) return c - 32;
    if (c == 0xF1) return 102;
    if (c == 0xF2) return 97;
    if (c == 0xF3) return 96;
    if (c == 0xF4) return 100;
    return -1;
}

// The set C symbol at p and the bytes it takes, 0 when there is none.
int set_c_symbol(const char* p, int* value) {
    if (static_cast<unsigned char>(p[0]) == 0xF1) {
        *value = 102;
        return 1;
    }
    if (is_digit(p[0]) && is_digit(p[1])) {
        *value = (p[0] - '0') * 10 + (p[1] - '0');
        return 2;
    }
    return 0;
}

int try_set(code128_node* nodes, int from, int at, char set) {
    const unsigned char c = static_cast<unsigned char>(*nodes[from].next);
    const int value = set == 'a' ? set_a_value(c) : set_b_value(c);
    if (value < 0) return 0;
    nodes[at].prev = from;
    nodes[at].next = nodes[from].next + 1;
    nodes[at].set = set;
    nodes[at].width = successor_width(nodes[from], set);
    nodes[at].value = static_cast<int8_t>(value);
    return 1;
}

int code128_try_set_a(code128_node* nodes, int from, int at) { return try_set(nodes, from, at, 'a'); }

int code128_try_set_b(code128_node* nodes, int from, int at) { return try_set(nodes, from, at, 'b'); }

// The smallest width that any sequence reaches at each position and set,
// following the same successor rules as code128_expand_node.
void find_narrowest(code128_search* s) {
    uint32_t* w = s->narrowest;
    std::memset(w, 0xFF, sizeof(uint32_t) * 3 * s->positions);
    w[0] = w[1] = w[2] = 11;
    auto relax = [&](size_t pos, char set, uint32_t width) {
        if (pos >= s->positions) return;
        uint32_t& cell = w[pos * 3 + static_cast<size_t>(set_index(set))];
        if (width < cell) cell = width;
    };
    for (size_t pos = 0; pos + 1 < s->positions; ++pos) {
        const char* p = s->start + pos;
        if (*p == 0) break;
        const unsigned char c = static_cast<unsigned char>(*p);
        int value;
        const int c_takes = set_c_symbol(p, &value);
        const bool in_a = set_a_value(c) >= 0, in_b = set_b_value(c) >= 0;
        for (char set : {'a', 'b', 'c'}) {
            const uint32_t from = w[pos * 3 + static_cast<size_t>(set_index(set))];
            if (from == UINT32_MAX) continue;
            auto step = [&](char to) { return from + (to == set ? 11u : 22u); };
            if (c_takes) relax(pos + static_cast<size_t>(c_takes), 'c', step('c'));
            if (set == 'a') {
                if (in_a)
                    relax(pos + 1, 'a', step('a'));
                else if (in_b)
                    relax(pos + 1, 'b', step('b'));
            } else if (set == 'b') {
                if (in_b)
                    relax(pos + 1, 'b', step('b'));
                else if (in_a)
                    relax(pos + 1, 'a', step('a'));
            } else if (!c_takes) {
                if (in_a) relax(pos + 1, 'a', step('a'));
                if (in_b) relax(pos + 1, 'b', step('b'));
            }
        }
    }
}

// Grows the array when the slot at count is not there yet and clears it.
bool make_room(code128_search* s) {
    if (s->count >= s->capacity) {
        if (s->capacity > INT32_MAX - 1024) return false;
        const int32_t capacity = s->capacity + 1024;
        void* grown = std::realloc(s->nodes, sizeof(code128_node) * static_cast<size_t>(capacity));
        if (!grown) {
            s->out_of_memory = true;
            return false;
        }
        s->nodes = static_cast<code128_node*>(grown);
        s->capacity = capacity;
    }
    std::memset(&s->nodes[s->count], 0, sizeof(code128_node));
    return true;
}

// Keeps the node just written at count unless an earlier one dominates it.
// Returns false when the array cannot take the next node.
bool commit_node(code128_search* s) {
    const code128_node& n = s->nodes[s->count];
    const size_t pos = static_cast<size_t>(n.next - s->start);
    if (pos < s->positions) {
        uint32_t& narrowest = s->narrowest[pos * 3 + static_cast<size_t>(set_index(n.set))];
        if (narrowest != n.width) return true;  // wider, or one is kept already
        narrowest |= kTaken;
    }
    s->count++;
    return make_room(s);
}

void code128_expand_node(code128_search* s) {
    const int32_t cur = s->current;
    const code128_node n = s->nodes[cur];
    if (*n.next == 0) {
        if (n.width < s->budget || (n.width == s->budget && s->best == -1)) {
            s->best = cur;
            s->budget = n.width;
        }
        return;
    }
    if (n.width >= s->budget) return;
    if (!make_room(s)) {
        s->failed = true;
        return;
    }

    int value;
    const int c_takes = set_c_symbol(n.next, &value);
    const bool made_c = c_takes != 0;
    if (made_c) {
        code128_node& c = s->nodes[s->count];
        c.prev = cur;
        c.next = n.next + c_takes;
        c.set = 'c';
        c.width = successor_width(n, 'c');
        c.value = static_cast<int8_t>(value);
        if (!commit_node(s)) {
            s->failed = true;
            return;
        }
    }

    bool ok = true;
    switch (n.set) {
        case 'a':
            if (code128_try_set_a(s->nodes, cur, s->count) || code128_try_set_b(s->nodes, cur, s->count))
                ok = commit_node(s);
            break;
        case 'b':
            if (code128_try_set_b(s->nodes, cur, s->count) || code128_try_set_a(s->nodes, cur, s->count))
                ok = commit_node(s);
            break;
        default:
            if (made_c) break;
            if (code128_try_set_a(s->nodes, cur, s->count)) ok = commit_node(s);
            if (ok && code128_try_set_b(s->nodes, cur, s->count)) ok = commit_node(s);
            break;
    }
    if (!ok) s->failed = true;
}

// A result of 0, errno saying why.
size_t no_symbol(int error) {
    errno = error;
    return 0;
}

void write_symbol(unsigned char*& out, int value) {
    const unsigned pattern = code128_symbol_patterns[value];
    for (int bit = 10; bit >= 0; --bit) *out++ = (pattern >> bit) & 1 ? 0xFF : 0x00;
}

}  // namespace

extern "C" size_t code128_estimate_len(const char* text) { return ((std::strlen(text) * 11) / 10 + 5) * 11; }

extern "C" size_t code128_encode_bytes(const char* bytes, char* out, size_t maxlength) {
    if (maxlength < 66) return no_symbol(EINVAL);
    if (maxlength > kMaxLength) maxlength = kMaxLength;

    code128_search s{};
    s.capacity = 256;
    s.nodes = static_cast<code128_node*>(std::malloc(sizeof(code128_node) * 256));
    if (!s.nodes) return no_symbol(ENOMEM);
    s.best = -1;
    s.budget = maxlength - kFrameModules;
    s.start = bytes;
    // Beyond this position every node is past the budget.
    const size_t reach = 2 * ((s.budget + 22) / 11) + 2;
    const size_t len = std::strlen(bytes);
    s.positions = (len < reach ? len : reach) + 1;
    s.narrowest = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 3 * s.positions));
    if (!s.narrowest) {
        std::free(s.nodes);
        return no_symbol(ENOMEM);
    }
    find_narrowest(&s);

    const char seeds[3] = {'c', 'a', 'b'};
    const int8_t starts[3] = {105, 103, 104};
    for (int i = 0; i < 3; ++i) {
        s.nodes[i] = code128_node{-1, bytes, 11, seeds[i], starts[i]};
        s.narrowest[set_index(seeds[i])] |= kTaken;
    }
    s.count = 3;

    for (s.current = 0; s.current < s.count && !s.failed; ++s.current) code128_expand_node(&s);
    std::free(s.narrowest);
    code128_search_nodes = static_cast<size_t>(s.count);

    if (s.failed || s.best == -1) {
        std::free(s.nodes);
        return no_symbol(s.out_of_memory ? ENOMEM : EINVAL);
    }

    const size_t n = s.budget / 11;
    unsigned char* symbols = static_cast<unsigned char*>(std::malloc(n));
    if (!symbols) {
        std::free(s.nodes);
        return no_symbol(ENOMEM);
    }
    size_t p = n - 1;
    const code128_node* node = &s.nodes[s.best];
    while (p > 0) {
        symbols[p] = static_cast<unsigned char>(node->value);
        const code128_node* prev = &s.nodes[node->prev];
        if (prev->set != node->set) {
            --p;
            symbols[p] = node->set == 'a' ? 101 : node->set == 'b' ? 100 : 99;
        }
        node = prev;
        --p;
    }
    symbols[0] = static_cast<unsigned char>(node->value);

    unsigned check = symbols[0];
    for (size_t i = 1; i < n; ++i) check += static_cast<unsigned>(symbols[i] * (i % 103));
    check %= 103;

    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    std::memset(o, 0, 10);
    o += 10;
    for (size_t i = 0; i < n; ++i) write_symbol(o, symbols[i]);
    write_symbol(o, static_cast<int>(check));
    std::memcpy(o, kStop, sizeof kStop);
    o += sizeof kStop;
    std::memset(o, 0, 10);

    std::free(symbols);
    std::free(s.nodes);
    return n * 11 + kFrameModules;
}

extern "C" size_t code128_encode_gs1(const char* text, char* out, size_t maxlength) {
    const size_t len = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (!copy) return no_symbol(ENOMEM);
    char* w = copy;
    for (size_t i = 0; i < len;) {
        if (len - i >= 6 && std::memcmp(text + i, "[FNC1]", 6) == 0) {
            *w++ = static_cast<char>(0xF1);
            i += 6;
        } else {
            if (text[i] != ' ') *w++ = text[i];
            ++i;
        }
    }
    *w = 0;
    const size_t result = code128_encode_bytes(copy, out, maxlength);
    const int error = errno;
    std::free(copy);
    errno = error;  // free need not keep it
    return result;
}
