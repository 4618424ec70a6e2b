// The guards that walk a picture's pixels as stb_image's decoders of PIC,
// HDR, TGA, PNM and BMP files read them, to refuse what those decoders would
// leave unread, read through null or loop over forever.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "image_guard.h"

namespace {

// Reads bytes as stb_image reads a picture held in memory: a byte past the
// end reads as 0 and the position stays; a skip may pass the end, and a
// negative one goes to the end. over() tells whether a read went past it.
class StbReader {
public:
    StbReader(const unsigned char* data, int len) : data_(data), end_(static_cast<size_t>(len)) {}

    int get8() {
        if (pos_ < end_) return data_[pos_++];
        over_ = true;
        return 0;
    }
    int get16be() {
        const int z = get8();
        return (z << 8) + get8();
    }
    int get16le() {
        const int z = get8();
        return z + (get8() << 8);
    }
    uint32_t get32le() {
        const uint32_t z = static_cast<uint32_t>(get16le());
        return z + (static_cast<uint32_t>(get16le()) << 16);
    }
    bool atEof() const { return pos_ >= end_; }
    void skip(long long n) {
        if (n < 0)
            pos_ = end_;
        else
            pos_ += static_cast<size_t>(n);
    }
    // n bytes in one read, as stb_image's stbi__getn: all there, or none taken.
    bool take(uint64_t n) {
        if (pos_ > end_ || n > end_ - pos_) {
            over_ = true;
            return false;
        }
        pos_ += static_cast<size_t>(n);
        return true;
    }
    bool over() const { return over_; }

private:
    const unsigned char* data_;
    size_t end_;
    size_t pos_ = 0;
    bool over_ = false;
};

// isspace in the C locale, which stb_image's PNM reader spells out and
// strtol uses.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int bitsSet(int v) {
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// A line of the HDR header as stbi__hdr_gettoken gives it: at most 1023
// bytes (the rest of a longer line is dropped), and the last byte of the
// data never joins it. stb_image handles it as a C string.
std::string hdrToken(StbReader& s) {
    std::string token;
    char c = static_cast<char>(s.get8());
    while (!s.atEof() && c != '\n') {
        token.push_back(c);
        if (token.size() == 1023) {
            while (!s.atEof() && s.get8() != '\n') {
            }
            break;
        }
        c = static_cast<char>(s.get8());
    }
    return token;
}

// A size of the HDR header from text on, as strtol reads it in base 10 (end
// set where strtol would set it), but as the number the text holds: false
// for none or one outside 1..kMaxImageSide.
bool hdrSize(const char* text, const char** end, int* size) {
    const char* p = text;
    while (isCSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    long long value = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= kMaxImageSide) value = value * 10 + (*p - '0');
    *end = p == digits ? text : p;
    *size = static_cast<int>(value);
    return !negative && value >= 1 && value <= kMaxImageSide;
}

void pnmSkipSpace(StbReader& s, char& c) {
    for (;;) {
        while (!s.atEof() && isCSpace(c)) c = static_cast<char>(s.get8());
        if (s.atEof() || c != '#') break;
        while (!s.atEof() && c != '\n' && c != '\r') c = static_cast<char>(s.get8());
    }
}

// stb_image lets a long digit run wrap around; so does this.
uint32_t pnmInteger(StbReader& s, char& c) {
    uint32_t value = 0;
    while (!s.atEof() && c >= '0' && c <= '9') {
        value = value * 10 + static_cast<uint32_t>(c - '0');
        c = static_cast<char>(s.get8());
    }
    return value;
}

// Channels of a TGA pixel as stbi__tga_get_comp gives them; 0 for none.
int tgaChannels(int bits, bool grey, bool& rgb16) {
    rgb16 = false;
    switch (bits) {
        case 8:
            return 1;
        case 16:
            if (grey) return 2;
            rgb16 = true;
            return 3;
        case 15:
            rgb16 = true;
            return 3;
        case 24:
        case 32:
            return bits / 8;
        default:
            return 0;
    }
}

bool oneOf(int v, std::initializer_list<int> values) {
    for (int x : values)
        if (v == x) return true;
    return false;
}

}  // namespace

// stb_image takes these bytes as a PIC (no other format it reads begins so)
// and reads them in stbi__pic_load and stbi__pic_load_core: before each
// channel byte and after each count or packet header it checks for the end.
bool picPixelsFit(const unsigned char* data, int len) {
    if (len < 92 || std::memcmp(data, "\x53\x80\xF6\x34", 4) != 0 || std::memcmp(data + 88, "PICT", 4) != 0)
        return true;
    StbReader s(data, len);
    s.skip(92);
    const int width = s.get16be(), height = s.get16be();
    if (s.atEof()) return false;
    s.skip(8);  // ratio, fields, pad

    struct Packet {
        int type, bytes;
    } packets[10];
    int count = 0;
    for (int chained = 1; chained;) {
        if (count == 10) return false;
        chained = s.get8();
        const int size = s.get8();
        packets[count].type = s.get8();
        packets[count].bytes = bitsSet(s.get8() & 0xF0);  // one byte per channel named
        ++count;
        if (s.atEof() || size != 8) return false;
    }
    for (int y = 0; y < height; ++y) {
        for (int k = 0; k < count; ++k) {
            const int bytes = packets[k].bytes;
            int left = width;
            switch (packets[k].type) {
                case 0:
                    if (!s.take(static_cast<uint64_t>(width) * bytes)) return false;
                    break;
                case 1:  // a count, then one value
                    while (left > 0) {
                        int n = s.get8();
                        if (s.atEof() || !s.take(bytes)) return false;
                        left -= n > left ? left : n;
                    }
                    break;
                case 2:  // a repeat count and one value, or a count of values
                    while (left > 0) {
                        int n = s.get8();
                        if (s.atEof()) return false;
                        if (n >= 128) {
                            n = n == 128 ? s.get16be() : n - 127;
                            if (n > left || !s.take(bytes)) return false;
                        } else {
                            ++n;
                            if (n > left || !s.take(static_cast<uint64_t>(n) * bytes)) return false;
                        }
                        left -= n;
                    }
                    break;
                default:
                    return false;
            }
        }
    }
    return true;
}

// As stbi__hdr_load reads a picture: header lines up to an empty one, the
// size line, then flat pixels of 4 bytes (under 8 or from 32768 dots wide) or
// run-length rows, each read channel by channel. A row that does not start
// as a run-length row makes stb_image read the whole picture again, flat,
// from there.
bool hdrPixelsFit(const unsigned char* data, int len) {
    const size_t n = static_cast<size_t>(len);
    if (!(n >= 11 && std::memcmp(data, "#?RADIANCE\n", 11) == 0) &&
        !(n >= 7 && std::memcmp(data, "#?RGBE\n", 7) == 0))
        return true;
    StbReader s(data, len);
    hdrToken(s);  // the signature
    bool valid = false;
    for (;;) {
        const std::string line = hdrToken(s);
        if (line.c_str()[0] == '\0') break;
        if (std::strcmp(line.c_str(), "FORMAT=32-bit_rle_rgbe") == 0) valid = true;
    }
    const std::string sizes = hdrToken(s);
    const char* p = sizes.c_str();
    int width = 0, height = 0;
    if (!valid || std::strncmp(p, "-Y ", 3) != 0 || !hdrSize(p + 3, &p, &height)) return false;
    while (*p == ' ') ++p;
    if (std::strncmp(p, "+X ", 3) != 0 || !hdrSize(p + 3, &p, &width)) return false;

    const uint64_t dots = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (width < 8 || width >= 32768) return s.take(dots * 4);
    for (int y = 0; y < height; ++y) {
        const int c1 = s.get8(), c2 = s.get8(), high = s.get8();
        if (c1 != 2 || c2 != 2 || (high & 0x80)) {
            s.get8();  // this pixel's exponent
            return !s.over() && s.take((dots - 1) * 4);
        }
        if (((high << 8) | s.get8()) != width) return false;
        for (int k = 0; k < 4; ++k) {
            for (int i = 0; i < width;) {
                int count = s.get8();
                if (s.over()) return false;
                if (count > 128) {
                    count -= 128;
                    s.get8();
                } else if (!s.take(static_cast<uint64_t>(count))) {
                    return false;
                }
                if (count > width - i) return false;
                i += count;
            }
        }
    }
    return !s.over();
}

// As stbi__tga_test and stbi__tga_load read a TGA. stb_image tries the format
// last, and no other format it reads has a second byte of 0 or 1.
bool tgaPixelsFit(const unsigned char* data, int len) {
    StbReader s(data, len);
    const int offset = s.get8(), mapped = s.get8(), type = s.get8();
    const int paletteStart = s.get16le(), paletteLength = s.get16le(), paletteBits = s.get8();
    s.skip(4);  // origin
    const int width = s.get16le(), height = s.get16le(), bits = s.get8();
    s.get8();  // descriptor
    if (mapped > 1) return true;
    if (mapped == 1
            ? !oneOf(type, {1, 9}) || !oneOf(paletteBits, {8, 15, 16, 24, 32}) || !oneOf(bits, {8, 16})
            : !oneOf(type, {2, 3, 10, 11}))
        return true;
    if (width < 1 || height < 1 || !oneOf(bits, {8, 15, 16, 24, 32})) return true;

    const bool rle = type >= 8;
    bool rgb16 = false;
    const int channels =
        mapped ? tgaChannels(paletteBits, false, rgb16) : tgaChannels(bits, type % 8 == 3, rgb16);
    if (channels == 0) return false;
    s.skip(offset);
    const uint64_t dots = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    if (!mapped && !rle && !rgb16) return s.take(dots * channels);
    if (mapped) {
        s.skip(paletteStart);
        if (paletteLength == 0 || !s.take(static_cast<uint64_t>(paletteLength) * (rgb16 ? 2 : channels)))
            return false;
    }
    const int pixelBytes = mapped ? bits / 8 : rgb16 ? 2 : channels;
    if (!rle) return s.take(dots * pixelBytes);
    for (uint64_t i = 0; i < dots;) {
        const int command = s.get8();
        if (s.over()) return false;
        const uint64_t run = std::min<uint64_t>(1 + (command & 127), dots - i);
        if (!s.take(command & 0x80 ? pixelBytes : run * pixelBytes)) return false;
        i += run;
    }
    return true;
}

// As stbi__pnm_info reads the header; stbi__pnm_load then takes the pixels
// in one read, which leaves its buffer untouched when they are short.
bool pnmPixelsFit(const unsigned char* data, int len) {
    if (len < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return true;
    StbReader s(data, len);
    s.skip(2);
    const uint64_t channels = data[1] == '6' ? 3 : 1;
    char c = static_cast<char>(s.get8());
    pnmSkipSpace(s, c);
    const uint32_t width = pnmInteger(s, c);
    pnmSkipSpace(s, c);
    const uint32_t height = pnmInteger(s, c);
    pnmSkipSpace(s, c);
    const int32_t maxValue = static_cast<int32_t>(pnmInteger(s, c));
    if (maxValue > 65535 || width > static_cast<uint32_t>(kMaxImageSide) ||
        height > static_cast<uint32_t>(kMaxImageSide))
        return false;
    const uint64_t sampleBytes = maxValue > 255 ? 2 : 1;
    return s.take(channels * width * height * sampleBytes);
}

// As stbi__bmp_parse_header and stbi__bmp_load read a BMP of 1, 4 or 8 bits:
// the palette holds as many colours as fit between the header and the
// pixels, and stb_image looks each pixel's index up in an array of 256 that
// only those colours set. Pixels past the end read as index 0.
bool bmpColoursFit(const unsigned char* data, int len) {
    StbReader s(data, len);
    if (s.get8() != 'B' || s.get8() != 'M') return true;
    s.skip(8);  // file size, reserved
    const long long offset = static_cast<int32_t>(s.get32le());
    const int header = static_cast<int>(s.get32le());
    if (!oneOf(header, {12, 40, 56, 108, 124}) || offset < 0) return true;
    const bool core = header == 12;
    const long long width = core ? s.get16le() : static_cast<int32_t>(s.get32le());
    long long height = core ? s.get16le() : static_cast<int32_t>(s.get32le());
    s.get16le();  // planes
    const int bits = s.get16le();
    if (!oneOf(bits, {1, 4, 8})) return true;
    if (height < 0) height = -height;
    if (width < 1 || width > kMaxImageSide || height > kMaxImageSide) return true;
    s.skip(header - (core ? 12 : 16));  // the rest of the header, read field by field

    const long long colours = core ? (offset - 14 - 24) / 3 : (offset - 14 - header) >> 2;
    if (colours < 1) return false;
    if (colours > 256) return true;
    const int entry = core ? 3 : 4;
    for (long long i = 0; i < colours * entry; ++i) s.get8();
    s.skip(offset - 14 - header - colours * entry);
    if (colours >= (1 << bits)) return true;

    const int w = static_cast<int>(width);
    const int rowBytes = bits == 1 ? (w + 7) >> 3 : bits == 4 ? (w + 1) >> 1 : w;
    for (long long y = 0; y < height && !s.atEof(); ++y) {
        if (bits == 1) {
            int v = s.get8();
            for (int i = 0, bit = 7; i < w; ++i) {
                if (((v >> bit) & 1) >= colours) return false;
                if (i + 1 == w) break;
                if (--bit < 0) {
                    bit = 7;
                    v = s.get8();
                }
            }
        } else {
            for (int i = 0; i < w; i += 2) {
                int v = s.get8(), low = 0;
                if (bits == 4) {
                    low = v & 15;
                    v >>= 4;
                }
                if (v >= colours) return false;
                if (i + 1 == w) break;
                if ((bits == 8 ? s.get8() : low) >= colours) return false;
            }
        }
        s.skip((-rowBytes) & 3);
    }
    return true;
}
