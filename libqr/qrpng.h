// QR code of a text as a PNG image in memory.
#pragma once

#include <cstddef>
#include <string>

// The PNG image (1-bit palette, 7 pixels per module, a 3-module white margin)
// of the QR code of text, as a malloc block of outLen bytes that the caller
// releases with free. When the text cannot be encoded (empty, or more than
// version 40 at level L holds) or the image cannot be written, a message goes
// to standard error and the result is null with outLen 0. When memory runs
// out, std::bad_alloc is thrown in place of that null, all released.
unsigned char* qrencode(const std::string& text, size_t& outLen);
