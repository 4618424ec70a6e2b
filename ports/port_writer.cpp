// Writes byte buffers to ports. Each port with jobs has one writer thread,
// which writes them one after another in call order, opening the port for
// each at its turn: a port admits one open handle at a time, and a job must
// not start while the one before it is still sending.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "diagnostics.h"
#include "handles.h"
#include "ports.h"

namespace {

constexpr DWORD kWaitMilliseconds = 8000;
// How long a cancelled write gets to report its end; a driver that takes
// longer is not waiting for anything.
constexpr DWORD kCancelWaitMilliseconds = 2000;

// One write, owned by the port's writer thread once writeToPort has taken it.
struct WriteJob {
    std::string path;
    UniqueHandle file;    // opened at the job's turn
    bool serial = false;  // SetupComm took the handle
    std::unique_ptr<char[]> data;
    size_t length = 0;
    // With the data, what a pending write may still touch; so they live in
    // the job, which is left behind when a write outlives its cancel. The
    // write's routine sets the event.
    OVERLAPPED overlapped = {};
    UniqueHandle event;
    JobEnded ended;
};

// What a port's writer thread starts with: its own handle, and the first job
// when writeToPort has opened its port.
struct PortWriter {
    std::string path;
    HANDLE thread = NULL;
    std::unique_ptr<WriteJob> first;
};

// The jobs waiting for each port that has a writer thread; a port is listed
// for as long as its thread serves it. Never destroyed: a writer thread may
// still be running while the process exits.
struct Ports {
    std::mutex lock;
    std::unordered_map<std::string, std::deque<std::unique_ptr<WriteJob>>> waiting;
    // The serial ports whose last job of ours completed, kept after their
    // writer has ended: a job that comes later still keeps that job's output.
    std::unordered_set<std::string> completedLast;
};

Ports& ports() {
    static Ports* instance = new Ports();
    return *instance;
}

// "LPT" and one or more digits, the whole name. No static regex: writer
// threads may still run while exit() destroys static objects.
bool isParallelPort(const std::string& path) {
    return path.size() > 3 && path.compare(0, 3, "LPT") == 0 &&
           std::all_of(path.begin() + 3, path.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 9600 8N1 with short timeouts; false when the line cannot be set. The
// purge clears what an earlier user left in the port, but not, after a job
// of ours that completed, the output it handed over: a driver may report a
// write complete while its last bytes are still on their way (a USB serial
// adapter, Wine's serial ports), and clearing them would cut that receipt.
bool setUpSerialLine(HANDLE file, bool keepOutput) {
    COMMTIMEOUTS timeouts = {100, 100, 100, 100, 100};
    SetCommTimeouts(file, &timeouts);
    PurgeComm(file, keepOutput ? PURGE_RXABORT | PURGE_RXCLEAR
                               : PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);

    DCB dcb = {};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(file, &dcb)) return false;
    dcb.BaudRate = 9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    return SetCommState(file, &dcb);
}

// Opens the job's port and sets up a serial line; false, holding nothing,
// when either fails. afterCompleted: our last job to this port completed.
bool openPort(WriteJob& job, bool afterCompleted) {
    UniqueHandle file = ownHandle(CreateFileA(job.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                              FILE_FLAG_OVERLAPPED, NULL));
    if (!file) return false;
    // SetupComm fails on anything but a communications device (a USB printer,
    // for one), which is then written as it is.
    job.serial = !isParallelPort(job.path) && SetupComm(file.get(), 1024, 1024);
    if (job.serial && !setUpSerialLine(file.get(), afterCompleted)) return false;
    job.file = std::move(file);
    return true;
}

// A serial line at 9600 8N1 sends 960 bytes a second: it gets the time its
// bytes take on top of the fixed wait, so a long job is not cut while the
// line is still sending it.
DWORD waitFor(const WriteJob& job, DWORD count) {
    if (!job.serial) return kWaitMilliseconds;
    uint64_t sending = (uint64_t{count} * 10 * 1000 + 9599) / 9600;
    return static_cast<DWORD>(std::min<uint64_t>(kWaitMilliseconds + sending, INFINITE - 1));
}

std::unique_ptr<WriteJob> makeJob(const std::string& path, const char* data, size_t length, JobEnded& ended) {
    std::unique_ptr<WriteJob> job(new (std::nothrow) WriteJob());
    if (!job) return nullptr;
    job->data.reset(new (std::nothrow) char[length]);
    if (!job->data) return nullptr;
    if (length > 0) memcpy(job->data.get(), data, length);
    job->length = length;
    try {
        job->path = path;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    job->ended = std::move(ended);
    return job;
}

// Releases a job that is over and then says so.
void endJob(std::unique_ptr<WriteJob> job) {
    JobEnded ended = std::move(job->ended);
    job.reset();
    if (ended) ended();
}

// Waits alertably until the job's routine has set its event, at most
// `milliseconds` in all. Any routine run on this thread ends an alertable
// wait, the late one of a write left behind by an earlier job too; only the
// job's own ends this one.
DWORD waitForOwnRoutine(HANDLE event, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    DWORD left = milliseconds;
    for (;;) {
        DWORD result = WaitForSingleObjectEx(event, left, TRUE);
        if (result != WAIT_IO_COMPLETION || WaitForSingleObjectEx(event, 0, FALSE) == WAIT_OBJECT_0)
            return result;
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        if (spent >= milliseconds) return WAIT_TIMEOUT;
        left = milliseconds - static_cast<DWORD>(spent);
    }
}

// Writes a job whose port is open, prints its outcome and releases it; true
// when the write completed.
bool writeJob(std::unique_ptr<WriteJob> job) {
    bool completed = false;
    bool stillPending = false;
    job->event = ownHandle(CreateEventW(NULL, TRUE, FALSE, NULL));
    if (job->event) {
        job->overlapped.hEvent = job->event.get();
        DWORD count = job->length > MAXDWORD ? MAXDWORD : static_cast<DWORD>(job->length);
        BOOL started =
            WriteFileEx(job->file.get(), job->data.get(), count, &job->overlapped, writeCompletionRoutine);

        DWORD result = waitForOwnRoutine(job->event.get(), waitFor(*job, count));
        completed = result == WAIT_IO_COMPLETION;
        if (completed) {
            printDiagnostic("Write Completed\n");
        } else if (result == WAIT_TIMEOUT) {
            printDiagnostic("Timeout waiting for write to complete!\n");
        } else {
            printDiagnostic("Unable to wait for write to complete!\n");
        }

        if (!completed && started) {
            // The system may still read the data and write the OVERLAPPED:
            // cancel, and keep both until the routine has reported the end.
            CancelIoEx(job->file.get(), &job->overlapped);
            if (waitForOwnRoutine(job->event.get(), kCancelWaitMilliseconds) != WAIT_IO_COMPLETION) {
                printDiagnostic("Unable to cancel write, its buffer is left behind!\n");
                stillPending = true;
            }
        }
    }
    job->file.reset();
    if (stillPending) {
        // The port and the thread go; the data, the OVERLAPPED and its event
        // stay for good, since the system may still touch them, and a late
        // routine still sets that event.
        JobEnded ended = std::move(job->ended);
        (void)job.release();
        if (ended) ended();
        return false;
    }
    endJob(std::move(job));
    return completed;
}

// Notes whether the port's last job completed on a serial line, and hands
// out the next job waiting for the port, or none, in which case the port is
// no longer listed and its writer ends.
std::unique_ptr<WriteJob> nextJob(const std::string& path, bool completedOnSerialLine) {
    std::lock_guard<std::mutex> lock(ports().lock);
    if (!completedOnSerialLine) {
        ports().completedLast.erase(path);
    } else {
        try {
            ports().completedLast.insert(path);
        } catch (const std::bad_alloc&) {
            // Not noted: the next job purges the output too, as after a failure.
        }
    }
    auto queue = ports().waiting.find(path);
    if (queue->second.empty()) {
        ports().waiting.erase(queue);
        return nullptr;
    }
    std::unique_ptr<WriteJob> job = std::move(queue->second.front());
    queue->second.pop_front();
    return job;
}

// Lists the port and makes its writer thread, suspended; null when either
// cannot be had. Called with the lock held.
std::unique_ptr<PortWriter> startWriter(const std::string& path) {
    std::unique_ptr<PortWriter> writer(new (std::nothrow) PortWriter());
    if (!writer) return nullptr;
    try {
        writer->path = path;
        ports().waiting.emplace(path, std::deque<std::unique_ptr<WriteJob>>());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Suspended until its own handle is in place; it closes it when it ends.
    writer->thread = CreateThread(NULL, 0, writeThreadProc, writer.get(), CREATE_SUSPENDED, NULL);
    if (writer->thread == NULL) {
        ports().waiting.erase(path);
        return nullptr;
    }
    return writer;
}

}  // namespace

bool writeToPort(const std::string& path, const char* data, size_t length, JobEnded ended) {
    // The system reads a path up to its first NUL: with one inside, another
    // file than the one named would be opened.
    if (path.find('\0') != std::string::npos) return false;
    std::unique_ptr<WriteJob> job = makeJob(path, data, length, ended);
    if (!job) return false;

    std::unique_ptr<PortWriter> writer;
    bool afterCompleted = false;
    {
        std::lock_guard<std::mutex> lock(ports().lock);
        auto queue = ports().waiting.find(path);
        if (queue != ports().waiting.end()) {
            try {
                queue->second.push_back(std::move(job));
            } catch (const std::bad_alloc&) {
                return false;
            }
            return true;
        }
        writer = startWriter(path);
        if (!writer) return false;
        afterCompleted = ports().completedLast.count(path) != 0;
    }
    // No job is ahead of this one, so the port is free: it is opened here,
    // and one that cannot be opened or set up is reported. The writer starts
    // all the same, for jobs queued meanwhile.
    bool opened = openPort(*job, afterCompleted);
    if (opened) writer->first = std::move(job);
    HANDLE thread = writer->thread;
    writer.release();  // the thread's from here
    ResumeThread(thread);
    return opened;
}

DWORD WINAPI writeThreadProc(LPVOID param) {
    std::unique_ptr<PortWriter> writer(static_cast<PortWriter*>(param));
    UniqueHandle self(writer->thread);
    std::unique_ptr<WriteJob> job = std::move(writer->first);
    if (!job) job = nextJob(writer->path, false);
    // While the writer runs, only it notes how the port's jobs end.
    bool completedOnSerialLine = false;
    while (job) {
        if (job->file || openPort(*job, completedOnSerialLine)) {
            bool serial = job->serial;
            completedOnSerialLine = writeJob(std::move(job)) && serial;
        } else {
            printDiagnostic("Unable to open port for write!\n");
            endJob(std::move(job));
            completedOnSerialLine = false;
        }
        job = nextJob(writer->path, completedOnSerialLine);
    }
    return 0;
}

VOID CALLBACK writeCompletionRoutine(DWORD errorCode, DWORD bytesTransferred, LPOVERLAPPED overlapped) {
    if (errorCode != 0) {
        printDiagnostic("CompletionRoutine: Unable to write to file! Error: %u, AddrOverlapped: %p\n",
                        static_cast<unsigned>(errorCode), static_cast<void*>(overlapped));
    } else {
        printDiagnostic("CompletionRoutine: Transferred: %u Bytes, AddrOverlapped: %p\n",
                        static_cast<unsigned>(bytesTransferred), static_cast<void*>(overlapped));
    }
    SetEvent(overlapped->hEvent);
}
