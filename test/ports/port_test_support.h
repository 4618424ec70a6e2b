// Helpers for the printer-port tests: a scratch directory, standard output
// captured into a file, a pseudo-terminal and a reader for it, and waiting
// for writer threads.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace port_testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ports-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline void writeFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void makeLink(const std::string& target, const std::string& link) {
    std::filesystem::create_directories(std::filesystem::path(link).parent_path());
    std::filesystem::create_symlink(target, link);
}

// Everything written to file descriptor 1 between construction and take().
class StdoutCapture {
public:
    StdoutCapture() : file_(dir_.path() + "/stdout") {
        fflush(stdout);
        saved_ = dup(1);
        int fd = open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    ~StdoutCapture() { restore(); }
    std::string take() {
        restore();
        return readFile(file_);
    }
    // What has been printed so far, while capturing.
    std::string peek() {
        fflush(stdout);
        return readFile(file_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
        saved_ = -1;
    }
    TempDir dir_;
    std::string file_;
    int saved_ = -1;
};

inline size_t threadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// Waits until only `count` threads are left, that is until the writer
// threads have released everything and ended.
inline bool waitForThreads(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (threadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A pseudo-terminal standing in for a serial printer: the port under test
// opens `path`; the test reads what arrives at `master`. The test keeps the
// terminal side open too, so its settings outlive the writer's handle.
class Pty {
public:
    Pty() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pty");
        path_ = ptsname(master_);
        terminal_ = open(path_.c_str(), O_RDWR | O_NOCTTY);
        if (terminal_ < 0) throw std::runtime_error("cannot open " + path_);
    }
    ~Pty() {
        close(terminal_);
        close(master_);
    }
    const std::string& path() const { return path_; }
    int terminal() const { return terminal_; }
    int master() const { return master_; }

    // Reads until `count` bytes have arrived or nothing more comes in time.
    std::string read(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::string bytes;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (bytes.size() < count) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd fd = {master_, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) break;
            char chunk[4096];
            ssize_t n = ::read(master_, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }

private:
    int master_ = -1;
    int terminal_ = -1;
    std::string path_;
};

// Reads what reaches a pseudo-terminal's printer side on a thread of its
// own: nothing for `idle`, then at most bytesPerSecond on average (0: as
// fast as it comes), until `count` bytes have arrived or `limit` has passed.
class PacedReader {
public:
    PacedReader(const Pty& pty, size_t count, size_t bytesPerSecond,
                std::chrono::milliseconds limit = std::chrono::seconds(60),
                std::chrono::milliseconds idle = std::chrono::milliseconds(0))
        : rate_(bytesPerSecond),
          thread_([this, fd = pty.master(), count, limit, idle] { run(fd, count, limit, idle); }) {}
    ~PacedReader() {
        if (thread_.joinable()) thread_.join();
    }
    // From now on as fast as it comes.
    void unlimit() { rate_ = 0; }
    std::string take() {
        thread_.join();
        return bytes_;
    }

private:
    void run(int fd, size_t count, std::chrono::milliseconds limit, std::chrono::milliseconds idle) {
        using Clock = std::chrono::steady_clock;
        std::this_thread::sleep_for(idle);
        const auto start = Clock::now();
        while (bytes_.size() < count && Clock::now() - start < limit) {
            size_t allowed = sizeof chunk_;
            if (size_t rate = rate_) {
                double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                double due = rate * seconds - static_cast<double>(bytes_.size());
                allowed = due < 1 ? 0 : std::min(sizeof chunk_, static_cast<size_t>(due));
            }
            pollfd ready = {fd, POLLIN, 0};
            if (allowed == 0 || poll(&ready, 1, 20) <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            ssize_t n = ::read(fd, chunk_, allowed);
            if (n > 0) bytes_.append(chunk_, static_cast<size_t>(n));
        }
    }
    std::atomic<size_t> rate_;
    std::string bytes_;
    char chunk_[4096];
    std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace port_testing
