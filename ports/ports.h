// Printer ports: listing attached devices and writing raw bytes to a port.
#pragma once

#ifdef _WIN32
// The GUID headers define their GUIDs only after initguid.h, so the order stays.
// clang-format off
#include <windows.h>
#include <initguid.h>
#include <setupapi.h>
#include <devpkey.h>
#include <ntddpar.h>
#include <usbiodef.h>
#include <winioctl.h>
// clang-format on
#else
#include "winapi_posix.h"
#endif

#include <cstddef>
#include <list>
#include <string>

// One attached device, every text in UTF-8; "Unknown" for a property that
// could not be read.
struct DeviceRecord {
    std::string desc;
    std::string path;
    std::string service;
    std::string name;
};

// Appends one record per present device of the interface class, in the
// platform's order.
void enumerateDevices(std::list<DeviceRecord>& out, const GUID* interfaceClass);

// UTF-8 form of a NUL-terminated UTF-16 text; empty when it cannot be converted.
std::string wideToUtf8(const WCHAR* text);

// What writeToPort hands to its writer thread; the thread owns and frees it.
struct WriteJob {
    HANDLE file;
    char* data;  // from new[]
    size_t length;
    HANDLE thread;
};

// Opens the port, sets a serial line to 9600 8N1 and writes a copy of the bytes
// from a thread of its own. True once the thread has the job; the outcome of
// the write is printed on standard output.
bool writeToPort(const std::string& path, const char* data, size_t length);

DWORD WINAPI writeThreadProc(LPVOID param);

VOID CALLBACK writeCompletionRoutine(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped);
