// The Wi-Fi markup renderer, every dialect: options byte (bit 0: 58 mm
// paper, bits 1-2: dialect 0 YLY, 1 365, 2 FeiE, 3 unknown), template, NUL,
// data.
#include "fuzz_input.h"
#include "wifi_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t options = in.byte();
    const int paperWidth = (options & 1) ? 58 : 80;
    const int dialect = (options >> 1) & 3;
    const std::string templateJson = in.part();
    const std::string dataJson = in.rest();
    const std::string markup = generateWifiCommandsWithTemplate(templateJson, dataJson, paperWidth, dialect);
    (void)markup;
    return 0;
}
