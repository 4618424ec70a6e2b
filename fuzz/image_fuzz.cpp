// Image bytes (any format stb_image reads) to the raster command: a threshold
// byte, then the encoded image.
#include <cstdlib>
#include <memory>
#include <vector>

#include "escpos.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int threshold = data[0];
    std::vector<unsigned char> encoded(data + 1, data + size);
    BitImage rows = EscPos::loadImageFromMemory(encoded.data(), static_cast<int>(encoded.size()), threshold);
    int len = -1;
    std::unique_ptr<char[]> raster(EscPos::image(rows, len));
    if (!raster) std::abort();  // decoded rows always share one width
    const size_t w = rows.empty() ? 0 : rows[0].size();
    if (static_cast<size_t>(len) != (w + 7) / 8 * rows.size() + 13) std::abort();
    return 0;
}
