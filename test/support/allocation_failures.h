// Failing a call's heap allocations one at a time, to see what the code does
// when memory runs out at each of them.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

// False where no allocation can be made to fail: this works by standing in
// for glibc's malloc, calloc and realloc, which AddressSanitizer and Valgrind
// replace with their own.
bool canFailAllocations();

// Runs call once as it is, then once for each allocation it makes (malloc,
// calloc, realloc, and operator new through them) with that allocation
// failing, and once with it and every later one failing. Each of those runs
// must throw std::bad_alloc or return what the first run returned, never
// anything else, and must free every block it allocated. Faults are reported
// as gtest failures.
void expectEveryAllocationFailureReported(const std::function<std::string()>& call);

}  // namespace testing_support
