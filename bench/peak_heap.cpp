// Peak C heap of one render against the bytes it returns: the sample receipt
// and the cases that multiply memory (long texts in narrow columns, shares
// far beyond the line). Run by hand: build/bench/peak_heap [word], where a
// word picks the cases whose names hold it.
//
// malloc and its kin are wrapped here (glibc), so every block counts: the
// documents, the texts, the layout and the output. A realloc that moves
// counts both blocks for that moment. "+ copy" adds the binding's copy of the
// output into the JavaScript Buffer, made while the renderer's block lives.
#include <malloc.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "escpos_renderer.h"
#include "receipt_files.h"
#include "wifi_renderer.h"

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

size_t live = 0, peak = 0;

void* counted(void* p) {
    if (p != nullptr) {
        live += malloc_usable_size(p);
        if (live > peak) peak = live;
    }
    return p;
}

void uncount(void* p) {
    if (p != nullptr) live -= malloc_usable_size(p);
}

}  // namespace

extern "C" {
void* malloc(size_t size) { return counted(__libc_malloc(size)); }
void* calloc(size_t count, size_t size) { return counted(__libc_calloc(count, size)); }
void free(void* p) {
    uncount(p);
    __libc_free(p);
}
void* realloc(void* p, size_t size) {
    const size_t before = p != nullptr ? malloc_usable_size(p) : 0;
    void* q = __libc_realloc(p, size);
    if (q == nullptr) {
        if (size == 0) live -= before;  // freed
        return q;
    }
    if (q == p) {
        live -= before;
        counted(q);
    } else {
        counted(q);
        live -= before;
    }
    return q;
}
void* memalign(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
void* aligned_alloc(size_t alignment, size_t size) { return counted(__libc_memalign(alignment, size)); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* p = counted(__libc_memalign(alignment, size));
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

struct Measure {
    size_t out = 0, peak = 0, withCopy = 0;
    double ms = 0;
};

// render(rendered) renders, calls rendered() as soon as the renderer has
// returned, then copies its result out as the binding does.
template <typename Render>
Measure measure(Render render) {
    Measure m;
    const size_t base = live;
    peak = live;
    const auto t0 = std::chrono::steady_clock::now();
    m.out = render([&] {
        m.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        m.peak = peak - base;
    });
    m.withCopy = peak - base;
    return m;
}

Measure escpos(const std::string& tmpl, const std::string& data, int paperWidth) {
    return measure([&](auto rendered) -> size_t {
        int len = 0;
        unsigned char* out = generateWithTemplate(tmpl, data, paperWidth, nullptr, 0, 150, len);
        rendered();
        if (out == nullptr) return 0;
        void* copy = std::malloc(static_cast<size_t>(len));  // the binding's Buffer
        std::memcpy(copy, out, static_cast<size_t>(len));
        std::free(copy);
        std::free(out);
        return static_cast<size_t>(len);
    });
}

Measure markup(const std::string& tmpl, const std::string& data, int paperWidth, int dialect) {
    return measure([&](auto rendered) -> size_t {
        const std::string out = generateWifiCommandsWithTemplate(tmpl, data, paperWidth, dialect);
        rendered();
        void* copy = std::malloc(out.size() + 1);  // the JavaScript string
        std::memcpy(copy, out.data(), out.size());
        std::free(copy);
        return out.size();
    });
}

const char* only = nullptr;

void report(const char* name, const Measure& m) {
    const double out = static_cast<double>(m.out ? m.out : 1);
    std::printf("%-44s %11zu %11zu %6.2f %11zu %6.2f %8.1f\n", name, m.out, m.peak,
                static_cast<double>(m.peak) / out, m.withCopy, static_cast<double>(m.withCopy) / out, m.ms);
}

template <typename Case>
void run(const char* name, Case c) {
    if (only == nullptr || std::strstr(name, only) != nullptr) report(name, c());
}

std::string narrowTemplate(const char* share) {
    return std::string(R"([{"type":"text","elements":[{"key":"t","style":{"width":")") + share +
           R"("}},{"rule":"x","style":{"width":"0.5"}}]}])";
}

std::string longText(size_t bytes) { return R"({"t":")" + std::string(bytes, 'x') + R"("})"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) only = argv[1];
    const std::string sampleTemplate = readFile(EXAMPLES_DIR "/receipt-template.json");
    const std::string sampleData = readFile(EXAMPLES_DIR "/receipt-data.json");
    const std::string textTemplate = readFile(BENCH_DIR "/text-receipt-template.json");
    const std::string textData = readFile(BENCH_DIR "/text-receipt-data.json");
    const std::string narrow = narrowTemplate("0.03");
    const std::string text2 = longText(2u << 20), text4 = longText(4u << 20);
    const std::string wide = R"([{"type":"text","elements":[{"style":{"width":"nan"}},)"
                             R"({"style":{"width":"1e7"},"rule":"A"},{"style":{"width":"0.5"},"rule":")" +
                             std::string(48, 'B') + R"("}]}])";

    std::printf("%-44s %11s %11s %6s %11s %6s %8s\n", "render (paper 80)", "out bytes", "peak heap", "x out",
                "+ copy", "x out", "ms");
    run("sample receipt, ESC/POS", [&] { return escpos(sampleTemplate, sampleData, 80); });
    run("sample receipt, YLY", [&] { return markup(sampleTemplate, sampleData, 80, 0); });
    run("text-only receipt, ESC/POS", [&] { return escpos(textTemplate, textData, 80); });
    run("text-only receipt, FeiE", [&] { return markup(textTemplate, textData, 80, 2); });
    run("2 MB text in a 0.03 column, ESC/POS", [&] { return escpos(narrow, text2, 80); });
    run("4 MB text in a 0.03 column, ESC/POS", [&] { return escpos(narrow, text4, 80); });
    run("2 MB text in a 0.03 column, FeiE", [&] { return markup(narrow, text2, 80, 2); });
    run("4 MB text in a 0.03 column, FeiE", [&] { return markup(narrow, text4, 80, 2); });
    run("shares nan, 1e7, 0.5, ESC/POS", [&] { return escpos(wide, "{}", 80); });
    run("shares nan, 1e7, 0.5, FeiE", [&] { return markup(wide, "{}", 80, 2); });
    return 0;
}
