// Code 128 encoder: text -> module sequence (one byte per module, 0x00 space,
// 0xFF bar), quiet zones, check symbol and stop pattern included.
//
// The entry points carry C names so that the ESC/POS object, built on its own,
// binds them without C++ decoration.
#pragma once

#include <cstddef>

extern "C" {

// A module budget that fits every text of printable ASCII in code set B.
size_t code128_estimate_len(const char* text);

// Encodes text ("[FNC1]" marks FNC1, spaces are dropped) into out, which holds
// maxlength bytes. Returns the modules written, or 0 (out untouched) with
// errno EINVAL when the text cannot be encoded within maxlength, ENOMEM when
// memory ran out.
size_t code128_encode_gs1(const char* text, char* out, size_t maxlength);

// The encoder proper, on a 0-ended byte string in which 0xF1 to 0xF4 stand for
// FNC1 to FNC4. Same result and limits as code128_encode_gs1.
size_t code128_encode_bytes(const char* bytes, char* out, size_t maxlength);

}  // extern "C"
