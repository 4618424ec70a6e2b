// Per-call cost of the barcode and QR code items and of their parts.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <cstdlib>
#include <string>

#include "code128.h"
#include "escpos.h"
#include "qrpng.h"

namespace {

const std::string kUrl =
    "https://shop.example.com/receipts/2024/01/17/000042?store=17&till=3&sig=9f86d081884c7d659a2feaa0c55a";
const std::string kTypical = "ORDER2024011700042A7";  // 20 characters

// Digit pairs alternating with letters of sets A and B: the text that made
// the unpruned search explode.
std::string worstCase() {
    std::string text;
    for (int i = 0; text.size() < 370; ++i) text += std::to_string(10 + i % 90) + char('A' + i % 26);
    text.resize(370);
    return text;
}

void Code128Typical(benchmark::State& state) {
    char modules[4096];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            code128_encode_gs1(kTypical.c_str(), modules, code128_estimate_len(kTypical.c_str())));
    }
}
BENCHMARK(Code128Typical);

void Code128WorstCase(benchmark::State& state) {
    const std::string text = worstCase();
    char modules[4096];
    for (auto _ : state) benchmark::DoNotOptimize(code128_encode_gs1(text.c_str(), modules, 4096));
}
BENCHMARK(Code128WorstCase);

void Code128WorstCaseUnbounded(benchmark::State& state) {
    const std::string text = worstCase();
    static char modules[65558];
    for (auto _ : state) benchmark::DoNotOptimize(code128_encode_gs1(text.c_str(), modules, sizeof modules));
}
BENCHMARK(Code128WorstCaseUnbounded);

void BarcodeItem(benchmark::State& state) {
    for (auto _ : state) {
        int len = 0;
        char* cmd = EscPos::barcode(kTypical, len);
        benchmark::DoNotOptimize(cmd);
        delete[] cmd;
    }
}
BENCHMARK(BarcodeItem);

void QrSymbolOnly(benchmark::State& state) {
    for (auto _ : state) {
        QRcode* code = QRcode_encodeString(kUrl.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
        benchmark::DoNotOptimize(code);
        QRcode_free(code);
    }
}
BENCHMARK(QrSymbolOnly);

void QrPng(benchmark::State& state) {
    for (auto _ : state) {
        size_t len = 0;
        unsigned char* png = qrencode(kUrl, len);
        benchmark::DoNotOptimize(png);
        std::free(png);
    }
}
BENCHMARK(QrPng);

void QrDecode(benchmark::State& state) {
    size_t len = 0;
    unsigned char* png = qrencode(kUrl, len);
    for (auto _ : state) {
        BitImage rows = EscPos::loadImageFromMemory(png, static_cast<int>(len), 150);
        benchmark::DoNotOptimize(rows.data());
    }
    std::free(png);
}
BENCHMARK(QrDecode);

void QrItem(benchmark::State& state) {
    for (auto _ : state) {
        int len = 0;
        char* cmd = EscPos::qrCode(kUrl, len);
        benchmark::DoNotOptimize(cmd);
        delete[] cmd;
    }
}
BENCHMARK(QrItem);

}  // namespace

BENCHMARK_MAIN();
