// Symbol table of the Code 128 encoder, shared with its tests.
#pragma once

#include <cstdint>

extern "C" {

// Bar/space patterns of the symbol values 0..105: bit 10 is the first module,
// 1 a bar.
extern const uint16_t code128_symbol_patterns[106];

}  // extern "C"
