// The ESC/POS commands of a receipt by name, as hex text, so that an
// expectation reads as the commands it is made of. Each is written from the
// printer's command table, not from the builders.
#pragma once

#include <cstdio>
#include <string>

namespace escpos_pieces {

// One byte as two hex digits: the low 8 bits of v, as the printer reads them.
inline std::string byteHex(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFFu);
    return buf;
}

// ESC @: initialise the printer; every receipt opens with it.
inline const std::string RESET = "1B 40";
// GS V 66 0: feed to the cutter and cut partially; every receipt ends with it.
inline const std::string CUT = "1D 56 42 00";
// LF: print the line.
inline const std::string LF = "0A";
// ESC a n: 0 left, 1 centre, 2 right.
inline std::string ALIGN(unsigned n) { return "1B 61 " + byteHex(n); }
// GS ! v with v = n * 0x11 for n of 1 to 7 (n + 1 times wide and high), else 0.
inline std::string SIZE(int n) { return "1D 21 " + byteHex(n >= 1 && n <= 7 ? n * 0x11 : 0); }
// ESC E: emphasis on (0F) or off (00).
inline std::string BOLD(bool on) { return on ? "1B 45 0F" : "1B 45 00"; }
// ESC d n: print and feed n lines.
inline std::string FEED(unsigned n) { return "1B 64 " + byteHex(n); }
// ESC ! 0x10 then GS ! 0x01: double height.
inline const std::string LARGE_H = "1B 21 10 1D 21 01";
// ESC ! 0x20 then GS ! 0x10: double width.
inline const std::string LARGE_W = "1B 21 20 1D 21 10";
// ESC ! 0: print mode back to normal.
inline const std::string MODE_NORMAL = "1B 21 00";
// ESC 3 0 (no line spacing), then GS v 0 at normal scale with the bytes per
// row and the rows, each as a 16-bit little-endian count; the rows follow.
inline std::string RASTER(unsigned bytesPerRow, unsigned rows) {
    return "1B 33 00 1D 76 30 00 " + byteHex(bytesPerRow) + " " + byteHex(bytesPerRow >> 8) + " " +
           byteHex(rows) + " " + byteHex(rows >> 8);
}
// ESC 2: default line spacing again, after the raster rows.
inline const std::string RASTER_END = "1B 32";

}  // namespace escpos_pieces
