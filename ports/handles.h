// Owners for the Windows objects the printer ports hold, so that each is
// released on every path, a failure or an exception included.
#pragma once

#include <memory>

#include "ports.h"

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// A kernel handle: a file or port, an event, a thread.
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Both ways a call reports no handle become an empty owner.
inline UniqueHandle ownHandle(HANDLE handle) {
    return UniqueHandle(handle == INVALID_HANDLE_VALUE ? NULL : handle);
}

struct DeviceSetDestroyer {
    void operator()(HDEVINFO set) const { SetupDiDestroyDeviceInfoList(set); }
};

// A SetupAPI device set.
using UniqueDeviceSet = std::unique_ptr<void, DeviceSetDestroyer>;

inline UniqueDeviceSet ownDeviceSet(HDEVINFO set) {
    return UniqueDeviceSet(set == INVALID_HANDLE_VALUE ? NULL : set);
}

struct GlobalFreer {
    void operator()(void* memory) const { GlobalFree(memory); }
};

// A block from GlobalAlloc.
template <typename T>
using UniqueGlobal = std::unique_ptr<T, GlobalFreer>;
