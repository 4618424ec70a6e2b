// Splits one fuzzer input into the parts an entry point takes: leading
// option bytes, then texts separated by NUL bytes (JSON texts never hold a
// raw NUL), the last part running to the end of the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

    // The next option byte, 0 once the input is used up.
    uint8_t byte() { return p_ < end_ ? *p_++ : 0; }

    // The bytes up to the next NUL (dropped), or to the end.
    std::string part() {
        const uint8_t* q = p_;
        while (q < end_ && *q != 0) ++q;
        std::string s(reinterpret_cast<const char*>(p_), static_cast<size_t>(q - p_));
        p_ = q < end_ ? q + 1 : q;
        return s;
    }

    // Everything left, NUL bytes included.
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(p_), static_cast<size_t>(end_ - p_));
        p_ = end_;
        return s;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};
