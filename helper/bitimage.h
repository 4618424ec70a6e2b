// A monochrome picture: a list of rows, the first row at the top, each row a
// list of dots from left to right, true for a black dot.
//
// A row keeps its dots packed eight to a byte, the leftmost in bit 7, which is
// the layout of the printer's raster command; bits past the last dot stay 0.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <vector>

class BitRow {
public:
    BitRow() = default;
    // A row of width white dots.
    explicit BitRow(size_t width) : width_(width), bytes_((width + 7) / 8, 0) {}
    BitRow(std::initializer_list<bool> dots) {
        for (bool d : dots) push_back(d);
    }
    explicit BitRow(const std::vector<bool>& dots) {
        for (bool d : dots) push_back(d);
    }

    size_t size() const { return width_; }
    bool operator[](size_t i) const { return (bytes_[i >> 3] & (0x80u >> (i & 7))) != 0; }

    void set(size_t i, bool black) {
        const unsigned char mask = static_cast<unsigned char>(0x80u >> (i & 7));
        if (black)
            bytes_[i >> 3] |= mask;
        else
            bytes_[i >> 3] &= static_cast<unsigned char>(~mask);
    }
    void push_back(bool black) {
        if (width_ % 8 == 0) bytes_.push_back(0);
        ++width_;
        set(width_ - 1, black);
    }

    // The packed dots, (size() + 7) / 8 bytes; writers keep the padding bits 0.
    const unsigned char* data() const { return bytes_.data(); }
    unsigned char* data() { return bytes_.data(); }

    bool operator==(const BitRow& other) const { return width_ == other.width_ && bytes_ == other.bytes_; }
    bool operator!=(const BitRow& other) const { return !(*this == other); }

private:
    size_t width_ = 0;
    std::vector<unsigned char> bytes_;
};

using BitImage = std::vector<BitRow>;
