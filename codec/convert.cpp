#include "convert.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert_internal.h"

namespace {

using Map = std::unordered_map<uint16_t, uint16_t>;

Map fill(const uint16_t (*pairs)[2], int count) {
    Map map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) map.emplace(pairs[i][0], pairs[i][1]);
    return map;
}

// len * 2 + 4 must fit the 32-bit buffer size.
constexpr int kMaxInput = 2147483645;

}  // namespace

// Filled in this order during static initialisation, released in reverse at
// exit. The pair lists are constant-initialised, so they are ready by then.
const Map utf8_to_gbk_table = fill(utf8_to_gbk_pairs, kUtf8ToGbkPairs);
const Map utf8_to_gbk_table1 = fill(utf8_to_gbk_pairs1, kUtf8ToGbkPairs1);

namespace {

// The hot paths use these; the exported functions below may be interposed in
// a shared object, so the compiler would not inline them.
inline uint16_t decodePair(uint8_t lead, uint8_t trail) {
    uint8_t r = static_cast<uint8_t>(lead - 0x81);
    uint8_t c = static_cast<uint8_t>(trail - 0x40);
    return (r < kGbkRows && c < kGbkCols) ? gs_gbk2uni_table[r * kGbkCols + c] : 0;
}

inline uint16_t lookup(const Map& map, uint16_t key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

inline uint16_t encodeBmp(uint16_t u) {
    uint16_t d = static_cast<uint16_t>(u - kTable0First);
    if (d < kTable0Size) return gs_uni2gbk_table0[d];
    uint16_t e = static_cast<uint16_t>(u - kTable1First);
    if (e < kTable1Size) return gs_uni2gbk_table1[e];
    return lookup(utf8_to_gbk_table, u);
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Copies the leading run of ASCII bytes eight at a time while eight input
// bytes remain; the caller handles the rest byte by byte. The output never
// runs ahead of the input, so the destination has room.
inline void copyAscii(const uint8_t*& p, const uint8_t* end, uint8_t*& o) {
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits) return;
        std::memcpy(o, &word, 8);
        p += 8;
        o += 8;
    }
}

inline void put2(uint8_t*& o, uint16_t code) {
    o[0] = static_cast<uint8_t>(code >> 8);
    o[1] = static_cast<uint8_t>(code);
    o += 2;
}

// Checks the arguments, stores NULL through out and allocates the output.
uint8_t* begin(char** out, const char* in, int len) {
    if (!out || !in || len < 0 || len > kMaxInput) return nullptr;
    *out = nullptr;
    return static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(len) * 2u + 4u));
}

int finish(char** out, uint8_t* buf, const uint8_t* o) {
    *out = reinterpret_cast<char*>(buf);
    int n = static_cast<int>(o - buf);
    buf[n] = 0;
    return n;
}

template <int (*convert)(char**, const char*, int)>
std::string convertString(const std::string& text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return std::string();
    char* buf = nullptr;
    int n = convert(&buf, text.data(), static_cast<int>(text.size()));
    if (n < 0) return std::string();
    std::string result(buf, static_cast<size_t>(n));
    std::free(buf);
    return result;
}

}  // namespace

uint16_t gbk2uni(uint8_t lead, uint8_t trail) { return decodePair(lead, trail); }

uint16_t uni2gbk2(uint16_t u) { return encodeBmp(u); }

void* xmalloc(uint32_t size) {
    void* p = std::malloc(size);
    // A module inside a host process must not end it; the conversions report
    // the failure by their return value instead.
    if (!p) std::printf("[%s]xmalloc fail!!\n", "xmalloc");
    return p;
}

int gbk2utf8(char** out, const char* in, int len) {
    uint8_t* buf = begin(out, in, len);
    if (!buf) return -1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(in);
    const uint8_t* end = p + len;
    uint8_t* o = buf;
    while (p < end) {
        copyAscii(p, end, o);
        if (p == end) break;
        uint8_t b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        uint16_t u = end - p >= 2 ? decodePair(b, p[1]) : 0;
        if (u == 0) {
            std::free(buf);
            return -1;
        }
        p += 2;
        if (u < 0x80) {
            *o++ = static_cast<uint8_t>(u);
        } else if (u < 0x800) {
            o[0] = static_cast<uint8_t>(0xC0 | u >> 6);
            o[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            o += 2;
        } else {
            o[0] = static_cast<uint8_t>(0xE0 | u >> 12);
            o[1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            o[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            o += 3;
        }
    }
    return finish(out, buf, o);
}

int utf82gbk(char** out, const char* in, int len) {
    uint8_t* buf = begin(out, in, len);
    if (!buf) return -1;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(in);
    const uint8_t* end = p + len;
    uint8_t* o = buf;
    while (p < end) {
        copyAscii(p, end, o);
        if (p == end) break;
        uint8_t b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        std::ptrdiff_t rest = end - p;
        if (rest >= 3 && (b & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            uint16_t u = static_cast<uint16_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            uint16_t g = encodeBmp(u);
            if (g) put2(o, g);
            p += 3;
        } else if (rest >= 2) {
            // Whatever follows is taken as the second byte, even ASCII.
            uint16_t g = lookup(utf8_to_gbk_table1, static_cast<uint16_t>(b << 8 | p[1]));
            if (g) put2(o, g);
            p += 2;
        } else {
            ++p;
        }
    }
    return finish(out, buf, o);
}

std::string gbk2utf8String(const std::string& gbk) { return convertString<gbk2utf8>(gbk); }

std::string utf82gbkString(const std::string& utf8) { return convertString<utf82gbk>(utf8); }
