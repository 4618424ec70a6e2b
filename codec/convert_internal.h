// Tables and helpers private to the codec; included by its own sources and
// its tests only.
#pragma once

#include <cstdint>

// Decode table: row lead - 0x81 (0x81..0xFE), column trail - 0x40 (0x40..0xFE).
constexpr int kGbkRows = 126;
constexpr int kGbkCols = 191;
extern const uint16_t gs_gbk2uni_table[kGbkRows * kGbkCols];

// GBK codes of U+4E02..U+9FA5 and of U+E000..U+E4C5.
constexpr uint16_t kTable0First = 0x4E02;
constexpr int kTable0Size = 20900;
extern const uint16_t gs_uni2gbk_table0[kTable0Size];
constexpr uint16_t kTable1First = 0xE000;
constexpr int kTable1Size = 1222;
extern const uint16_t gs_uni2gbk_table1[kTable1Size];

// The encoder's one lookup for a three-byte sequence: entry u is the GBK code
// of U+u, 0 where there is none (all of U+0000..U+07FF). Generated from the two
// tables above and the pairs of utf8_to_gbk_table: it equals uni2gbk2.
constexpr int kBmpIndexSize = 0x10000;
extern const uint16_t gs_uni2gbk_bmp[kBmpIndexSize];

// The pair lists the two lookup maps are filled from: {key, GBK code}.
constexpr int kUtf8ToGbkPairs = 734;
extern const uint16_t utf8_to_gbk_pairs[kUtf8ToGbkPairs][2];
constexpr int kUtf8ToGbkPairs1 = 157;
extern const uint16_t utf8_to_gbk_pairs1[kUtf8ToGbkPairs1][2];

// Two-byte GBK code -> code point, 0 outside the decode table.
uint16_t gbk2uni(uint8_t lead, uint8_t trail);
// Code point of a three-byte UTF-8 sequence -> GBK code, 0 when it has none.
uint16_t uni2gbk2(uint16_t u);

// malloc that reports a failure on standard output and returns null.
void* xmalloc(uint32_t size);
