// The ESC/POS renderer: options byte (bit 0: 58 mm paper, bits 1-7: image
// threshold), template, NUL, data, NUL, closing image bytes.
#include <rapidjson/document.h>

#include <cstdlib>
#include <cstring>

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
    // There is a receipt exactly when the data is a JSON object: init first,
    // partial cut last, whatever the template held; otherwise no buffer and
    // outLen untouched. The data is read here on its own, without recursion,
    // as a NUL-ended text (the part holds no NUL), as the renderer reads such
    // a text: RapidJSON's parse by length would also skip stray bytes of a
    // byte-order mark before it.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(dataJson.c_str());
    if (!doc.IsObject()) {
        if (out != nullptr || len != -1) std::abort();
        return 0;
    }
    static const unsigned char kCut[4] = {0x1D, 0x56, 0x42, 0x00};
    if (out == nullptr || len < 6 || out[0] != 0x1B || out[1] != 0x40 ||
        std::memcmp(out + len - 4, kCut, 4) != 0)
        std::abort();
    std::free(out);
    return 0;
}
