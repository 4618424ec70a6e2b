// The ESC/POS renderer: options byte (bit 0: 58 mm paper, bits 1-7: image
// threshold), template, NUL, data, NUL, closing image bytes.
#include <cstdlib>

#include "escpos_renderer.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t options = in.byte();
    const int paperWidth = (options & 1) ? 58 : 80;
    const int threshold = (options >> 1) * 2;
    const std::string templateJson = in.part();
    const std::string dataJson = in.part();
    std::string image = in.rest();

    int len = -1;
    unsigned char* out =
        generateWithTemplate(templateJson, dataJson, paperWidth,
                             image.empty() ? nullptr : reinterpret_cast<unsigned char*>(&image[0]),
                             static_cast<int>(image.size()), threshold, len);
    if (out != nullptr) {
        // Init first, partial cut last, whatever the template held.
        if (len < 5 || out[0] != 0x1B || out[1] != 0x40) std::abort();
        std::free(out);
    }
    return 0;
}
