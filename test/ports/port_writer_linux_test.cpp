// Raw writes through pseudo-terminals, FIFOs and files standing in for printers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "escpos_renderer.h"
#include "port_test_support.h"
#include "ports.h"

namespace {

using port_testing::makeLink;
using port_testing::PacedReader;
using port_testing::Pty;
using port_testing::readFile;
using port_testing::StdoutCapture;
using port_testing::TempDir;
using port_testing::threadCount;
using port_testing::waitForThreads;
using port_testing::writeFile;
using testing::MatchesRegex;
using Clock = std::chrono::steady_clock;

const char* const kCompleted =
    "CompletionRoutine: Transferred: %u Bytes, AddrOverlapped: 0x[0-9a-f]+\n"
    "Write Completed\n";
const char* const kTimedOut =
    "Timeout waiting for write to complete!\n"
    "CompletionRoutine: Unable to write to file! Error: 995, AddrOverlapped: 0x[0-9a-f]+\n";

std::string completedLines(size_t bytes) {
    char text[200];
    snprintf(text, sizeof text, kCompleted, static_cast<unsigned>(bytes));
    return text;
}

std::string repeated(const std::string& lines, size_t times) {
    std::string all;
    for (size_t i = 0; i < times; ++i) all += lines;
    return all;
}

// Every byte value, and line ends a cooked terminal would rewrite.
std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes + "\n\n\r\n\x11\x13\x1b\x40\n";
}

// The bundled sample receipt for 80 mm paper, with its barcode, QR code and
// closing logo: about 15 KB.
std::string sampleReceipt() {
    const std::filesystem::path examples =
        std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
    std::string logo = readFile((examples / "logo.png").string());
    int length = 0;
    unsigned char* bytes = generateWithTemplate(readFile((examples / "receipt-template.json").string()),
                                                readFile((examples / "receipt-data.json").string()), 80,
                                                reinterpret_cast<unsigned char*>(logo.data()),
                                                static_cast<int>(logo.size()), 150, length);
    std::string receipt(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    free(bytes);
    return receipt;
}

// A FIFO is no serial line, and one that nobody reads takes 64 KB and then
// nothing: a printer that has stopped.
std::string makeFifo(const TempDir& dir) {
    std::string path = dir.path() + "/printer";
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    return path;
}

class PortWriterTest : public testing::Test {
protected:
    void SetUp() override { threads_ = threadCount(); }
    void TearDown() override {
        EXPECT_TRUE(waitForThreads(threads_)) << "writer thread still running";
        winapi_posix::setDeviceRoots("/sys", "/dev");
        winapi_posix::setCancelsCompleteAfter(0);
    }

    // Standard output of the writer threads, once they have ended.
    std::string finish(StdoutCapture& capture) {
        EXPECT_TRUE(waitForThreads(threads_)) << "writer thread still running";
        return capture.take();
    }

    // Waits until the capture holds `text` `times` times.
    static bool waitForOutput(StdoutCapture& capture, const std::string& text, size_t times = 1) {
        for (auto deadline = Clock::now() + std::chrono::seconds(60); Clock::now() < deadline;) {
            std::string printed = capture.peek();
            size_t found = 0;
            for (size_t at = printed.find(text); at != std::string::npos; at = printed.find(text, at + 1))
                ++found;
            if (found >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Puts a terminal in the state a serial printer might be found in:
    // 38400 7E2, cooked, CR added before LF, XON/XOFF.
    static void cook(int fd) {
        termios t;
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        t.c_iflag |= ICRNL | IXON | IXOFF;
        t.c_oflag |= OPOST | ONLCR;
        t.c_lflag |= ICANON | ECHO | ISIG;
        t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
        cfsetospeed(&t, B38400);
        cfsetispeed(&t, B38400);
        ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    }

    size_t threads_ = 0;
};

// Every kind of port the writer is given: where the bytes must arrive, and
// whether the line must have been set to raw 9600 8N1 or left as it was.
TEST_F(PortWriterTest, EachKindOfPortGetsTheBytesUnchanged) {
    TempDir root;
    const std::string dev = root.path() + "/dev";
    Pty tty, com1, com12, lpt1;
    for (Pty* pty : {&tty, &com1, &com12, &lpt1}) cook(pty->terminal());
    makeLink(com1.path(), dev + "/ttyS0");
    makeLink(com12.path(), dev + "/ttyS11");
    makeLink(lpt1.path(), dev + "/lp0");
    writeFile(dev + "/lp1", "");
    writeFile(root.path() + "/printer", "old contents that are longer than the bytes");

    // A USB printer as the device list gives it.
    const std::string usb = root.path() + "/sys/bus/usb/devices/1-1";
    writeFile(usb + "/idVendor", "0416\n");
    makeLink("../../../../bus/usb/drivers/usblp", usb + "/1-1:1.0/driver");
    writeFile(usb + "/1-1:1.0/usbmisc/lp0/dev", "180:0\n");
    writeFile(dev + "/usb/lp0", "");
    winapi_posix::setDeviceRoots(root.path() + "/sys", dev);
    std::list<DeviceRecord> devices;
    {
        StdoutCapture quiet;
        enumerateDevices(devices, &GUID_DEVINTERFACE_USB_DEVICE);
    }
    ASSERT_EQ(devices.size(), 1u);

    const std::string bytes = everyByte();
    const std::string noLineEnds = "\x1b@ABC\x1d\x56\x42";  // a line left cooked would rewrite them
    struct Case {
        std::string path;
        Pty* pty;          // where the bytes arrive, or
        std::string file;  // the file they land in
        bool serial;
        std::string data;
    } cases[] = {
        {tty.path(), &tty, "", true, bytes},
        {"COM1", &com1, "", true, bytes},
        {"\\\\.\\COM12", &com12, "", true, bytes},
        {"LPT1", &lpt1, "", false, noLineEnds},
        {"LPT2", nullptr, dev + "/lp1", false, bytes},
        {root.path() + "/printer", nullptr, root.path() + "/printer", false, bytes},
        {devices.front().path, nullptr, dev + "/usb/lp0", false, bytes},
        {tty.path(), &tty, "", true, ""},
    };
    for (const Case& c : cases) {
        std::string source = c.data;
        StdoutCapture capture;
        ASSERT_TRUE(writeToPort(c.path, source.data(), source.size())) << c.path;
        source.assign(source.size(), 'x');  // the writer has its own copy
        if (c.pty != nullptr) {
            std::string received =
                c.data.empty() ? c.pty->read(1, std::chrono::milliseconds(50)) : c.pty->read(c.data.size());
            EXPECT_EQ(received, c.data) << c.path;
        }
        EXPECT_THAT(finish(capture), MatchesRegex(completedLines(c.data.size()))) << c.path;
        if (c.pty == nullptr) {
            EXPECT_EQ(readFile(c.file).substr(0, c.data.size()), c.data) << c.path;
            continue;
        }

        termios t;
        ASSERT_EQ(tcgetattr(c.pty->terminal(), &t), 0);
        if (c.serial) {
            EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600)) << c.path;
            EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600)) << c.path;
            EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << c.path;
            EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u) << c.path;
            EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.path;
            EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u) << c.path;
            EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u) << c.path;
        } else {
            EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400)) << c.path;
            EXPECT_NE(t.c_oflag & ONLCR, 0u) << c.path;
        }
    }
}

// Each job's serial set-up purges the line; none may drop what the job
// before it handed over.
TEST_F(PortWriterTest, JobsToOnePortArriveWholeAndInCallOrder) {
    Pty printer;
    std::string expected;
    StdoutCapture capture;
    for (int job = 0; job < 100; ++job) {
        std::string data(1000, static_cast<char>('0' + job % 75));
        data.replace(0, 4, std::to_string(1000 + job));
        expected += data;
        ASSERT_TRUE(writeToPort(printer.path(), data.data(), data.size())) << job;
    }
    std::string received = printer.read(expected.size(), std::chrono::seconds(30));
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "jobs lost, cut or out of order";
    EXPECT_THAT(finish(capture), MatchesRegex(repeated(completedLines(1000), 100)));
}

// A serial printer that takes nothing for 10 s and then all at once: a job
// far larger than any terminal buffer is still being sent at 8000 ms, so its
// deadline must grow with its size at 9600 8N1.
TEST_F(PortWriterTest, DeadlineOfASerialJobGrowsWithItsSize) {
    std::string job(256 * 1024, 'q');
    for (size_t at = 0; at < job.size(); at += 1000) job.replace(at, 6, std::to_string(100000 + at / 1000));
    Pty printer;
    PacedReader reader(printer, job.size(), 0, std::chrono::seconds(20), std::chrono::seconds(10));
    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(printer.path(), job.data(), job.size()));
    EXPECT_TRUE(reader.take() == job) << "job cut";
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(job.size())));
}

// The customer's and the kitchen's copy, to a printer reading them as a
// 9600-baud line delivers them: both arrive whole, one after the other.
// Jobs to another port go on meanwhile.
TEST_F(PortWriterTest, TwoReceiptsAtNineSixHundredBaudArriveWholeOneAfterTheOther) {
    const std::string receipt = sampleReceipt();
    ASSERT_GT(receipt.size(), 12000u);
    const std::string copies[] = {receipt, receipt + "\x1b@kitchen"};
    Pty printer, other;
    PacedReader reader(printer, copies[0].size() + copies[1].size(), 960);

    StdoutCapture capture;
    for (const std::string& copy : copies) ASSERT_TRUE(writeToPort(printer.path(), copy.data(), copy.size()));
    EXPECT_TRUE(waitForOutput(capture, "Write Completed\n"));
    ASSERT_TRUE(writeToPort(other.path(), "other", 5));
    EXPECT_EQ(other.read(5), "other");
    EXPECT_TRUE(waitForOutput(capture, "Write Completed\n", 3));
    reader.unlimit();

    EXPECT_TRUE(reader.take() == copies[0] + copies[1]) << "receipts cut or mixed";
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(copies[0].size()) + completedLines(5) +
                                              completedLines(copies[1].size())));
}

// A printer that takes nothing more: the job is cancelled after 8000 ms,
// the data kept until the cancel has completed, and the thread ends.
TEST_F(PortWriterTest, StalledPrinterTimesOutAndCancelsCleanly) {
    TempDir dir;
    std::string fifo = makeFifo(dir);
    std::string data(128 * 1024, 'z');

    auto start = Clock::now();
    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(fifo, data.data(), data.size()));
    std::string printed = finish(capture);
    EXPECT_THAT(printed, MatchesRegex(kTimedOut));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(8000));
}

// A driver that completes the cancel only after the writer has stopped
// waiting for it, or never: the port is released, the job's memory stays,
// and the next job to the port gets its turn. A late routine of the job
// left behind runs while the next one waits, and must not end that wait:
// the next job ends in its own outcome.
TEST_F(PortWriterTest, WriteThatOutlivesItsCancelLeavesOnlyItsMemory) {
    const std::string late =
        "CompletionRoutine: Unable to write to file! Error: 995, AddrOverlapped: 0x[0-9a-f]+\n";
    struct Case {
        DWORD cancelTakes;
        std::string readAfter;  // what the printer waits for before it reads
        std::string lines;
    } cases[] = {
        {INFINITE, "left behind!\n", ""},
        {4000, "Error: 995", late},
    };
    for (const Case& c : cases) {
        winapi_posix::setCancelsCompleteAfter(c.cancelTakes);
        TempDir dir;
        std::string fifo = makeFifo(dir);
        int printer = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(printer, 0);
        std::string stuck(128 * 1024, 'z');

        StdoutCapture capture;
        ASSERT_TRUE(writeToPort(fifo, stuck.data(), stuck.size()));
        ASSERT_TRUE(writeToPort(fifo, "next", 4));
        EXPECT_TRUE(waitForOutput(capture, c.readAfter)) << c.cancelTakes;
        std::string received;
        char chunk[65536];
        for (auto deadline = Clock::now() + std::chrono::seconds(10);
             received.find("next") == std::string::npos && Clock::now() < deadline;) {
            ssize_t n = read(printer, chunk, sizeof chunk);
            if (n > 0) received.append(chunk, static_cast<size_t>(n));
            if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        close(printer);
        EXPECT_EQ(received.substr(received.size() - 4), "next") << c.cancelTakes;
        EXPECT_THAT(finish(capture), MatchesRegex("Timeout waiting for write to complete!\n"
                                                  "Unable to cancel write, its buffer is left behind!\n" +
                                                  c.lines + completedLines(4)))
            << c.cancelTakes;
    }
}

// A port that cannot be opened when nothing is queued for it: false, and
// nothing printed. A queued job was taken (true) before its turn came: when
// its port cannot be opened then, it says so.
TEST_F(PortWriterTest, PortThatCannotBeOpenedIsFalseOrSaidAtItsTurn) {
    TempDir dir;
    {
        StdoutCapture capture;
        EXPECT_FALSE(writeToPort(dir.path() + "/no-such-port", "x", 1));
        EXPECT_FALSE(writeToPort(dir.path(), "x", 1));  // a directory is no port
        EXPECT_EQ(finish(capture), "");
    }

    Pty printer;
    const std::string port = dir.path() + "/COM";
    makeLink(printer.path(), port);
    std::string first(256 * 1024, 'a');  // more than a terminal holds, so it waits for the reader
    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(port, first.data(), first.size()));
    EXPECT_TRUE(writeToPort(port, "b", 1));
    EXPECT_TRUE(writeToPort(port, "c", 1));
    std::filesystem::remove(port);
    EXPECT_EQ(printer.read(first.size()), first);
    EXPECT_THAT(finish(capture),
                MatchesRegex(completedLines(first.size()) + "Unable to open port for write!\n" +
                             "Unable to open port for write!\n"));
    EXPECT_EQ(printer.read(1, std::chrono::milliseconds(50)), "");
    EXPECT_FALSE(writeToPort(port, "d", 1));
}

// exit() destroys what static storage holds while writer threads may still
// be opening their ports and reading the device root: all they use must
// outlive it.
TEST_F(PortWriterTest, ProcessExitsWhileWritersAreBusy) {
    TempDir root;
    std::vector<std::string> paths;
    for (int n = 0; n < 4; ++n) {
        makeLink("/dev/null", root.path() + "/lp" + std::to_string(n));
        paths.push_back("LPT" + std::to_string(n + 1));
    }
    winapi_posix::setDeviceRoots(root.path() + "/sys", root.path());
    for (size_t slashes = 1; paths.size() < 16; ++slashes)
        paths.push_back("/dev" + std::string(slashes, '/') + "null");
    EXPECT_EXIT(
        {
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            for (int job = 0; job < 3000; ++job)
                for (const std::string& path : paths) writeToPort(path, "receipt", 7);
            exit(7);
        },
        testing::ExitedWithCode(7), "^$");
}

// The system would read the path only up to the NUL and open that file.
TEST_F(PortWriterTest, PathHoldingANulOpensNothing) {
    TempDir dir;
    const std::string victim = dir.path() + "/victim";
    writeFile(victim, "kept");
    StdoutCapture capture;
    EXPECT_FALSE(writeToPort(victim + std::string("\0.suffix", 8), "overwritten", 11));
    EXPECT_EQ(finish(capture), "");
    EXPECT_EQ(readFile(victim), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
