// Numbers read from text as C99 atof reads them, on every C library and in
// every locale: the width shares must read alike on every build.
#pragma once

#include <cstddef>

// The blanks of the C locale: space, \t, \n, \v, \f, \r.
inline bool isCBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The number at the start of text[0, length) as C99 atof reads it in the C
// locale, whatever the C library and the locale: blanks skipped, an optional
// sign, then the longest prefix that is a decimal or hexadecimal ("0x") float,
// "inf", "infinity", "nan" or "nan(chars)", letters in either case, rounded
// to nearest; 0.0 when no number stands there. used, when given, receives the
// count of characters read (0 when none).
double atofPrefix(const char* text, size_t length, size_t* used = nullptr);
