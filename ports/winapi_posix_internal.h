// What the files of the POSIX layer share: Windows error codes, the handle
// registry, and the objects that more than one file touches.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "winapi_posix.h"

namespace winapi_posix {

// Error codes as Windows reports them.
constexpr DWORD kErrorInvalidFunction = 1;
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorOperationAborted = 995;
constexpr DWORD kErrorNotFound = 1168;
constexpr DWORD kErrorInvalidUserBuffer = 1784;

void setLastError(DWORD error);

// Sets the last error and returns FALSE.
BOOL fail(DWORD error);

DWORD errorFromErrno(int err);

// What a handle stands for. Every object handed out is registered, so a
// stale or foreign handle fails like an invalid one instead of being
// dereferenced; whoever uses an object holds a share of it, so closing its
// handle meanwhile never frees it under them.
struct Object {
    virtual ~Object() = default;
    // False for device sets, which have a call of their own.
    virtual bool closedByCloseHandle() const { return true; }
};

// The new handle, or null (last error set) when there is no memory.
HANDLE registerObject(std::shared_ptr<Object> object);

std::shared_ptr<Object> lookupObject(HANDLE handle);

template <typename T>
std::shared_ptr<T> lookup(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(lookupObject(handle));
}

// Takes the handle out of the registry; the object, when it was there.
std::shared_ptr<Object> unregisterObject(HANDLE handle);

std::u16string utf8ToUtf16(const std::string& text);

// Where sysfs and the device nodes live (see setDeviceRoots).
std::string sysRoot();
std::string devRoot();

struct PendingWrite;

// An open port or file.
struct File : Object {
    explicit File(int descriptor);  // takes over the descriptor
    ~File() override;

    const int fd;
    const bool terminal;
    std::mutex lock;                                  // guards what follows
    COMMTIMEOUTS timeouts = {};                       // kept, not applied: a write ends by its own wait
    std::vector<std::weak_ptr<PendingWrite>> writes;  // issued on this handle, not yet reported
};

// Cancels the unreported writes on a file, all of them when overlapped is
// null; their routines report ERROR_OPERATION_ABORTED. True when one was found.
bool cancelWrites(File& file, LPOVERLAPPED overlapped);

// Bytes the driver of a terminal holds that have not gone out on the line
// yet; 0 when it cannot tell.
int queuedOutput(int fd);

}  // namespace winapi_posix
