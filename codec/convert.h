// Text conversion between UTF-8 and GBK (code page 936) with the codec's own
// code tables; no conversion service of the platform is used.
//
// Buffer forms: on success the new buffer (from malloc, released by the
// caller with free) is stored through `out`, it holds the converted bytes
// followed by one NUL, and the byte count without the NUL is returned.
// -1 means failure: for bad arguments (null `out`, null `in`, negative or
// oversized `len`) nothing is stored; otherwise NULL is left in `out`.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Code point -> GBK code for the characters from U+0800 up that the flat
// tables do not cover (symbols, kana, box drawing, fullwidth forms, ...).
extern const std::unordered_map<uint16_t, uint16_t> utf8_to_gbk_table;
// Two-byte UTF-8 form (first byte in the high 8 bits) -> GBK code, for the
// characters U+0080 to U+07FF that GBK has.
extern const std::unordered_map<uint16_t, uint16_t> utf8_to_gbk_table1;

// GBK -> UTF-8. Fails as a whole (-1) on a lead byte at the end of the input
// or a two-byte code outside the decode table.
int gbk2utf8(char** out, const char* in, int len);
// UTF-8 -> GBK. Never fails once its arguments are valid: bytes that are not
// valid UTF-8 or have no GBK form are dropped, in the codec's fixed way.
int utf82gbk(char** out, const char* in, int len);

// String forms; an empty string when the buffer form returns -1.
std::string gbk2utf8String(const std::string& gbk);
std::string utf82gbkString(const std::string& utf8);
