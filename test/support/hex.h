// Byte helpers for exact expectations written as hex.
#pragma once

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace testing_support {

// "1B 40 0a" -> the bytes; spaces are ignored.
inline std::string unhex(const std::string& text) {
    std::string out;
    int nibble = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            throw std::invalid_argument("bad hex: " + text);
        if (nibble < 0) {
            nibble = v;
        } else {
            out.push_back(static_cast<char>(nibble * 16 + v));
            nibble = -1;
        }
    }
    if (nibble >= 0) throw std::invalid_argument("odd hex: " + text);
    return out;
}

// The bytes as upper-case hex pairs separated by spaces.
inline std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        if (!out.empty()) out.push_back(' ');
        out += buf;
    }
    return out;
}

inline std::string hex(const char* data, int len) {
    return hex(std::string(data, data + (len > 0 ? len : 0)));
}

}  // namespace testing_support
