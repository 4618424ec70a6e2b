// ESC/POS command builders.
//
// Every builder returns a command buffer: an array from new[] exactly as long
// as the command, with its length stored in the last parameter. The caller
// copies the bytes and releases the array with delete[].
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "bitimage.h"

// A builder's command buffer, released with delete[] on every path.
using CommandBuffer = std::unique_ptr<char[]>;

// Calls a builder (int& len -> char*), appends the bytes it hands back to out
// (anything with append(const char*, size_t)) and releases its buffer. A
// builder that hands back nothing appends nothing.
template <typename Out, typename Builder>
void appendCommand(Out& out, Builder build) {
    int len = 0;
    CommandBuffer cmd(build(len));
    if (cmd != nullptr) out.append(cmd.get(), static_cast<size_t>(len));
}

class EscPos {
public:
    EscPos() = delete;

    static char* initPrinter(int& len);
    static char* printLineFeed(int& len);
    static char* align(int n, int& len);
    static char* printAndFeedLines(int n, int& len);
    static char* drawerKick(int& len);
    static char* fontSize(int size, int& len);
    static char* bold(bool on, int& len);
    static char* fontLargeH(int& len);
    static char* fontLargeW(int& len);
    static char* fontUnderline(int& len);
    static char* cancelFontLargeHWOrUnderline(int& len);
    static char* feedPaperCutPartial(int& len);

    // Images, barcodes and QR codes as raster commands (GS v 0).

    // The decoded image file (any format stb_image reads), a dot black where
    // its luminance is below threshold; no rows when it cannot be decoded.
    static BitImage loadImage(const std::string& path, int threshold);
    // The same for encoded image bytes in memory.
    static BitImage loadImageFromMemory(unsigned char* data, int len, int threshold);
    // The raster command of rows; null, len untouched, when rows differ in length.
    static char* image(BitImage& rows, int& len);
    // The Code 128 symbol of text, two dots a module, 60 rows high.
    static char* barcode(const std::string& text, int& len);
    // The QR code of text, one dot per pixel of its PNG image; null, len
    // untouched, when no QR code can hold the text.
    static char* qrCode(const std::string& text, int& len);
    // The printer-side CODE128 command (GS k 73), or the empty string when the
    // text cannot be sent that way.
    static std::string getEscPosBarCode(const std::string& text);
};
