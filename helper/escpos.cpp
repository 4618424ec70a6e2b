/*
 * Builds short ESC/POS commands: each method lays out its bytes in a local array, and a shared
 * template copies them to the heap. Nothing is kept here between calls, but the printer holds its
 * modes, so a style lasts until another command changes it.
 */
#include "escpos.h"

#include <cstring>

namespace {

// Length first, then an array of exactly that length, then the bytes.
template <int N>
char* command(const unsigned char (&bytes)[N], int& len) {
    // N comes from the array's type, so zero bytes inside a command still count.
    len = N;
    char* buf = new char[len];
    std::memcpy(buf, bytes, static_cast<size_t>(len));
    return buf;
}

}  // namespace

char* EscPos::initPrinter(int& len) {
    static const unsigned char c[] = {0x1B, 0x40};
    return command(c, len);
}

char* EscPos::printLineFeed(int& len) {
    static const unsigned char c[] = {0x0A};
    return command(c, len);
}

char* EscPos::align(int n, int& len) {
    // Only the low byte of n is sent: 256 goes out as 0.
    const unsigned char c[] = {0x1B, 0x61, static_cast<unsigned char>(n)};
    return command(c, len);
}

char* EscPos::printAndFeedLines(int n, int& len) {
    const unsigned char c[] = {0x1B, 0x64, static_cast<unsigned char>(n)};
    return command(c, len);
}

char* EscPos::drawerKick(int& len) {
    // ESC p 0 60 120: first connector, on 120 ms, off 240 ms.
    static const unsigned char c[] = {0x1B, 0x70, 0x00, 0x3C, 0x78};
    return command(c, len);
}

char* EscPos::fontSize(int size, int& len) {
    // Width and height both size + 1 times normal; anything else is normal.
    const unsigned char v = (size >= 1 && size <= 7) ? static_cast<unsigned char>(size * 0x11) : 0x00;
    // Size 2 gives 0x22, three times normal both ways; size 8 gives 0x00.
    const unsigned char c[] = {0x1D, 0x21, v};
    return command(c, len);
}

char* EscPos::bold(bool on, int& len) {
    // The printer looks at the lowest bit alone, so 0x0F switches bold on.
    const unsigned char c[] = {0x1B, 0x45, static_cast<unsigned char>(on ? 0x0F : 0x00)};
    return command(c, len);
}

char* EscPos::fontLargeH(int& len) {
    static const unsigned char c[] = {0x1B, 0x21, 0x10, 0x1D, 0x21, 0x01};
    return command(c, len);
}

char* EscPos::fontLargeW(int& len) {
    static const unsigned char c[] = {0x1B, 0x21, 0x20, 0x1D, 0x21, 0x10};
    return command(c, len);
}

char* EscPos::fontUnderline(int& len) {
    // ESC ! replaces the whole mode byte, so underlining this way also ends bold and double size.
    static const unsigned char c[] = {0x1B, 0x21, 0x80};
    return command(c, len);
}

char* EscPos::cancelFontLargeHWOrUnderline(int& len) {
    // The zero mode byte clears bold too.
    static const unsigned char c[] = {0x1B, 0x21, 0x00};
    return command(c, len);
}

char* EscPos::feedPaperCutPartial(int& len) {
    // 0x42 feeds the paper to the cutter first; the last byte adds no extra feed.
    static const unsigned char c[] = {0x1D, 0x56, 0x42, 0x00};
    return command(c, len);
}
