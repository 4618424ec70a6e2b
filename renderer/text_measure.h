// Measuring and cutting text by display columns: one column for a character
// of one byte, two for any other, in GBK text and in UTF-8 text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// True for a byte from 0x80 up: the lead byte of a two-byte GBK character.
bool isGBKZhCN(char c);
// Columns of a GBK text: its byte count.
int asciiCountFromGBK(const std::string& s);
// Cuts from the front of s the longest piece of at most `limit` columns; s
// keeps the rest and `used` gets the piece's columns.
std::string getStringFromGBKWithLimit(std::string& s, int& used, int limit);

// Sets len to the length of the UTF-8 sequence that c begins; leaves it
// unchanged for a byte that begins none.
void isUtf8(char c, int& len);
int asciiCountFromUtf8(const std::string& s);
std::string getStringFromUtf8WithLimit(std::string& s, int& used, int limit);

// The maximal runs of s holding none of the bytes of delims.
std::vector<std::string> stringSplit(const std::string& s, const std::string& delims);

// The cuts without moving the text: the end of the piece that starts at
// `pos`. The layouts use these to walk a long text in one pass.
size_t cutGBK(const std::string& s, size_t pos, int limit, int& used);
size_t cutUtf8(const std::string& s, size_t pos, int limit, int& used);
