// Raw writes through pseudo-terminals and files standing in for printers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <list>
#include <string>

#include "port_test_support.h"
#include "ports.h"

namespace {

using port_testing::makeLink;
using port_testing::Pty;
using port_testing::readFile;
using port_testing::StdoutCapture;
using port_testing::TempDir;
using port_testing::threadCount;
using port_testing::waitForThreads;
using port_testing::writeFile;
using testing::MatchesRegex;

const char* const kCompleted =
    "CompletionRoutine: Transferred: %u Bytes, AddrOverlapped: 0x[0-9a-f]+\n"
    "Write Completed\n";

std::string completedLines(size_t bytes) {
    char text[200];
    snprintf(text, sizeof text, kCompleted, static_cast<unsigned>(bytes));
    return text;
}

// Every byte value, and line ends a cooked terminal would rewrite.
std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes + "\n\n\r\n\x11\x13\x1b\x40\n";
}

class PortWriterTest : public testing::Test {
protected:
    void SetUp() override { threads_ = threadCount(); }
    void TearDown() override { winapi_posix::setDeviceRoots("/sys", "/dev"); }

    // Standard output of the writer threads, once they have ended.
    std::string finish(StdoutCapture& capture) {
        EXPECT_TRUE(waitForThreads(threads_)) << "writer thread still running";
        return capture.take();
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

TEST_F(PortWriterTest, SerialLineGetsTheBytesUnchangedAt9600RawEightNOne) {
    Pty printer;
    cook(printer.terminal());
    std::string data = everyByte();
    std::string source = data;

    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(printer.path(), source.data(), source.size()));
    source.assign(source.size(), 'x');  // the writer has its own copy
    EXPECT_EQ(printer.read(data.size()), data);
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(data.size())));

    termios t;
    ASSERT_EQ(tcgetattr(printer.terminal(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
}

TEST_F(PortWriterTest, DosNamesReachTheirDeviceNodes) {
    TempDir dev;
    winapi_posix::setDeviceRoots("/sys", dev.path());
    Pty com1, com12;
    makeLink(com1.path(), dev.path() + "/ttyS0");
    makeLink(com12.path(), dev.path() + "/ttyS11");
    writeFile(dev.path() + "/lp1", "");
    struct Case {
        const char* name;
        Pty* pty;
        std::string file;
    } cases[] = {
        {"COM1", &com1, ""},
        {"\\\\.\\COM12", &com12, ""},
        {"LPT2", nullptr, dev.path() + "/lp1"},
    };
    const std::string data = "\x1b@receipt\n\x1dVB";
    for (const Case& c : cases) {
        StdoutCapture capture;
        ASSERT_TRUE(writeToPort(c.name, data.data(), data.size())) << c.name;
        if (c.pty != nullptr) {
            EXPECT_EQ(c.pty->read(data.size()), data) << c.name;
        }
        EXPECT_THAT(finish(capture), MatchesRegex(completedLines(data.size()))) << c.name;
        if (c.pty == nullptr) {
            EXPECT_EQ(readFile(c.file), data) << c.name;
        }
    }
}

TEST_F(PortWriterTest, ParallelPortIsWrittenWithoutSerialSetUp) {
    TempDir dev;
    winapi_posix::setDeviceRoots("/sys", dev.path());
    Pty printer;
    cook(printer.terminal());
    makeLink(printer.path(), dev.path() + "/lp0");
    const std::string data = "ABC";

    StdoutCapture capture;
    ASSERT_TRUE(writeToPort("LPT1", data.data(), data.size()));
    EXPECT_EQ(printer.read(data.size()), data);
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(data.size())));
    termios t;
    ASSERT_EQ(tcgetattr(printer.terminal(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B38400));
    EXPECT_NE(t.c_oflag & ONLCR, 0u);
}

TEST_F(PortWriterTest, RegularFileStandsInForAPrinter) {
    TempDir dir;
    std::string path = dir.path() + "/printer";
    writeFile(path, "old contents that are longer");
    std::string data = everyByte();

    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(path, data.data(), data.size()));
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(data.size())));
    EXPECT_EQ(readFile(path).substr(0, data.size()), data);
}

TEST_F(PortWriterTest, ListedUsbPrinterPathTakesTheWrite) {
    TempDir root;
    std::string device = root.path() + "/sys/bus/usb/devices/1-1";
    writeFile(device + "/idVendor", "0416\n");
    makeLink("../../../../bus/usb/drivers/usblp", device + "/1-1:1.0/driver");
    writeFile(device + "/1-1:1.0/usbmisc/lp0/dev", "180:0\n");
    writeFile(root.path() + "/dev/usb/lp0", "");
    winapi_posix::setDeviceRoots(root.path() + "/sys", root.path() + "/dev");
    std::list<DeviceRecord> devices;
    {
        StdoutCapture quiet;
        enumerateDevices(devices, &GUID_DEVINTERFACE_USB_DEVICE);
    }
    ASSERT_EQ(devices.size(), 1u);
    const std::string data = "\x1b@\x1b\x61\x01USB\n";

    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(devices.front().path, data.data(), data.size()));
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(data.size())));
    EXPECT_EQ(readFile(root.path() + "/dev/usb/lp0"), data);
}

TEST_F(PortWriterTest, ZeroLengthWriteCompletesWithZeroBytes) {
    Pty printer;
    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(printer.path(), "", 0));
    EXPECT_THAT(finish(capture), MatchesRegex(completedLines(0)));
    EXPECT_EQ(printer.read(1, std::chrono::milliseconds(50)), "");
}

TEST_F(PortWriterTest, MissingPortIsFalseAndPrintsNothing) {
    TempDir dir;
    StdoutCapture capture;
    EXPECT_FALSE(writeToPort(dir.path() + "/no-such-port", "x", 1));
    EXPECT_FALSE(writeToPort(dir.path(), "x", 1));  // a directory is no port
    EXPECT_EQ(threadCount(), threads_);
    EXPECT_EQ(capture.take(), "");
}

// A printer that never takes the data: the thread gives up after 8000 ms,
// cancels the write and frees the buffer only once the cancel has completed.
TEST_F(PortWriterTest, StalledPrinterTimesOutAndCancelsCleanly) {
    Pty printer;                        // nobody reads it
    std::string data(256 * 1024, 'z');  // more than the terminal buffers

    auto start = std::chrono::steady_clock::now();
    StdoutCapture capture;
    ASSERT_TRUE(writeToPort(printer.path(), data.data(), data.size()));
    std::string printed = finish(capture);
    auto elapsed = std::chrono::steady_clock::now() - start;

    EXPECT_THAT(printed, MatchesRegex("Timeout waiting for write to complete!\n"
                                      "CompletionRoutine: Unable to write to file! Error: 995, "
                                      "AddrOverlapped: 0x[0-9a-f]+\n"));
    EXPECT_GE(elapsed, std::chrono::milliseconds(8000));
    EXPECT_LT(elapsed, std::chrono::milliseconds(12000));
}

}  // namespace
