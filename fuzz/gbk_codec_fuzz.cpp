// The GBK codec both ways. The input is taken as UTF-8 and as GBK; whatever
// utf82gbk writes must decode again.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int len = static_cast<int>(size);

    char* gbk = nullptr;
    const int gbkLen = utf82gbk(&gbk, text, len);
    if (gbkLen < 0 || gbk == nullptr || gbk[gbkLen] != 0) std::abort();
    char* back = nullptr;
    const int backLen = gbk2utf8(&back, gbk, gbkLen);
    if (backLen < 0) std::abort();
    std::free(back);
    std::free(gbk);

    char* utf8 = nullptr;
    const int utf8Len = gbk2utf8(&utf8, text, len);
    if (utf8Len >= 0) {
        if (utf8 == nullptr || utf8[utf8Len] != 0) std::abort();
        // Decoded GBK is UTF-8 that encodes back to the same bytes' length
        // or less (single-byte 0x80 has no way back).
        char* again = nullptr;
        if (utf82gbk(&again, utf8, utf8Len) < 0) std::abort();
        std::free(again);
    } else if (utf8 != nullptr) {
        std::abort();
    }
    std::free(utf8);

    (void)utf82gbkString(std::string(text, size));
    (void)gbk2utf8String(std::string(text, size));
    return 0;
}
