// Throughput of utf82gbkString against glibc's iconv (UTF-8 -> GBK) on the
// same bytes. vs_iconv/* time both in turn and give the ratio, summed up at
// the end.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert.h"

namespace {

// The target size of the long texts in UTF-8 bytes, 1048576.
constexpr size_t kTextSize = 1 << 20;

// The common hanzi (GB 2312 level 1, B0A1..D7F9) with Chinese punctuation and
// a little ASCII, built as GBK and decoded.
const std::string& chineseText() {
    // Built at the first call and kept. The fixed seed gives a build the same text in every run,
    // so its figures can be compared.
    static const std::string text = [] {
        std::mt19937 rng(936);
        const uint16_t punct[] = {0xA3AC, 0xA1A3, 0xA1A2, 0xA3BA, 0xA1B0, 0xA1B1};
        std::string gbk;
        // A hanzi takes two bytes in GBK and three in UTF-8, so 699050 bytes of GBK decode to
        // nearly kTextSize; the ASCII, which does not grow, makes it slightly less.
        while (gbk.size() < kTextSize * 2 / 3) {
            // Of 100 draws, 88 give a hanzi, 8 a punctuation mark, 3 a digit and 1 a line break.
            unsigned r = rng() % 100;
            uint16_t code = 0;
            if (r < 88) {
                // Lead bytes run from B0 to D7 and trail bytes from A1 to FE. The last row ends at
                // D7F9, so the five codes D7FA to D7FE are drawn again.
                do code = static_cast<uint16_t>((0xB0 + rng() % 40) << 8 | (0xA1 + rng() % 94));
                while (code > 0xD7F9);
            } else if (r < 96) {
                code = punct[rng() % 6];
            } else {
                gbk += r < 99 ? static_cast<char>('0' + rng() % 10) : '\n';
                continue;
            }
            // GBK puts the lead byte first.
            gbk += static_cast<char>(code >> 8);
            gbk += static_cast<char>(code & 0xFF);
        }
        return gbk2utf8String(gbk);
    }();
    return text;
}

// Lines as a receipt carries them: names, quantities, prices, labels.
const std::vector<std::string>& receiptLines() {
    static const std::vector<std::string> lines = [] {
        const char* dishes[] = {"宫保鸡丁", "鱼香肉丝",     "麻婆豆腐",   "可乐(大杯)", "米饭",
                                "酸辣汤",   "Coffee Latte", "青椒炒肉丝", "扬州炒饭",   "红烧牛肉面"};
        const char* labels[] = {"订单号：20261227%04d",
                                "桌号：A%02d  人数：%d",
                                "下单时间：2026-12-27 12:%02d",
                                "备注：少辣，不要香菜%d",
                                "合计：￥%d.50",
                                "Tel: 021-6%07d",
                                "--------------------------------",
                                "谢谢惠顾，欢迎再次光临！%d"};
        std::mt19937 rng(58);
        std::vector<std::string> v;
        char buf[128];
        for (int i = 0; i < 4000; ++i) {
            if (rng() % 3 == 0) {
                // Each label gets two numbers; printf ignores those its format does not use. A
                // pattern that outgrows buf would be cut at 127 bytes, possibly inside a
                // character.
                std::snprintf(buf, sizeof buf, labels[rng() % 8], static_cast<int>(rng() % 100),
                              static_cast<int>(rng() % 9 + 1));
            } else {
                std::snprintf(buf, sizeof buf, "%s  x%d  ￥%d.%02d", dishes[rng() % 10],
                              static_cast<int>(rng() % 5 + 1), static_cast<int>(rng() % 200),
                              static_cast<int>(rng() % 100));
            }
            v.emplace_back(buf);
        }
        return v;
    }();
    return lines;
}

const std::string& mixedText() {
    static const std::string text = [] {
        std::string s;
        // Whole lines are added in turn, starting over after the last, so the text passes
        // kTextSize by less than one line.
        for (size_t i = 0; s.size() < kTextSize; ++i) s += receiptLines()[i % receiptLines().size()] + "\n";
        return s;
    }();
    return text;
}

// Holds one conversion descriptor for many texts, so opening it is not part of the timed loops.
class Iconv {
public:
    Iconv() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    // iconv_open reports failure as -1 cast to iconv_t, not as null.
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    // Converts into out (resized to the worst case); false when iconv stops.
    bool convert(const std::string& in, std::string& out) {
        // GBK never needs more bytes than UTF-8: ASCII takes one in both, a hanzi two instead of
        // three.
        out.resize(in.size() + 4);
        char* src = const_cast<char*>(in.data());
        size_t src_left = in.size();
        char* dst = &out[0];
        size_t dst_left = out.size();
        // Returns the descriptor to its initial state, so a text that stopped halfway does not
        // affect the next.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return false;
        // dst_left is the unused room. For 米饭, 6 bytes in, out starts at 10, 4 are written and 6
        // are left, so it shrinks to 4.
        out.resize(out.size() - dst_left);
        return true;
    }

private:
    iconv_t cd_;
};

// A workload: the texts converted one call each.
using Texts = std::vector<std::string>;

// Counts the UTF-8 input, not the GBK output, so both converters are rated on the same bytes.
int64_t totalBytes(const Texts& texts) {
    int64_t n = 0;
    for (const auto& t : texts) n += static_cast<int64_t>(t.size());
    return n;
}

void runCodec(const Texts& texts) {
    for (const auto& t : texts) benchmark::DoNotOptimize(utf82gbkString(t));
}

// A fresh result string per text, like the codec's.
void runIconv(Iconv& cv, const Texts& texts) {
    for (const auto& t : texts) {
        std::string out;
        benchmark::DoNotOptimize(cv.convert(t, out));
    }
}

bool iconvAgrees(Iconv& cv, const Texts& texts) {
    std::string out;
    for (const auto& t : texts) {
        // ok() comes first, so a descriptor that failed to open is never used; that case counts as
        // disagreement.
        if (!cv.ok() || !cv.convert(t, out) || out != utf82gbkString(t)) return false;
    }
    return true;
}

void codecBench(benchmark::State& state, const Texts* texts) {
    for (auto _ : state) runCodec(*texts);
    state.SetBytesProcessed(state.iterations() * totalBytes(*texts));
}

void iconvBench(benchmark::State& state, const Texts* texts) {
    Iconv cv;
    // Runs before the timed loop. A speed comparison means something only if both produce the same
    // bytes.
    if (!iconvAgrees(cv, *texts)) return state.SkipWithError("iconv does not give the codec's bytes");
    for (auto _ : state) runIconv(cv, *texts);
    state.SetBytesProcessed(state.iterations() * totalBytes(*texts));
}

// Both in turn in every iteration, each timed on its own, so that other load on
// the machine slows both alike; their bytes per second and the ratio.
void sideBySide(benchmark::State& state, const Texts* texts) {
    using Clock = std::chrono::steady_clock;
    Iconv cv;
    if (!iconvAgrees(cv, *texts)) return state.SkipWithError("iconv does not give the codec's bytes");
    Clock::duration codec{}, iconv{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        runCodec(*texts);
        // One reading ends the codec's span and starts iconv's.
        auto t1 = Clock::now();
        runIconv(cv, *texts);
        codec += t1 - t0;
        iconv += Clock::now() - t1;
    }
    double bytes = static_cast<double>(state.iterations() * totalBytes(*texts));
    double codec_s = std::chrono::duration<double>(codec).count();
    double iconv_s = std::chrono::duration<double>(iconv).count();
    using benchmark::Counter;
    // Already a rate by the clocks above, so it is stored as a plain value; a rate flag would
    // divide it again by the benchmark's own time.
    state.counters["utf82gbkString"] = Counter(bytes / codec_s, Counter::kDefaults, Counter::kIs1000);
    state.counters["iconv"] = Counter(bytes / iconv_s, Counter::kDefaults, Counter::kIs1000);
    // Both handle the same bytes, so the ratio of times is the ratio of speeds: 2 s for iconv
    // against 0.5 s for the codec gives 4, the codec being four times as fast.
    state.counters["ratio"] = iconv_s / codec_s;
}

// Keeps the side-by-side figures for the summary.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only sideBySide sets a ratio; the other benchmarks and skipped runs stay out of the
            // summary.
            if (run.error_occurred || !run.counters.count("ratio")) continue;
            summary.push_back({run.benchmark_name(), run.counters.at("utf82gbkString"),
                               run.counters.at("iconv"), run.counters.at("ratio")});
        }
        // The usual console table is still printed.
        ConsoleReporter::ReportRuns(runs);
    }
    struct Line {
        std::string name;
        double codec, iconv, ratio;
    };
    std::vector<Line> summary;
};

}  // namespace

int main(int argc, char** argv) {
    // The benchmarks keep pointers to these, so they must outlive the run. The first two hold one
    // long text each, while lines holds 4000 short ones, where the cost per call weighs more.
    static const Texts chinese{chineseText()}, mixed{mixedText()}, lines = receiptLines();
    const std::pair<const char*, const Texts*> workloads[] = {
        {"chinese", &chinese}, {"mixed", &mixed}, {"lines", &lines}};
    for (const auto& [name, texts] : workloads) {
        benchmark::RegisterBenchmark((std::string("utf82gbkString/") + name).c_str(), codecBench, texts);
        benchmark::RegisterBenchmark((std::string("iconv/") + name).c_str(), iconvBench, texts);
        benchmark::RegisterBenchmark((std::string("vs_iconv/") + name).c_str(), sideBySide, texts);
    }
    // Takes the library's own flags out of argv, so the check after it sees only what is left
    // over.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Prints nothing when a filter leaves out the vs_iconv benchmarks.
    for (const auto& line : reporter.summary) {
        std::printf("%-16s utf82gbkString %7.1f MB/s, iconv %7.1f MB/s: %.1fx\n", line.name.c_str(),
                    line.codec / 1e6, line.iconv / 1e6, line.ratio);
    }
    return 0;
}
