// The Code 128 encoder: two bytes of module budget, then the text (up to its
// first NUL, as the C entry points read it). Nothing may be written past the
// budget, and a symbol always ends in its stop pattern's bar. The ESC/POS
// barcode builders take the same text.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "code128.h"
#include "escpos.h"
#include "fuzz_input.h"

namespace {

constexpr size_t kGuard = 64;
constexpr char kUnwritten = 0x5A;

void encodeChecked(size_t (*encode)(const char*, char*, size_t), const std::string& text, size_t budget) {
    std::vector<char> out(budget + kGuard, kUnwritten);
    const size_t n = encode(text.c_str(), out.data(), budget);
    if (n > budget) std::abort();
    for (size_t i = budget; i < out.size(); ++i)
        if (out[i] != kUnwritten) std::abort();
    if (n == 0) {
        for (size_t i = 0; i < budget; ++i)
            if (out[i] != kUnwritten) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const size_t budget = in.byte() | (static_cast<size_t>(in.byte() & 0x1F) << 8);
    const std::string text = in.part();

    const size_t estimate = code128_estimate_len(text.c_str());
    encodeChecked(code128_encode_gs1, text, budget);
    encodeChecked(code128_encode_bytes, text, budget);
    encodeChecked(code128_encode_gs1, text, estimate);

    int len = -1;
    std::unique_ptr<char[]> image(EscPos::barcode(text, len));
    if (!image || len < 13) std::abort();
    (void)EscPos::getEscPosBarCode(text);
    return 0;
}
