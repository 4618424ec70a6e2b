// Code 128 barcodes: drawn as a raster image, or sent as the printer's own
// CODE128 command.
#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

#include "code128.h"
#include "escpos.h"

namespace {

constexpr size_t kBarcodeModules = 4096;
constexpr int kBarcodeRows = 60;

}  // namespace

char* EscPos::barcode(const std::string& text, int& len) {
    const size_t estimate = code128_estimate_len(text.c_str());
    char modules[kBarcodeModules];
    const size_t n =
        code128_encode_gs1(text.c_str(), modules, estimate < kBarcodeModules ? estimate : kBarcodeModules);
    // A text that cannot be encoded prints a picture 0 dots wide; one the
    // encoder had no memory for is no such text.
    if (n == 0 && errno == ENOMEM) throw std::bad_alloc();

    BitRow row(2 * n);
    for (size_t i = 0; i < n; ++i) {
        if (modules[i] != 0) {
            row.set(2 * i, true);
            row.set(2 * i + 1, true);
        }
    }
    BitImage rows(kBarcodeRows, row);
    return image(rows, len);
}

std::string EscPos::getEscPosBarCode(const std::string& text) {
    // Built as the printer's 100-byte command buffer allows, no longer.
    constexpr size_t kLimit = 100;
    constexpr size_t kShortText = 14;
    const size_t n = text.size();
    std::string cmd("\x1B\x61\x01\x1D\x48\x32\x1D\x68\x40\x1D\x77\x02\x1D\x6B\x49", 15);

    if (n <= kShortText) {
        cmd.push_back(static_cast<char>(n + 2));
        cmd += "{B";
        cmd += text;
        return cmd;
    }

    bool digits = true;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    const bool odd = n % 2 != 0;
    if (!digits || 18 + n / 2 + (odd ? 3 : 0) > kLimit) return std::string();

    cmd.push_back(static_cast<char>(2 + n / 2 + (odd ? 3 : 0)));
    cmd += "{C";
    for (size_t i = 0; i + 1 < n; i += 2)
        cmd.push_back(static_cast<char>((text[i] - '0') * 10 + (text[i + 1] - '0')));
    if (odd) {
        cmd += "{B";
        cmd.push_back(text[n - 1]);
    }
    return cmd;
}
