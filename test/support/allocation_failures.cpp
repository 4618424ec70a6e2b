#include "support/allocation_failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BUSINESS_SANITIZED_HEAP
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define BUSINESS_SANITIZED_HEAP
#endif
#if defined(__GLIBC__) && !defined(BUSINESS_SANITIZED_HEAP)
#define BUSINESS_OWN_MALLOC 1
#else
#define BUSINESS_OWN_MALLOC 0
#endif

namespace {

// What this thread allocates while a call is watched.
struct Watch {
    bool on = false;
    long made = 0;        // allocations asked for
    long live = 0;        // blocks allocated and not freed again
    long failAt = -1;     // the allocation that fails, none when negative
    bool onward = false;  // and every one after it
};
thread_local Watch watch;

[[maybe_unused]] bool failsNow() {
    if (!watch.on) return false;
    const long index = watch.made++;
    return watch.failAt >= 0 && (index == watch.failAt || (watch.onward && index > watch.failAt));
}

}  // namespace

#if BUSINESS_OWN_MALLOC
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

void* malloc(size_t size) {
    if (failsNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __libc_malloc(size);
    if (block != nullptr && watch.on) ++watch.live;
    return block;
}
void* calloc(size_t count, size_t size) {
    if (failsNow()) {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = __libc_calloc(count, size);
    if (block != nullptr && watch.on) ++watch.live;
    return block;
}
void* realloc(void* block, size_t size) {
    if (size != 0 && failsNow()) {  // a realloc to 0 frees
        errno = ENOMEM;
        return nullptr;
    }
    void* moved = __libc_realloc(block, size);
    if (watch.on) {
        if (block == nullptr && moved != nullptr) ++watch.live;
        if (block != nullptr && moved == nullptr && size == 0) --watch.live;
    }
    return moved;
}
void free(void* block) {
    if (block != nullptr && watch.on) --watch.live;
    __libc_free(block);
}
}  // extern "C"
#endif

namespace testing_support {

bool canFailAllocations() {
    // Also false where malloc is not ours after all: under Valgrind, say.
    void* (*volatile allocate)(size_t) = std::malloc;  // called as others call it
    watch = Watch{true, 0, 0, -1, false};
    std::free(allocate(1));
    const bool seen = watch.made == 1;
    watch = Watch{};
    return BUSINESS_OWN_MALLOC && seen;
}

namespace {

enum class Outcome { Same, Other, BadAlloc, OtherException };

struct Run {
    Outcome outcome;
    long made, live;
};

// One watched run of call; the comparison, and the freeing of the result and
// of any exception, happen while it is watched.
Run watched(const std::function<std::string()>& call, const std::string& expected, long failAt, bool onward) {
    watch = Watch{true, 0, 0, failAt, onward};
    Outcome outcome;
    try {
        const std::string result = call();
        outcome = result == expected ? Outcome::Same : Outcome::Other;
    } catch (const std::bad_alloc&) {
        outcome = Outcome::BadAlloc;
    } catch (...) {
        outcome = Outcome::OtherException;
    }
    const Run run{outcome, watch.made, watch.live};
    watch = Watch{};
    return run;
}

}  // namespace

void expectEveryAllocationFailureReported(const std::function<std::string()>& call) {
    const std::string expected = call();  // and whatever it sets up once
    const Run plain = watched(call, expected, -1, false);
    ASSERT_EQ(plain.outcome, Outcome::Same);
    ASSERT_EQ(plain.live, 0) << "blocks left by a run without failures";
    ASSERT_GT(plain.made, 0);
    int faults = 0;
    for (const bool onward : {false, true}) {
        for (long failAt = 0; failAt < plain.made && faults < 5; ++failAt) {
            const Run run = watched(call, expected, failAt, onward);
            const bool reported = run.outcome == Outcome::BadAlloc || run.outcome == Outcome::Same;
            if (reported && run.live == 0) continue;
            ++faults;
            ADD_FAILURE() << "allocation " << failAt << " of " << plain.made
                          << (onward ? " and later ones" : "") << " failing: "
                          << (run.outcome == Outcome::Other            ? "another result"
                              : run.outcome == Outcome::OtherException ? "another exception"
                                                                       : "")
                          << (run.live != 0 ? " blocks left: " + std::to_string(run.live) : "");
        }
    }
}

}  // namespace testing_support
