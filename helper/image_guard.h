// Checks on encoded image bytes before stb_image decodes them. stb_image
// trusts what a file says about itself in a few places; each check below
// reads the bytes as stb_image would and refuses them first.
#pragma once

// Pictures larger than this are refused before decoding: a header of a few
// bytes could otherwise claim gigabytes of pixels, which stb_image allocates
// and fills whether or not the file holds them. 4.2 million dots is a picture
// across 80 mm paper (576 dots) 91 cm long; the decoders need at most 16
// bytes a dot (HDR), 67 MB, so stb_image gets no block beyond twice that
// (a PNG's data stream, for one, inflates as far as it goes before its size
// is checked). The raster command counts rows, and bytes of a row, in 16
// bits: no side may pass 65535 dots either.
constexpr long long kMaxImageDots = 1LL << 22;
constexpr int kMaxImageSide = 65535;

// False for a JPEG with a Huffman table of more than 256 codes, which
// stb_image's table builder would write past its arrays.
bool jpegHuffmanTablesFit(const unsigned char* data, int len);

// False for a PNG with an IDAT chunk longer than the bytes left, for which
// stb_image would grow its image data buffer before reading the chunk.
bool pngChunksFit(const unsigned char* data, int len);

// The checks below walk a picture's pixel bytes as stb_image's decoder of
// its format would read them; bytes of any other format pass. They are meant
// for pictures within the size limits, whose walk is then short.

// False for a Softimage PIC that stb_image's decoder would not read to the
// end (pixels ending early, a bad packet): on that failure stb_image hands a
// null picture to its channel conversion, which reads through it.
bool picPixelsFit(const unsigned char* data, int len);

// False for a Radiance HDR whose sizes are no numbers from 1 to 65535, or
// whose pixels end early. stb_image reads the sizes with strtol, whose long
// is 32 bits on Windows and 64 on Linux: past the int range the two builds
// disagree. A run-length picture cut short never returns from stb_image (a
// count of 0 at the end repeats for ever); a flat one keeps stale bytes.
bool hdrPixelsFit(const unsigned char* data, int len);

// False for a TGA whose pixels end early: stb_image leaves the rows of an
// uncompressed one that are not there as the heap held them.
bool tgaPixelsFit(const unsigned char* data, int len);

// False for a binary PGM or PPM whose pixels end early: stb_image then
// leaves the whole picture as the heap held it.
bool pnmPixelsFit(const unsigned char* data, int len);

// False for a BMP of 1, 4 or 8 bits with a pixel whose colour index is past
// its palette, or whose palette has no colour: stb_image takes such colours
// from an array it never set.
bool bmpColoursFit(const unsigned char* data, int len);

// True when len bytes at data pass the JPEG and PNG checks, stb_image's
// header reading finds a picture within the size limits, and the picture
// passes the checks of its format above: only then may they go to
// stbi_load_from_memory. data is not null and len is greater than 0.
bool imageMayBeDecoded(const unsigned char* data, int len);
