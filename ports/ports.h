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
#include <functional>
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

// Told, on a writer thread, that a job writeToPort took has ended: its lines
// are printed and its port is released.
using JobEnded = std::function<void()>;

// Opens the port, sets a serial line to 9600 8N1 and writes a copy of the
// bytes from a writer thread. Jobs to one port path are written one after
// another, in call order, each opening the port at its turn; jobs to
// different ports run in parallel. True once the job is taken: handed to a
// writer thread, or queued behind an earlier job to the same port. False,
// with nothing printed, for a path holding a NUL or a port that cannot be
// opened or set up while no job is ahead of it. The outcome of a taken job
// is printed on standard output, and ended (when given) is called once.
bool writeToPort(const std::string& path, const char* data, size_t length, JobEnded ended = nullptr);

// Serves the jobs of one port; its parameter is the port's writer.
DWORD WINAPI writeThreadProc(LPVOID param);

VOID CALLBACK writeCompletionRoutine(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped);
