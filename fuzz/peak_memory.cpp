// Peak heap use of a fuzz target, input by input: runs the target's entry
// point on each file named (or each file of each folder named) and prints the
// inputs with the highest peak heap bytes per input byte, worst first.
// Built as <target>_peak beside each fuzz target; scripts/fuzz-peaks.sh runs
// them over the corpora.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

size_t live = 0, peak = 0;

void onMalloc(const volatile void*, size_t size) {
    live += size;
    if (live > peak) peak = live;
}

void onFree(const volatile void* p) {
    if (p != nullptr) live -= __sanitizer_get_allocated_size(const_cast<const void*>(p));
}

struct Result {
    std::string file;
    size_t size, peak;
    double perByte() const { return static_cast<double>(peak) / static_cast<double>(size ? size : 1); }
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> files = inputFiles(argc, argv);
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    std::vector<Result> results;
    for (const std::string& file : files) {
        const std::vector<uint8_t> bytes = readInput(file);
        const size_t base = live;
        peak = live;
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        results.push_back({file, bytes.size(), peak - base});
    }
    std::sort(results.begin(), results.end(),
              [](const Result& a, const Result& b) { return a.perByte() > b.perByte(); });
    size_t worst = 0;
    for (const Result& r : results) worst = std::max(worst, r.peak);
    std::printf("%zu inputs, highest peak %zu bytes\n", results.size(), worst);
    for (size_t i = 0; i < results.size() && i < 5; ++i) {
        std::printf("%10.1f bytes per input byte: %zu of %zu bytes, %s\n", results[i].perByte(),
                    results[i].peak, results[i].size, results[i].file.c_str());
    }
    return 0;
}
