// The diagnostic texts of the printer ports on standard output. Each is
// formatted whole first and goes out in one call, then is flushed, so the
// lines of writer threads never break into each other.
#pragma once

#include <cstdarg>
#include <cstdio>

inline void printDiagnostic(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline void printDiagnostic(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (length < 0) return;
    fputs(text, stdout);
    fflush(stdout);
}
