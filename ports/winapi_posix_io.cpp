// Events, threads and overlapped writes of the POSIX layer. An overlapped
// write is carried out by the thread that issued it while that thread waits
// alertably, as on Windows, so its completion routine runs on that thread.
// Nothing is written under a lock: each write belongs to its thread, and
// other threads only mark it cancelled.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

#include "winapi_posix_internal.h"

namespace winapi_posix {

struct PendingWrite {
    std::shared_ptr<File> file;  // keeps the descriptor open while the write may touch it
    const char* data = nullptr;
    DWORD length = 0;
    LPOVERLAPPED overlapped = nullptr;
    LPOVERLAPPED_COMPLETION_ROUTINE routine = nullptr;
    // When a cancelled write ends; set before cancelled.
    std::chrono::steady_clock::time_point cancelDue;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // The issuing thread's alone.
    DWORD done = 0;
    DWORD error = 0;
};

}  // namespace winapi_posix

namespace {

using namespace winapi_posix;

struct Event : Object {
    std::mutex lock;
    bool signalled = false;
    bool manualReset = true;
    int wake[2] = {-1, -1};  // readable while signalled, so poll can wait on it
    ~Event() override {
        if (wake[0] >= 0) close(wake[0]);
        if (wake[1] >= 0) close(wake[1]);
    }
};

struct ThreadGate {
    std::mutex lock;
    std::condition_variable resumed;
    DWORD suspendCount = 0;
};

struct Thread : Object {
    std::shared_ptr<ThreadGate> gate = std::make_shared<ThreadGate>();
};

// The writes this thread issued and has not reported yet, in issue order.
// What is left when the thread ends is dropped with it, as Windows drops the
// completion routines of a thread that has ended.
thread_local std::vector<std::shared_ptr<PendingWrite>> ownWrites;

using Clock = std::chrono::steady_clock;

std::atomic<DWORD> cancelDelay{0};

// Writes whose cancel completes late, or never, stay with the "driver" for
// good: never destroyed, like the registry.
struct HeldWrites {
    std::mutex lock;
    std::vector<std::shared_ptr<PendingWrite>> writes;
};

HeldWrites& heldWrites() {
    static HeldWrites* instance = new HeldWrites();
    return *instance;
}

void hold(const std::shared_ptr<PendingWrite>& write) {
    std::lock_guard<std::mutex> lock(heldWrites().lock);
    try {
        heldWrites().writes.push_back(write);
    } catch (const std::bad_alloc&) {
        // Only tests hold writes; losing the keep-alive only frees it sooner.
    }
}

void finish(PendingWrite& write, DWORD error) {
    write.error = error;
    write.finished = true;
}

// Bytes a cancelled write left in a terminal's queue are not sent, as on
// Windows; they would also hold up closing the line.
void dropQueuedOutput(const File& file) {
    if (file.terminal && queuedOutput(file.fd) > 0) tcflush(file.fd, TCOFLUSH);
}

struct Progress {
    bool moved = false;     // a write took bytes or ended
    bool draining = false;  // a write has handed over all its bytes but the line has not sent them
};

// Moves this thread's writes on as far as their devices take them without
// blocking. A write to a terminal ends once the line has sent its bytes, so
// nothing purged afterwards can drop them.
Progress advanceWrites() {
    Progress progress;
    for (const std::shared_ptr<PendingWrite>& entry : ownWrites) {
        PendingWrite& w = *entry;
        if (w.finished) continue;
        if (w.cancelled) {
            if (Clock::now() < w.cancelDue) continue;
            dropQueuedOutput(*w.file);
            finish(w, kErrorOperationAborted);
            progress.moved = true;
            continue;
        }
        while (w.done < w.length) {
            ssize_t n = ::write(w.file->fd, w.data + w.done, w.length - w.done);
            if (n > 0) {
                w.done += static_cast<DWORD>(n);
                progress.moved = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    finish(w, errorFromErrno(errno));
                    progress.moved = true;
                }
                break;
            }
        }
        if (w.finished || w.done < w.length) continue;
        if (w.file->terminal) {
            if (queuedOutput(w.file->fd) > 0) {
                progress.draining = true;
                continue;
            }
            tcdrain(w.file->fd);  // what the UART itself still holds: a few bytes
        }
        finish(w, 0);
        progress.moved = true;
    }
    return progress;
}

// Runs the routines of this thread's finished writes; true when one ran.
bool runCompletionRoutines() {
    std::vector<std::shared_ptr<PendingWrite>> finished;
    for (auto it = ownWrites.begin(); it != ownWrites.end();) {
        if ((*it)->finished) {
            finished.push_back(std::move(*it));
            it = ownWrites.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::shared_ptr<PendingWrite>& w : finished) w->routine(w->error, w->done, w->overlapped);
    return !finished.empty();
}

// The descriptors this thread's writes wait on for room.
std::vector<int> blockedWriteFds() {
    std::vector<int> fds;
    for (const std::shared_ptr<PendingWrite>& w : ownWrites)
        if (!w->finished && !w->cancelled && w->done < w->length) fds.push_back(w->file->fd);
    return fds;
}

bool takeSignal(Event& event) {
    std::lock_guard<std::mutex> lock(event.lock);
    if (!event.signalled) return false;
    if (!event.manualReset) {
        event.signalled = false;
        char byte;
        while (read(event.wake[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    return true;
}

}  // namespace

namespace winapi_posix {

bool cancelWrites(File& file, LPOVERLAPPED overlapped) {
    std::lock_guard<std::mutex> lock(file.lock);
    bool found = false;
    for (const std::weak_ptr<PendingWrite>& entry : file.writes) {
        std::shared_ptr<PendingWrite> write = entry.lock();
        if (write == nullptr || write->finished || (overlapped != nullptr && write->overlapped != overlapped))
            continue;
        found = true;
        if (write->cancelled) continue;
        DWORD delay = cancelDelay;
        if (delay == INFINITE) {
            write->cancelDue = Clock::time_point::max();
        } else {
            write->cancelDue = Clock::now() + std::chrono::milliseconds(delay);
        }
        if (delay != 0) hold(write);
        write->cancelled = true;
    }
    return found;
}

void setCancelsCompleteAfter(DWORD milliseconds) { cancelDelay = milliseconds; }

}  // namespace winapi_posix

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
    if (start == nullptr) {
        setLastError(kErrorInvalidParameter);
        return nullptr;
    }
    HANDLE handle = nullptr;
    try {
        auto thread = std::make_shared<Thread>();
        thread->gate->suspendCount = (flags & CREATE_SUSPENDED) != 0 ? 1 : 0;
        std::shared_ptr<ThreadGate> gate = thread->gate;
        handle = registerObject(std::move(thread));
        if (handle == nullptr) return nullptr;
        std::thread([gate, start, param] {
            {
                std::unique_lock<std::mutex> lock(gate->lock);
                gate->resumed.wait(lock, [&] { return gate->suspendCount == 0; });
            }
            start(param);
        }).detach();
    } catch (const std::exception&) {  // no memory, or no thread to be had
        if (handle != nullptr) unregisterObject(handle);
        setLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    if (threadId != nullptr) *threadId = 0;
    return handle;
}

DWORD ResumeThread(HANDLE handle) {
    std::shared_ptr<Thread> thread = lookup<Thread>(handle);
    if (thread == nullptr) {
        setLastError(kErrorInvalidHandle);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> lock(thread->gate->lock);
    DWORD previous = thread->gate->suspendCount;
    if (previous > 0 && --thread->gate->suspendCount == 0) thread->gate->resumed.notify_all();
    return previous;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name != nullptr) {  // named events are not needed here
        setLastError(kErrorInvalidParameter);
        return nullptr;
    }
    std::shared_ptr<Event> event;
    try {
        event = std::make_shared<Event>();
    } catch (const std::bad_alloc&) {
        setLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    if (pipe2(event->wake, O_CLOEXEC) != 0) {
        setLastError(errorFromErrno(errno));
        return nullptr;
    }
    fcntl(event->wake[0], F_SETFL, O_NONBLOCK);
    event->manualReset = manualReset != FALSE;
    HANDLE handle = registerObject(std::move(event));
    if (handle != nullptr && initialState) SetEvent(handle);
    return handle;
}

BOOL SetEvent(HANDLE handle) {
    std::shared_ptr<Event> event = lookup<Event>(handle);
    if (event == nullptr) return fail(kErrorInvalidHandle);
    std::lock_guard<std::mutex> lock(event->lock);
    if (!event->signalled) {
        event->signalled = true;
        char byte = 1;
        while (::write(event->wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    return TRUE;
}

BOOL WriteFileEx(HANDLE handle, LPCVOID data, DWORD length, LPOVERLAPPED overlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    std::shared_ptr<File> file = lookup<File>(handle);
    if (file == nullptr) return fail(kErrorInvalidHandle);
    if (overlapped == nullptr || routine == nullptr || (data == nullptr && length > 0))
        return fail(kErrorInvalidParameter);
    try {
        auto write = std::make_shared<PendingWrite>();
        write->file = file;
        write->data = static_cast<const char*>(data);
        write->length = length;
        write->overlapped = overlapped;
        write->routine = routine;
        {
            std::lock_guard<std::mutex> lock(file->lock);
            auto& writes = file->writes;
            writes.erase(std::remove_if(writes.begin(), writes.end(), [](auto& w) { return w.expired(); }),
                         writes.end());
            writes.push_back(write);
        }
        ownWrites.push_back(std::move(write));
    } catch (const std::bad_alloc&) {
        return fail(kErrorNotEnoughMemory);
    }
    return TRUE;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    std::shared_ptr<Event> event = lookup<Event>(handle);
    if (event == nullptr) {
        setLastError(kErrorInvalidHandle);
        return WAIT_FAILED;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    bool wasWritable = false;
    try {
        for (;;) {
            Progress progress;
            if (alertable) {
                progress = advanceWrites();
                if (runCompletionRoutines()) return WAIT_IO_COMPLETION;
            }
            if (takeSignal(*event)) return WAIT_OBJECT_0;

            int timeout = -1;
            if (milliseconds != INFINITE) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                if (left <= 0) return WAIT_TIMEOUT;
                timeout = static_cast<int>(std::min<decltype(left)>(left, 1000000));
            }
            // A device that claims to be writable but takes nothing, and a
            // line still sending, are asked again after a pause, not in a
            // busy loop.
            bool pause = progress.draining || (wasWritable && !progress.moved);
            std::vector<pollfd> fds = {pollfd{event->wake[0], POLLIN, 0}};
            if (alertable && !pause)
                for (int fd : blockedWriteFds()) fds.push_back(pollfd{fd, POLLOUT, 0});
            // Short slices while alertable, so a cancel from another thread
            // is seen soon.
            int slice = !alertable ? -1 : pause ? 10 : 50;
            if (slice >= 0 && (timeout < 0 || timeout > slice)) timeout = slice;
            int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
            if (ready < 0 && errno != EINTR) {
                setLastError(errorFromErrno(errno));
                return WAIT_FAILED;
            }
            wasWritable = false;
            for (size_t i = 1; i < fds.size(); ++i)
                wasWritable = wasWritable || (ready > 0 && fds[i].revents != 0);
        }
    } catch (const std::bad_alloc&) {
        setLastError(kErrorNotEnoughMemory);
        return WAIT_FAILED;
    }
}

BOOL CancelIoEx(HANDLE handle, LPOVERLAPPED overlapped) {
    std::shared_ptr<File> file = lookup<File>(handle);
    if (file == nullptr) return fail(kErrorInvalidHandle);
    if (!cancelWrites(*file, overlapped)) return fail(kErrorNotFound);
    return TRUE;
}
