// UTF-8 and UTF-16 for the POSIX layer: device texts reach the ports code as
// UTF-16, as on Windows.
#include <cstring>
#include <new>

#include "winapi_posix_internal.h"

namespace {

// Converts text both ways between UTF-8 and UTF-16 and offers the UTF-8 case of
// WideCharToMultiByte on top. Malformed input never fails a conversion: U+FFFD takes its place and
// reading goes on. The Windows-style call checks its arguments, converts into a temporary string,
// and only then looks at the caller's buffer, so a size query and a real conversion run the same
// path. No state is kept between calls.
constexpr char32_t kReplacement = 0xFFFD;

// Unpaired surrogates become U+FFFD, as WideCharToMultiByte does without
// WC_ERR_INVALID_CHARS.
std::string utf16ToUtf8(const WCHAR* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace

namespace winapi_posix {

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Continuation bytes the lead byte announces; 4 marks a byte that cannot start a sequence,
        // such as 0x80 or 0xFF.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The whole sequence must fit in the text, so the loop below never reads past its end.
        bool valid = extra < 4 && i + extra < text.size() + (extra == 0 ? 1 : 0);
        for (size_t k = 1; valid && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // Testing valid first keeps an extra of 4 from indexing past kMin. The minimum rejects
        // overlong forms: C0 AF decodes to 0x2F, below 0x80.
        if (!valid || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Only one byte is skipped, so a good character after a broken sequence survives: E2
            // 82 41 becomes U+FFFD, U+FFFD, 'A'.
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace winapi_posix

using namespace winapi_posix;

// Returns the byte count, or 0 with the last error set. An explicit textLength adds no terminator
// to the output.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int textLength, LPSTR out, int outSize,
                        LPCCH defaultChar, LPBOOL usedDefaultChar) {
    if (codePage != CP_UTF8 || flags != 0 || text == nullptr || textLength == 0 || textLength < -1 ||
        outSize < 0 || defaultChar != nullptr || usedDefaultChar != nullptr)
        return fail(kErrorInvalidParameter);
    size_t length = 0;
    if (textLength == -1) {
        while (text[length] != 0) ++length;
        ++length;  // the terminator is converted too
    } else {
        length = static_cast<size_t>(textLength);
    }
    std::string utf8;
    try {
        utf8 = utf16ToUtf8(text, length);
    } catch (const std::bad_alloc&) {
        return fail(kErrorNotEnoughMemory);
    }
    if (utf8.size() > 0x7FFFFFFF) return fail(kErrorInvalidParameter);
    // A size query: out is not touched and may be null.
    if (outSize == 0) return static_cast<int>(utf8.size());
    // Checked before copying, so a short buffer is left unchanged, not partly filled.
    if (out == nullptr || utf8.size() > static_cast<size_t>(outSize)) return fail(kErrorInsufficientBuffer);
    memcpy(out, utf8.data(), utf8.size());
    return static_cast<int>(utf8.size());
}
