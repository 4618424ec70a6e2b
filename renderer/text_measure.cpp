/*
 * Steps through text a character at a time, judging each by its lead byte alone, which tells the
 * bytes to skip and the columns to count. One template walk serves GBK and UTF-8. The two
 * functions with a limit erase what they return from the caller's string, so repeated calls
 * consume it, while the cut functions leave it alone.
 */
#include "text_measure.h"

#include <cstring>

bool isGBKZhCN(char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; }

int asciiCountFromGBK(const std::string& s) { return static_cast<int>(s.size()); }

void isUtf8(char c, int& len) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80) {
        len = 1;
    } else if (b >= 0xC0 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
    } else if (b >= 0xF0 && b <= 0xF7) {
        len = 4;
    } else if (b >= 0xF8 && b <= 0xFB) {
        len = 5;
    } else if (b >= 0xFC && b <= 0xFD) {
        len = 6;
    }
}

int asciiCountFromUtf8(const std::string& s) {
    int count = 0;
    size_t pos = 0;
    while (pos < s.size()) {
        // Zero stays when the byte begins no sequence, so a stray byte counts one column and the
        // walk still moves on. "A" followed by E5 95 8A gives 1 + 2 = 3.
        int k = 0;
        isUtf8(s[pos], k);
        if (k >= 2) {
            count += 2;
            pos += static_cast<size_t>(k);
        } else {
            count += 1;
            pos += 1;
        }
    }
    return count;
}

namespace {

// One walk for both encodings; charOf gives a character's columns and bytes.
template <typename CharOf>
size_t cut(const std::string& s, size_t pos, int limit, int& used, CharOf charOf) {
    used = 0;
    while (pos < s.size()) {
        int w = 1, b = 1;
        charOf(s[pos], w, b);
        // Tested before the character is taken, so a wide one is not split: three of them at limit
        // 5 stop at 4 columns. At limit 1 a wide first character gives an empty piece, and pos
        // comes back unchanged.
        if (used + w > limit) break;
        used += w;
        pos += static_cast<size_t>(b);
    }
    return pos < s.size() ? pos : s.size();  // a character cut short by the end
}

void gbkChar(char c, int& w, int& b) {
    if (isGBKZhCN(c)) w = b = 2;
}

void utf8Char(char c, int& w, int& b) {
    int k = 0;
    isUtf8(c, k);
    if (k >= 2) {
        w = 2;
        b = k;
    }
}

std::string cutFront(std::string& s, size_t end) {
    std::string piece(s, 0, end);
    s.erase(0, end);
    return piece;
}

}  // namespace

size_t cutGBK(const std::string& s, size_t pos, int limit, int& used) {
    return cut(s, pos, limit, used, gbkChar);
}

size_t cutUtf8(const std::string& s, size_t pos, int limit, int& used) {
    return cut(s, pos, limit, used, utf8Char);
}

std::string getStringFromGBKWithLimit(std::string& s, int& used, int limit) {
    return cutFront(s, cutGBK(s, 0, limit, used));
}

std::string getStringFromUtf8WithLimit(std::string& s, int& used, int limit) {
    return cutFront(s, cutUtf8(s, 0, limit, used));
}

std::vector<std::string> stringSplit(const std::string& s, const std::string& delims) {
    std::vector<std::string> tokens;
    const char* text = s.c_str();  // both read up to their first NUL
    const char* set = delims.c_str();
    const size_t n = std::strlen(text);
    size_t pos = 0;
    while (pos < n) {
        // Skipping the whole run of delimiters first keeps empty tokens out: "a,,b" split at ","
        // gives "a" and "b".
        size_t start = pos + std::strspn(text + pos, set);
        if (start >= n) break;
        size_t len = std::strcspn(text + start, set);
        tokens.emplace_back(text + start, len);
        pos = start + len;
    }
    return tokens;
}
