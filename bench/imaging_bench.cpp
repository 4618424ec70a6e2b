// Per-call cost of the barcode and QR code items and of their parts.
#include <benchmark/benchmark.h>
#include <qrencode.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "code128.h"
#include "escpos.h"
#include "qr_rows.h"
#include "qrpng.h"
#include "qrpng_internal.h"

namespace {

// The machine may be busy with other work; the fastest of the repetitions is
// the figure that compares.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
// The statistic is computed over repetitions, so the min row appears only when a benchmark is
// repeated, as with --benchmark_repetitions=5.
#define IMAGING_BENCHMARK(f) BENCHMARK(f)->ComputeStatistics("min", fastest)

// Shared by all the QR cases, so their figures describe one and the same symbol text.
const std::string kUrl =
    "https://shop.example.com/receipts/2024/01/17/000042?store=17&till=3&sig=9f86d081884c7d659a2feaa0c55a";
const std::string kTypical = "ORDER2024011700042A7";  // 20 characters

// Digit pairs alternating with letters of sets A and B: the text that made
// the unpruned search explode.
std::string worstCase() {
    std::string text;
    // i % 90 keeps the number within 10 to 99, always two digits, so each piece has three
    // characters: 10A, 11B, 12C. The loop ends after 124 pieces, at 372 characters, and the resize
    // cuts the last piece, 43T, to its 4.
    for (int i = 0; text.size() < 370; ++i) text += std::to_string(10 + i % 90) + char('A' + i % 26);
    text.resize(370);
    return text;
}

void Code128Typical(benchmark::State& state) {
    char modules[4096];
    for (auto _ : state) {
        // The estimate is called inside the loop, so its cost is part of this figure.
        benchmark::DoNotOptimize(
            code128_encode_gs1(kTypical.c_str(), modules, code128_estimate_len(kTypical.c_str())));
    }
}
IMAGING_BENCHMARK(Code128Typical);

void Code128WorstCase(benchmark::State& state) {
    const std::string text = worstCase();
    char modules[4096];
    for (auto _ : state) benchmark::DoNotOptimize(code128_encode_gs1(text.c_str(), modules, 4096));
}
IMAGING_BENCHMARK(Code128WorstCase);

void Code128WorstCaseUnbounded(benchmark::State& state) {
    const std::string text = worstCase();
    // Static, to keep 64 KB off the stack. The text is that of Code128WorstCase; only the limit
    // differs, 65558 against 4096, so the two figures show what the limit does to the cost.
    static char modules[65558];
    for (auto _ : state) benchmark::DoNotOptimize(code128_encode_gs1(text.c_str(), modules, sizeof modules));
}
IMAGING_BENCHMARK(Code128WorstCaseUnbounded);

void BarcodeItem(benchmark::State& state) {
    for (auto _ : state) {
        int len = 0;
        char* cmd = EscPos::barcode(kTypical, len);
        benchmark::DoNotOptimize(cmd);
        // Released in the loop, so the figure includes the allocation and memory does not grow
        // with the iterations.
        delete[] cmd;
    }
}
IMAGING_BENCHMARK(BarcodeItem);

void QrSymbolOnly(benchmark::State& state) {
    for (auto _ : state) {
        // Version 0 leaves the symbol size to libqrencode, and the final 1 keeps the lower-case
        // letters of the URL.
        QRcode* code = QRcode_encodeString(kUrl.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        QRcode_free(code);
    }
}
IMAGING_BENCHMARK(QrSymbolOnly);

void QrPng(benchmark::State& state) {
    for (auto _ : state) {
        size_t len = 0;
        unsigned char* png = qrencode(kUrl, len);
        benchmark::DoNotOptimize(png);
        std::free(png);
    }
}
IMAGING_BENCHMARK(QrPng);

// The PNG writer alone, on a ready symbol.
void QrPngWriteOnly(benchmark::State& state) {
    // Built once outside the timing and passed to every iteration, so the writer must leave the
    // symbol as it found it.
    QRcode* code = QRcode_encodeString(kUrl.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    // Modules along one side, reported so that the time can be read against the symbol's size.
    state.counters["modules"] = code->width;
    for (auto _ : state) {
        size_t len = 0;
        bool outOfMemory = false;
        unsigned char* png = qr_to_png(code, &len, &outOfMemory);
        benchmark::DoNotOptimize(png);
        std::free(png);
    }
    QRcode_free(code);
}
IMAGING_BENCHMARK(QrPngWriteOnly);

// stb_image's part of the decode alone.
void QrStbOnly(benchmark::State& state) {
    size_t len = 0;
    unsigned char* png = qrencode(kUrl, len);
    for (auto _ : state) {
        int w, h, n;
        // The 3 asks for three channels per pixel whatever the PNG holds; n receives the file's
        // own count.
        unsigned char* pixels = stbi_load_from_memory(png, static_cast<int>(len), &w, &h, &n, 3);
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    std::free(png);
}
IMAGING_BENCHMARK(QrStbOnly);

void QrDecode(benchmark::State& state) {
    size_t len = 0;
    unsigned char* png = qrencode(kUrl, len);
    for (auto _ : state) {
        // The same 150 as in QrItemGeneralRoute, so this figure can be set against that whole
        // item.
        BitImage rows = EscPos::loadImageFromMemory(png, static_cast<int>(len), 150);
        benchmark::DoNotOptimize(rows.data());
    }
    std::free(png);
}
IMAGING_BENCHMARK(QrDecode);

// The reading that EscPos::qrCode uses: libpng straight to packed rows.
void QrQuickDecode(benchmark::State& state) {
    size_t len = 0;
    unsigned char* png = qrencode(kUrl, len);
    for (auto _ : state) {
        // Reads the same PNG as QrDecode, so the two figures compare the two ways of decoding.
        BitImage rows = qrPngRows(png, static_cast<int>(len));
        benchmark::DoNotOptimize(rows.data());
    }
    std::free(png);
}
IMAGING_BENCHMARK(QrQuickDecode);

void QrItem(benchmark::State& state) {
    for (auto _ : state) {
        int len = 0;
        char* cmd = EscPos::qrCode(kUrl, len);
        benchmark::DoNotOptimize(cmd);
        delete[] cmd;
    }
}
IMAGING_BENCHMARK(QrItem);

// The same item by the general image loader (stb_image), for comparison.
void QrItemGeneralRoute(benchmark::State& state) {
    for (auto _ : state) {
        size_t length = 0;
        // Encoded anew in each iteration, because QrItem starts from the text too.
        unsigned char* png = qrencode(kUrl, length);
        BitImage rows = EscPos::loadImageFromMemory(png, static_cast<int>(length), 150);
        // The rows are read after this, so they must not point into the PNG.
        std::free(png);
        int len = 0;
        char* cmd = EscPos::image(rows, len);
        benchmark::DoNotOptimize(cmd);
        // The command comes from new[], while the PNG above comes from the C heap; the two
        // releases cannot be exchanged.
        delete[] cmd;
    }
}
IMAGING_BENCHMARK(QrItemGeneralRoute);

}  // namespace

// The registrations above are static objects, so they are in place before this main runs.
BENCHMARK_MAIN();
