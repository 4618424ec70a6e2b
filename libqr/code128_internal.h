// Symbol table of the Code 128 encoder, and the size of its last search on
// this thread, shared with its tests.
#pragma once

#include <cstddef>
#include <cstdint>

// Nodes the last encode on this thread kept in its search: the work it did,
// for tests that the search stays linear in the text.
extern thread_local size_t code128_search_nodes;

extern "C" {

// Bar/space patterns of the symbol values 0..105: bit 10 is the first module,
// 1 a bar.
extern const uint16_t code128_symbol_patterns[106];

}  // extern "C"
