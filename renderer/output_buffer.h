// The receipt's output: one C-heap block that starts at 1024 bytes and, when
// an append does not fit, grows to at least twice its size, so that a long
// receipt is not copied over and over. Freed on destruction unless released.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "escpos.h"

class OutputBuffer {
public:
    OutputBuffer() : data_(static_cast<unsigned char*>(std::malloc(1024))), capacity_(data_ ? 1024 : 0) {}
    ~OutputBuffer() { std::free(data_); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    bool ok() const { return data_ != nullptr; }
    int size() const { return used_; }

    // False when the block cannot grow; the block is then gone and every
    // later append fails too.
    bool append(const char* bytes, size_t count) {
        if (data_ == nullptr) return false;
        if (count > static_cast<size_t>(kMax - used_)) return fail();
        const int n = static_cast<int>(count);
        if (used_ + n > capacity_) {
            int grownTo = capacity_ > kMax / 2 ? kMax : capacity_ * 2;
            if (grownTo < used_ + n) grownTo = used_ + n;
            void* grown = std::realloc(data_, static_cast<size_t>(grownTo));
            if (grown == nullptr) return fail();
            data_ = static_cast<unsigned char*>(grown);
            capacity_ = grownTo;
        }
        if (n > 0) std::memcpy(data_ + used_, bytes, count);
        used_ += n;
        return true;
    }
    bool append(const std::string& bytes) { return append(bytes.data(), bytes.size()); }

    // Appends the command a builder hands back and releases its buffer, also
    // when the append fails.
    template <typename Builder>
    bool appendCommand(Builder build) {
        ::appendCommand(*this, build);
        return ok();
    }

    // Hands the block to the caller, who frees it; what the block has beyond
    // its bytes goes back to the heap first (shrinking moves nothing).
    unsigned char* release() {
        if (data_ != nullptr && used_ > 0 && used_ < capacity_) {
            void* fitted = std::realloc(data_, static_cast<size_t>(used_));
            if (fitted != nullptr) data_ = static_cast<unsigned char*>(fitted);
        }
        unsigned char* out = data_;
        data_ = nullptr;
        return out;
    }

private:
    static constexpr int kMax = 0x7fffffff;

    bool fail() {
        std::free(data_);
        data_ = nullptr;
        return false;
    }

    unsigned char* data_;
    int capacity_;
    int used_ = 0;
};
