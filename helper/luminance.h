// The brightness by which a pixel becomes a black or a white dot.
#pragma once

// Three steps, each product in double and each partial sum rounded to float;
// the borderline greys depend on exactly this rounding. A file that includes
// this is compiled with -ffp-contract=off, so that no step is fused.
inline float luminance(unsigned char r, unsigned char g, unsigned char b) {
    float lum = static_cast<float>(r * 0.299);
    lum = static_cast<float>(lum + g * 0.587);
    lum = static_cast<float>(lum + b * 0.114);
    return lum;
}
