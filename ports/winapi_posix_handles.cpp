// Handles, errors and memory of the POSIX layer.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "winapi_posix_internal.h"

namespace winapi_posix {

namespace {

thread_local DWORD lastError = 0;

// Never destroyed: a writer thread may still be running while the process
// exits.
struct Registry {
    std::mutex lock;
    uintptr_t next = 4;  // handle values as Windows gives them: multiples of 4, never 0 or -1
    std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;
};

Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

}  // namespace

void setLastError(DWORD error) { lastError = error; }

BOOL fail(DWORD error) {
    lastError = error;
    return FALSE;
}

DWORD errorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
            return kErrorFileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EBADF:
            return kErrorInvalidHandle;
        default:
            return kErrorGenFailure;
    }
}

HANDLE registerObject(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> lock(registry().lock);
    try {
        uintptr_t value = registry().next;
        registry().objects.emplace(value, std::move(object));
        registry().next += 4;
        return reinterpret_cast<HANDLE>(value);
    } catch (const std::bad_alloc&) {
        lastError = kErrorNotEnoughMemory;
        return nullptr;
    }
}

std::shared_ptr<Object> lookupObject(HANDLE handle) {
    std::lock_guard<std::mutex> lock(registry().lock);
    auto it = registry().objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == registry().objects.end() ? nullptr : it->second;
}

std::shared_ptr<Object> unregisterObject(HANDLE handle) {
    std::lock_guard<std::mutex> lock(registry().lock);
    auto it = registry().objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == registry().objects.end()) return nullptr;
    std::shared_ptr<Object> object = std::move(it->second);
    registry().objects.erase(it);
    return object;
}

}  // namespace winapi_posix

using namespace winapi_posix;

DWORD GetLastError() { return lastError; }

BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<Object> object = lookupObject(handle);
    if (object == nullptr || !object->closedByCloseHandle() || unregisterObject(handle) == nullptr)
        return fail(kErrorInvalidHandle);
    // Writes still pending on a closed file end as cancelled; each holds
    // the file, so its descriptor stays open until the last one has.
    if (auto* file = dynamic_cast<File*>(object.get())) cancelWrites(*file, nullptr);
    return TRUE;
}

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    size_t n = bytes == 0 ? 1 : bytes;
    void* memory = (flags & GMEM_ZEROINIT) != 0 ? calloc(n, 1) : malloc(n);
    if (memory == nullptr) lastError = kErrorNotEnoughMemory;
    return memory;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    free(memory);
    return nullptr;
}
