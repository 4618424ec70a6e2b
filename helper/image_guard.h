// Checks on encoded image bytes before stb_image decodes them. stb_image
// trusts what a file says about itself in a few places; each check below
// reads the bytes as stb_image would and refuses them first.
#pragma once

// Pictures larger than this are refused before decoding: a header of a few
// bytes could otherwise claim gigabytes of pixels, which stb_image allocates
// and fills whether or not the file holds them. 4.2 million dots is a picture
// across 80 mm paper (576 dots) 91 cm long; the decoders need at most 16
// bytes a dot (HDR), 67 MB. The raster command counts rows, and bytes of a
// row, in 16 bits: no side may pass 65535 dots either.
constexpr long long kMaxImageDots = 1LL << 22;
constexpr int kMaxImageSide = 65535;

// False for a JPEG with a Huffman table of more than 256 codes, which
// stb_image's table builder would write past its arrays.
bool jpegHuffmanTablesFit(const unsigned char* data, int len);

// False for a PNG with an IDAT chunk longer than the bytes left, for which
// stb_image would grow its image data buffer before reading the chunk.
bool pngChunksFit(const unsigned char* data, int len);

// True when len bytes at data pass both checks above and stb_image's header
// reading finds a picture within the size limits: only then may they go to
// stbi_load_from_memory. data is not null and len is greater than 0.
bool imageMayBeDecoded(const unsigned char* data, int len);
