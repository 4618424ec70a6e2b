// The core renderer on the bundled sample receipt and on a text-only one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "escpos_renderer.h"
#include "json_document.h"
#include "receipt_files.h"
#include "wifi_renderer.h"

namespace {

void renderLoop(benchmark::State& state, const std::string& tmpl, const std::string& data) {
    int64_t bytes = 0;
    for (auto _ : state) {
        int len = 0;
        unsigned char* out = generateWithTemplate(tmpl, data, 80, nullptr, 0, 150, len);
        if (out == nullptr) {
            state.SkipWithError("no receipt");
            return;
        }
        benchmark::DoNotOptimize(out);
        std::free(out);
        bytes += len;
    }
    state.SetBytesProcessed(bytes);
}

void BM_SampleReceipt(benchmark::State& state) {
    static const std::string tmpl = readFile(EXAMPLES_DIR "/receipt-template.json");
    static const std::string data = readFile(EXAMPLES_DIR "/receipt-data.json");
    renderLoop(state, tmpl, data);
}
BENCHMARK(BM_SampleReceipt);

void BM_TextOnlyReceipt(benchmark::State& state) {
    static const std::string tmpl = readFile(BENCH_DIR "/text-receipt-template.json");
    static const std::string data = readFile(BENCH_DIR "/text-receipt-data.json");
    renderLoop(state, tmpl, data);
}
BENCHMARK(BM_TextOnlyReceipt);

// The same receipts as Wi-Fi markup; the argument is the dialect (0 YLY, 1 365, 2 FeiE).
void markupLoop(benchmark::State& state, const std::string& tmpl, const std::string& data) {
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string markup =
            generateWifiCommandsWithTemplate(tmpl, data, 80, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(markup.data());
        bytes += static_cast<int64_t>(markup.size());
    }
    state.SetBytesProcessed(bytes);
}

void BM_SampleMarkup(benchmark::State& state) {
    static const std::string tmpl = readFile(EXAMPLES_DIR "/receipt-template.json");
    static const std::string data = readFile(EXAMPLES_DIR "/receipt-data.json");
    markupLoop(state, tmpl, data);
}
BENCHMARK(BM_SampleMarkup)->DenseRange(0, 2);

void BM_TextOnlyMarkup(benchmark::State& state) {
    static const std::string tmpl = readFile(BENCH_DIR "/text-receipt-template.json");
    static const std::string data = readFile(BENCH_DIR "/text-receipt-data.json");
    markupLoop(state, tmpl, data);
}
BENCHMARK(BM_TextOnlyMarkup)->DenseRange(0, 2);

// A row of one long text in a narrow column and n empty columns after it (a
// negative share keeps them in the row): the time a row takes grows with its
// pieces, so the time per column stays flat as n grows.
void BM_ManyColumns(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string tmpl = R"([{"type":"text","elements":[{"key":"t","style":{"width":"0.03"}})";
    for (int64_t i = 0; i < n; ++i) tmpl += R"(,{"style":{"width":"-0.03"}})";
    tmpl += "]}]";
    const std::string data = R"({"t":")" + std::string(static_cast<size_t>(n) * 20, 'x') + R"("})";
    renderLoop(state, tmpl, data);
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ManyColumns)->RangeMultiplier(8)->Range(1000, 64000)->Unit(benchmark::kMillisecond);

// The floor under every receipt: parsing its two documents.
void BM_TextOnlyParseOnly(benchmark::State& state) {
    static const std::string tmpl = readFile(BENCH_DIR "/text-receipt-template.json");
    static const std::string data = readFile(BENCH_DIR "/text-receipt-data.json");
    for (auto _ : state) {
        const JsonDocument t(tmpl), d(data);
        benchmark::DoNotOptimize(t.get().IsArray() && d.get().IsObject());
    }
}
BENCHMARK(BM_TextOnlyParseOnly);

}  // namespace

BENCHMARK_MAIN();
