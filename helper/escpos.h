// ESC/POS command builders.
//
// Every builder returns a command buffer: an array from new[] exactly as long
// as the command, with its length stored in the last parameter. The caller
// copies the bytes and releases the array with delete[].
#pragma once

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
};
