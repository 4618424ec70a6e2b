// Runs a fuzz target's entry point on each input named (files, or folders of
// files) without libFuzzer, as libFuzzer hands it over: in a heap block of
// exactly the input's size. Built as <target>_replay in the sanitizer build,
// where CTest replays every seed with it. A sanitizer report, an abort in
// the target, or one allocation over 512 MB (the fuzz run's limit) fails it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {

constexpr size_t kMallocLimit = size_t{512} << 20;

void onMalloc(const volatile void*, size_t size) {
    if (size <= kMallocLimit) return;
    std::fprintf(stderr, "one allocation of %zu bytes, over the 512 MB limit\n", size);
    std::abort();
}

void onFree(const volatile void*) {}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> files = inputFiles(argc, argv);
    if (files.empty()) {
        std::fprintf(stderr, "no inputs to replay\n");
        return 1;
    }
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    for (const std::string& file : files) {
        std::fprintf(stderr, "replaying %s\n", file.c_str());
        const std::vector<uint8_t> bytes = readInput(file);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
        LLVMFuzzerTestOneInput(exact.get(), bytes.size());
    }
    std::printf("%zu inputs replayed\n", files.size());
    return 0;
}
