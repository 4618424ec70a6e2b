// Reference for the encoder: every BMP code point that Python's "gbk" codec
// encodes in two bytes, ascending, as spans {first code point, count} of
// consecutive code points, and their GBK codes in the same order as four hex
// digits each.
#pragma once

#include <cstdint>

extern const int kGbkReferenceSpanCount;
extern const uint16_t kGbkReferenceSpans[][2];
extern const int kGbkReferenceCodeCount;
extern const char kGbkReferenceCodes[];
