// Writes a byte buffer to a port from a writer thread of its own.
#include <cstdio>
#include <cstring>
#include <new>
#include <regex>

#include "ports.h"

namespace {

constexpr DWORD kWaitMilliseconds = 8000;

bool isParallelPort(const std::string& path) {
    static const std::regex parallel("^LPT\\d+");
    return std::regex_match(path, parallel);
}

// 9600 8N1 with short timeouts; false when the line cannot be set.
bool setUpSerialLine(HANDLE file) {
    COMMTIMEOUTS timeouts = {100, 100, 100, 100, 100};
    SetCommTimeouts(file, &timeouts);
    PurgeComm(file, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

    DCB dcb = {};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(file, &dcb)) return false;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return SetCommState(file, &dcb);
}

}  // namespace

bool writeToPort(const std::string& path, const char* data, size_t length) {
    bool parallel = isParallelPort(path);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              NULL, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, NULL);
    if (file == INVALID_HANDLE_VALUE) return false;

    // SetupComm fails on anything but a communications device (a USB printer,
    // for one), which is then written as it is.
    if (!parallel && SetupComm(file, 1024, 1024) && !setUpSerialLine(file)) {
        CloseHandle(file);
        return false;
    }

    WriteJob* job = new (std::nothrow) WriteJob();
    char* copy = job == NULL ? NULL : new (std::nothrow) char[length];
    if (copy == NULL) {
        delete job;
        CloseHandle(file);
        return false;
    }
    if (length > 0) memcpy(copy, data, length);
    job->file = file;
    job->data = copy;
    job->length = length;

    // Suspended until its own handle is in the job, which it closes at the end.
    HANDLE thread = CreateThread(NULL, 0, writeThreadProc, job, CREATE_SUSPENDED, NULL);
    if (thread == NULL) {
        CloseHandle(file);
        delete[] copy;
        delete job;
        return false;
    }
    job->thread = thread;
    ResumeThread(thread);
    return true;
}

DWORD WINAPI writeThreadProc(LPVOID param) {
    WriteJob* job = static_cast<WriteJob*>(param);
    HANDLE event = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (event != NULL) {
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event;
        DWORD count = job->length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(job->length);
        BOOL started = WriteFileEx(job->file, job->data, count, &overlapped, writeCompletionRoutine);

        DWORD result = WaitForSingleObjectEx(event, kWaitMilliseconds, TRUE);
        if (result == WAIT_IO_COMPLETION) {
            printf("Write Completed\n");
        } else if (result == WAIT_TIMEOUT) {
            printf("Timeout waiting for write to complete!\n");
        } else {
            printf("Unable to wait for write to complete!\n");
        }
        fflush(stdout);

        if (result != WAIT_IO_COMPLETION && started) {
            // The system may still read the data and write the OVERLAPPED:
            // cancel, and keep both until the routine has reported the end.
            CancelIoEx(job->file, &overlapped);
            WaitForSingleObjectEx(event, INFINITE, TRUE);
        }
    }

    CloseHandle(job->file);
    CloseHandle(job->thread);
    if (event != NULL) CloseHandle(event);
    delete[] job->data;
    delete job;
    return 0;
}

VOID CALLBACK writeCompletionRoutine(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped) {
    if (errorCode != 0) {
        printf("CompletionRoutine: Unable to write to file! Error: %u, AddrOverlapped: %p\n",
               static_cast<unsigned>(errorCode), static_cast<void*>(overlapped));
    } else {
        printf("CompletionRoutine: Transferred: %u Bytes, AddrOverlapped: %p\n",
               static_cast<unsigned>(bytesTransferred), static_cast<void*>(overlapped));
    }
    fflush(stdout);
    SetEvent(overlapped->hEvent);
}
