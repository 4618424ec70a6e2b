#include "convert.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "convert_internal.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace {

using Map = std::unordered_map<uint16_t, uint16_t>;

Map fill(const uint16_t (*pairs)[2], int count) {
    Map map(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) map.emplace(pairs[i][0], pairs[i][1]);
    return map;
}

}  // namespace

// Filled in this order during static initialisation, released in reverse at
// exit. The pair lists are constant-initialised, so they are ready by then.
const Map utf8_to_gbk_table = fill(utf8_to_gbk_pairs, kUtf8ToGbkPairs);
const Map utf8_to_gbk_table1 = fill(utf8_to_gbk_pairs1, kUtf8ToGbkPairs1);

namespace {

// len * 2 + 4 must fit the 32-bit buffer size.
constexpr int kMaxInput = 2147483645;

// The loops use these; the exported functions may be interposed in a shared
// object, so the compiler would not inline them.
inline uint16_t decodePair(uint8_t lead, uint8_t trail) {
    uint8_t r = static_cast<uint8_t>(lead - 0x81);
    uint8_t c = static_cast<uint8_t>(trail - 0x40);
    return (r < kGbkRows && c < kGbkCols) ? gs_gbk2uni_table[r * kGbkCols + c] : 0;
}

inline uint16_t lookup(const Map& map, uint16_t key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

// The word-at-a-time paths read eight input bytes as one little-endian
// integer: input byte i is bits 8i..8i+7. Every target is little-endian.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the codec's word-at-a-time paths assume a little-endian target"
#endif

constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t load8(const uint8_t* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

inline void store8(uint8_t* o, uint64_t w) { std::memcpy(o, &w, 8); }

// Number of ASCII bytes before the first byte from 0x80 up; high is the word
// masked with kHighBits and must not be 0.
inline int asciiPrefix(uint64_t high) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long bit;
    _BitScanForward64(&bit, high);
    return static_cast<int>(bit >> 3);
#else
    return __builtin_ctzll(high) >> 3;
#endif
}

// When w starts with an ASCII byte, copies its ASCII run, whole or up to the
// first byte from 0x80, and advances both pointers. One store of 8 bytes: both
// walks have room, since eight input bytes remain and the output stays within
// its size.
inline bool copyAscii(uint64_t w, const uint8_t*& p, uint8_t*& o) {
    if (w & 0x80) return false;
    uint64_t high = w & kHighBits;
    store8(o, w);
    int n = high ? asciiPrefix(high) : 8;
    p += n;
    o += n;
    return true;
}

// Writes the GBK code as two bytes, or nothing when it is 0. A branch, not a
// conditional move: the output pointer must not wait for the table load, or
// every character waits for the one before.
inline void putGbk(uint8_t*& o, uint16_t code) {
    if (code) {
        o[0] = static_cast<uint8_t>(code >> 8);
        o[1] = static_cast<uint8_t>(code);
        o += 2;
    }
}

// Writes a decoded code point as UTF-8, 1 to 3 bytes. Four bytes are stored
// for the three-byte form: the output stays within 3 bytes per 2 input bytes,
// well inside len * 2 + 4.
inline void putUtf8(uint8_t*& o, uint16_t u) {
    if (u < 0x80) {
        *o++ = static_cast<uint8_t>(u);
    } else if (u < 0x800) {
        o[0] = static_cast<uint8_t>(0xC0 | u >> 6);
        o[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
        o += 2;
    } else {
        uint32_t v = (0xE0u | u >> 12) | (0x80u | ((u >> 6) & 0x3F)) << 8 | (0x80u | (u & 0x3F)) << 16;
        std::memcpy(o, &v, 4);
        o += 3;
    }
}

// The walks write into dst, which has room for (end - p) * 2 + 4 bytes, and
// return the count written, or -1 when the conversion fails.

int decodeWalk(uint8_t* dst, const uint8_t* p, const uint8_t* end) {
    uint8_t* o = dst;
    while (p < end) {
        uint16_t u;
        if (end - p >= 8) {
            uint64_t w = load8(p);
            if (copyAscii(w, p, o)) continue;
            u = decodePair(static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8));
        } else if (*p < 0x80) {
            *o++ = *p++;
            continue;
        } else {
            u = end - p >= 2 ? decodePair(p[0], p[1]) : 0;
        }
        // A lead at the end or a pair outside the table fails the whole text.
        if (u == 0) return -1;
        p += 2;
        putUtf8(o, u);
    }
    return static_cast<int>(o - dst);
}

// Code point of a three-byte sequence -> GBK code; one array access for
// every code point, which is what keeps mixed Chinese text fast.
inline uint16_t encodeThree(uint32_t u) { return gs_uni2gbk_bmp[u]; }

int encodeWalk(uint8_t* dst, const uint8_t* p, const uint8_t* end) {
    uint8_t* o = dst;
    // Eight bytes at a time while they last, then the same steps byte by byte.
    while (end - p >= 8) {
        uint64_t w = load8(p);
        if (copyAscii(w, p, o)) continue;
        if ((w & 0xC0C0F0) == 0x8080E0) {
            // A three-byte lead and two continuation bytes.
            putGbk(o, encodeThree(static_cast<uint32_t>((w & 0x0F) << 12 | (w & 0x3F00) >> 2 |
                                                        (w & 0x3F0000) >> 16)));
            p += 3;
        } else {
            // Any other byte from 0x80 takes the next byte with it, whatever it is.
            putGbk(o, lookup(utf8_to_gbk_table1, static_cast<uint16_t>((w & 0xFF) << 8 | (w >> 8 & 0xFF))));
            p += 2;
        }
    }
    while (p < end) {
        uint8_t b = *p;
        std::ptrdiff_t rest = end - p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
        } else if (rest >= 3 && (b & 0xF0) == 0xE0 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            putGbk(o,
                   encodeThree(static_cast<uint32_t>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F))));
            p += 3;
        } else if (rest >= 2) {
            putGbk(o, lookup(utf8_to_gbk_table1, static_cast<uint16_t>(b << 8 | p[1])));
            p += 2;
        } else {
            // A lead at the very end vanishes alone.
            ++p;
        }
    }
    return static_cast<int>(o - dst);
}

using Walk = int (*)(uint8_t*, const uint8_t*, const uint8_t*);

template <Walk walk>
int convertBuffer(char** out, const char* in, int len) {
    if (!out || !in || len < 0 || len > kMaxInput) return -1;
    *out = nullptr;
    auto* buf = static_cast<uint8_t*>(xmalloc(static_cast<uint32_t>(len) * 2u + 4u));
    if (!buf) return -1;
    const auto* p = reinterpret_cast<const uint8_t*>(in);
    int n = walk(buf, p, p + len);
    if (n < 0) {
        std::free(buf);
        return -1;
    }
    buf[n] = 0;
    *out = reinterpret_cast<char*>(buf);
    return n;
}

// Receipt texts are short: those convert on the stack, sparing the heap block.
constexpr size_t kStackInput = 256;

template <Walk walk>
std::string convertString(const std::string& text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    if (text.size() <= kStackInput) {
        uint8_t buf[kStackInput * 2 + 4];
        int n = walk(buf, p, p + text.size());
        return n < 0 ? std::string() : std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
    if (text.size() > static_cast<size_t>(INT_MAX)) return std::string();
    char* buf = nullptr;
    int n = convertBuffer<walk>(&buf, text.data(), static_cast<int>(text.size()));
    if (n < 0) return std::string();
    std::string result(buf, static_cast<size_t>(n));
    std::free(buf);
    return result;
}

}  // namespace

uint16_t gbk2uni(uint8_t lead, uint8_t trail) { return decodePair(lead, trail); }

uint16_t uni2gbk2(uint16_t u) {
    uint16_t d = static_cast<uint16_t>(u - kTable0First);
    if (d < kTable0Size) return gs_uni2gbk_table0[d];
    uint16_t e = static_cast<uint16_t>(u - kTable1First);
    if (e < kTable1Size) return gs_uni2gbk_table1[e];
    return lookup(utf8_to_gbk_table, u);
}

void* xmalloc(uint32_t size) {
    void* p = std::malloc(size);
    // A module inside a host process must not end it; the conversions report
    // the failure by their return value instead.
    if (!p) std::printf("[%s]xmalloc fail!!\n", "xmalloc");
    return p;
}

int gbk2utf8(char** out, const char* in, int len) { return convertBuffer<decodeWalk>(out, in, len); }

int utf82gbk(char** out, const char* in, int len) { return convertBuffer<encodeWalk>(out, in, len); }

std::string gbk2utf8String(const std::string& gbk) { return convertString<decodeWalk>(gbk); }

std::string utf82gbkString(const std::string& utf8) { return convertString<encodeWalk>(utf8); }
