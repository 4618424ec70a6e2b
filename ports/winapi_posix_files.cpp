// Files and serial lines of the POSIX layer: ports open as files or
// character devices, and a terminal takes the serial settings.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>

#include "winapi_posix_internal.h"

namespace {

using namespace winapi_posix;

// Where a DOS device name ("LPT1", "COM3", "\\.\COM3") lives on this system,
// as Wine maps them; any other name is a path.
std::string devicePath(const std::string& name) {
    std::string rest = name;
    if (rest.compare(0, 4, "\\\\.\\") == 0) rest.erase(0, 4);
    if (rest.size() < 4 || rest.size() > 12) return name;
    std::string prefix = rest.substr(0, 3);
    for (char& c : prefix) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string digits = rest.substr(3);
    if ((prefix != "LPT" && prefix != "COM") || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return isdigit(static_cast<unsigned char>(c)); }))
        return name;
    std::string node = prefix == "LPT" ? "/lp" : "/ttyS";
    return devRoot() + node + std::to_string(std::stoul(digits) - 1);
}

std::shared_ptr<File> terminal(HANDLE handle) {
    std::shared_ptr<File> file = lookup<File>(handle);
    if (file == nullptr) {
        setLastError(kErrorInvalidHandle);
        return nullptr;
    }
    if (!file->terminal) {
        setLastError(kErrorInvalidFunction);
        return nullptr;
    }
    return file;
}

struct Speed {
    DWORD rate;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {110, B110},   {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},     {4800, B4800},
    {9600, B9600}, {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

}  // namespace

namespace winapi_posix {

File::File(int descriptor) : fd(descriptor), terminal(isatty(descriptor) == 1) {}

File::~File() { close(fd); }

int queuedOutput(int fd) {
    int queued = 0;
    return ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

}  // namespace winapi_posix

using namespace winapi_posix;

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
    if (fileName == nullptr || disposition != OPEN_EXISTING) {
        setLastError(kErrorInvalidParameter);
        return INVALID_HANDLE_VALUE;
    }
    int mode = (access & GENERIC_READ) != 0 && (access & GENERIC_WRITE) != 0 ? O_RDWR
               : (access & GENERIC_WRITE) != 0                               ? O_WRONLY
                                                                             : O_RDONLY;
    mode |= O_NOCTTY | O_CLOEXEC;
    if ((flags & FILE_FLAG_OVERLAPPED) != 0) mode |= O_NONBLOCK;
    std::string path;
    try {
        path = devicePath(fileName);
    } catch (const std::exception&) {
        setLastError(kErrorNotEnoughMemory);
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), mode);
    if (fd < 0) {
        setLastError(errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::shared_ptr<File> file;
    try {
        file = std::make_shared<File>(fd);
    } catch (const std::bad_alloc&) {
        close(fd);
        setLastError(kErrorNotEnoughMemory);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = registerObject(std::move(file));
    return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
}

BOOL SetupComm(HANDLE handle, DWORD, DWORD) { return terminal(handle) != nullptr ? TRUE : FALSE; }

BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    std::shared_ptr<File> file = terminal(handle);
    if (file == nullptr) return FALSE;
    if (timeouts == nullptr) return fail(kErrorInvalidParameter);
    std::lock_guard<std::mutex> lock(file->lock);
    file->timeouts = *timeouts;
    return TRUE;
}

// The clear flags empty the driver's own queues, as on Windows: output that
// the driver reports as not yet sent, and input not yet read. Bytes already
// handed on are not the driver's to drop: a pseudo-terminal reports no output
// queue, and flushing it would discard what its other side has not read yet.
BOOL PurgeComm(HANDLE handle, DWORD flags) {
    std::shared_ptr<File> file = terminal(handle);
    if (file == nullptr) return FALSE;
    if ((flags & PURGE_TXABORT) != 0) cancelWrites(*file, nullptr);
    if ((flags & PURGE_TXCLEAR) != 0 && queuedOutput(file->fd) > 0 && tcflush(file->fd, TCOFLUSH) != 0)
        return fail(errorFromErrno(errno));
    if ((flags & PURGE_RXCLEAR) != 0 && tcflush(file->fd, TCIFLUSH) != 0) return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL GetCommState(HANDLE handle, LPDCB dcb) {
    std::shared_ptr<File> file = terminal(handle);
    if (file == nullptr) return FALSE;
    if (dcb == nullptr) return fail(kErrorInvalidParameter);
    termios t;
    if (tcgetattr(file->fd, &t) != 0) return fail(errorFromErrno(errno));
    dcb->DCBlength = sizeof(DCB);
    dcb->BaudRate = 0;
    for (const Speed& s : kSpeeds)
        if (cfgetospeed(&t) == s.code) dcb->BaudRate = s.rate;
    switch (t.c_cflag & CSIZE) {
        case CS5:
            dcb->ByteSize = 5;
            break;
        case CS6:
            dcb->ByteSize = 6;
            break;
        case CS7:
            dcb->ByteSize = 7;
            break;
        default:
            dcb->ByteSize = 8;
    }
    dcb->Parity = (t.c_cflag & PARENB) == 0 ? 0 : (t.c_cflag & PARODD) != 0 ? 1 : 2;
    dcb->StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    return TRUE;
}

// Applies the DCB and puts the line in raw mode: a Windows serial port passes
// bytes through unchanged, and an ESC/POS stream must reach the printer so
// (no CR added before LF, no echo, no XON/XOFF).
BOOL SetCommState(HANDLE handle, LPDCB dcb) {
    std::shared_ptr<File> file = terminal(handle);
    if (file == nullptr) return FALSE;
    if (dcb == nullptr || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > 2 ||
        (dcb->StopBits != 0 && dcb->StopBits != 2))
        return fail(kErrorInvalidParameter);
    const Speed* speed = nullptr;
    for (const Speed& s : kSpeeds)
        if (s.rate == dcb->BaudRate) speed = &s;
    if (speed == nullptr) return fail(kErrorInvalidParameter);

    termios t;
    if (tcgetattr(file->fd, &t) != 0) return fail(errorFromErrno(errno));
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                        IXOFF | IXANY);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    t.c_cflag |= CREAD | CLOCAL | kSizes[dcb->ByteSize - 5];
    if (dcb->Parity != 0) t.c_cflag |= PARENB | (dcb->Parity == 1 ? PARODD : 0);
    if (dcb->StopBits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, speed->code) != 0 || cfsetospeed(&t, speed->code) != 0 ||
        tcsetattr(file->fd, TCSANOW, &t) != 0)
        return fail(errorFromErrno(errno));
    return TRUE;
}
