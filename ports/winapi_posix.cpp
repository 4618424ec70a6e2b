// The Windows calls of the printer ports on POSIX systems. Devices are read
// from sysfs, ports are opened as files, and an overlapped write is carried
// out by the issuing thread while it waits alertably, as on Windows, so its
// completion routine runs on that thread.
#include "winapi_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// Error codes as Windows reports them.
constexpr DWORD kErrorInvalidFunction = 1;
constexpr DWORD kErrorFileNotFound = 2;
constexpr DWORD kErrorAccessDenied = 5;
constexpr DWORD kErrorInvalidHandle = 6;
constexpr DWORD kErrorNotEnoughMemory = 8;
constexpr DWORD kErrorInvalidData = 13;
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorInsufficientBuffer = 122;
constexpr DWORD kErrorOperationAborted = 995;
constexpr DWORD kErrorNotFound = 1168;
constexpr DWORD kErrorInvalidUserBuffer = 1784;

constexpr DWORD kRegSz = 1;
constexpr DEVPROPTYPE kDevPropTypeString = 0x12;

// One value per thread, so writer threads do not overwrite each other's codes. Successful calls
// leave it as it was: read it right after a failure.
thread_local DWORD lastError = 0;

// FALSE is 0, so this also serves WideCharToMultiByte, whose failure result is a count of 0.
BOOL fail(DWORD error) {
    lastError = error;
    return FALSE;
}

DWORD errorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
            return kErrorFileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrorAccessDenied;
        case ENOMEM:
            return kErrorNotEnoughMemory;
        case EBADF:
            return kErrorInvalidHandle;
        default:
            return kErrorGenFailure;
    }
}

// ---------------------------------------------------------------------------
// Handles: every object handed out is registered, so a stale or foreign
// handle fails like an invalid one instead of being dereferenced.

struct Object {
    // The virtual destructor lets CloseHandle delete through this base and makes the type
    // polymorphic, which the dynamic_cast in lookup needs.
    virtual ~Object() = default;
};

// Never destroyed: a writer thread may still be running while the process
// exits.
struct Registry {
    // Guards the set, not the objects in it: lookup returns a bare pointer after unlocking, so a
    // handle must stay open while another call is still using it.
    std::mutex lock;
    std::unordered_set<Object*> objects;
};
Registry& registry() {
    static Registry* instance = new Registry();
    return *instance;
}

// The handle is the object's address. When the insert throws, nothing is registered and the object
// is still the caller's to delete.
HANDLE registerObject(Object* object) {
    std::lock_guard<std::mutex> lock(registry().lock);
    registry().objects.insert(object);
    return object;
}

// The handle is compared as an address and followed once it is found in the set. A registered
// object of another kind gives null as well, through the dynamic_cast, so an event passed as a
// file is refused.
template <typename T>
T* lookup(HANDLE handle) {
    std::lock_guard<std::mutex> lock(registry().lock);
    auto it = registry().objects.find(static_cast<Object*>(handle));
    return it == registry().objects.end() ? nullptr : dynamic_cast<T*>(*it);
}

// True for one caller per registered object, since the second erase finds nothing. Whoever gets
// true does the delete.
template <typename T>
bool unregister(T* object) {
    std::lock_guard<std::mutex> lock(registry().lock);
    return registry().objects.erase(object) == 1;
}

// ---------------------------------------------------------------------------
// UTF-8 and UTF-16.

constexpr char32_t kReplacement = 0xFFFD;

std::u16string utf8ToUtf16(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes, from the lead byte's top bits; 4 marks a byte that
        // cannot start a character. For C3 A9, 0xC3 >> 5 is 6, so one byte follows, and the bits 3
        // and 0x29 join to U+00E9.
        size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 4;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        // The last continuation byte must lie inside the text: a lone C3 at the end gives i + 1 ==
        // size and is invalid. An ASCII byte passes in any position.
        bool valid = extra < 4 && i + extra < text.size() + (extra == 0 ? 1 : 0);
        for (size_t k = 1; valid && k <= extra; ++k) {
            unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        // The test of valid comes first because extra may be 4, past the end of kMin. The minimum
        // rejects overlong forms: C0 80 decodes to 0, below 0x80.
        if (!valid || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(static_cast<char16_t>(kReplacement));
            // Skips one byte only, so the bytes after a bad lead are read afresh: E2 41 becomes
            // U+FFFD and "A".
            ++i;
            continue;
        }
        i += extra + 1;
        // Above U+FFFF a character takes a surrogate pair. U+1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Unpaired surrogates become U+FFFD, as WideCharToMultiByte does without
// WC_ERR_INVALID_CHARS.
std::string utf16ToUtf8(const WCHAR* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        char32_t cp = text[i];
        // A high surrogate counts only with a low one right behind it; as the last unit it falls
        // to the replacement below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra increment steps
            // over the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        // One to four bytes by size of the code point, six bits in each byte after the first:
        // U+20AC becomes E2 82 AC.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Device sets from sysfs.

std::string sysRoot = "/sys";
std::string devRoot = "/dev";

bool sameGuid(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

bool sameKey(const DEVPROPKEY& a, const DEVPROPKEY& b) {
    return sameGuid(a.fmtid, b.fmtid) && a.pid == b.pid;
}

// Digit runs compare by value, so ttyS2 comes before ttyS10 and 1-2 before 1-10.
bool naturalLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isdigit(static_cast<unsigned char>(a[i])) && isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && isdigit(static_cast<unsigned char>(b[je]))) ++je;
            std::string da = a.substr(i, ie - i), db = b.substr(j, je - j);
            // Leading zeros go, and a run of zeros becomes empty, since npos is capped to the
            // run's length. After that the longer run is the larger number, with no conversion
            // that could overflow: "2" sorts before "10" by length alone.
            da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
            db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out: the one with nothing left sorts first. Names differing only in leading
    // zeros compare equal, neither being less.
    return a.size() - i < b.size() - j;
}

// A directory that cannot be opened gives no names, so a missing device class simply lists
// nothing. Sorting matters because readdir promises no order, and callers take the first matching
// entry.
std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

// stat follows links, so a dangling link counts as missing.
bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// An attribute's text without its line end; none when missing or empty.
std::optional<std::string> readAttribute(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string text;
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
    fclose(file);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // An attribute of nothing but line ends counts as missing too, so usbDescription does not join
    // an empty manufacturer to a product.
    if (text.empty()) return std::nullopt;
    return text;
}

// The last part of a symbolic link's target: the driver's name for a
// "driver" link.
std::optional<std::string> linkName(const std::string& path) {
    char target[4096];
    // readlink adds no terminator, hence the string built from n. A missing link, such as the
    // "driver" of an unbound device, gives -1 and so no name.
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    std::string text(target, static_cast<size_t>(n));
    size_t slash = text.find_last_of('/');
    text = slash == std::string::npos ? text : text.substr(slash + 1);
    if (text.empty()) return std::nullopt;
    return text;
}

// At least one digit is required and nothing may follow: "lp0" passes for "lp", while "lp" and
// "lp0a" do not.
bool hasDigitsAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; });
}

// What a listing found out about one device, in the UTF-16 the property calls hand out. An empty
// optional makes the matching property call fail, which is different from an empty text.
struct Device {
    std::optional<std::u16string> friendlyName;
    std::optional<std::u16string> deviceDesc;
    std::optional<std::u16string> service;
    std::optional<std::u16string> busReportedDesc;
    std::u16string path;
};

std::optional<std::u16string> wide(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return utf8ToUtf16(*text);
}

// "manufacturer product" of a USB device directory, or whichever of the two exists.
std::optional<std::string> usbDescription(const std::string& dir) {
    std::optional<std::string> manufacturer = readAttribute(dir + "/manufacturer");
    std::optional<std::string> product = readAttribute(dir + "/product");
    if (manufacturer && product) return *manufacturer + " " + *product;
    return manufacturer ? manufacturer : product;
}

// The first directory from a sysfs device up to the root that passes test.
template <typename Test>
std::optional<std::string> findAbove(const std::string& path, Test test) {
    // Class entries in sysfs are symbolic links, so the parents are those of the resolved path,
    // not of the path as written. The root is resolved too, or the prefix test below could miss
    // when it is a link itself.
    char* real = realpath(path.c_str(), nullptr);
    char* root = realpath(sysRoot.c_str(), nullptr);
    std::optional<std::string> found;
    if (real != nullptr && root != nullptr) {
        std::string dir = real;
        std::string top = root;
        // Tests the starting directory first, then drops one path component per round, and ends
        // before the root itself is tested.
        while (dir.size() > top.size() && dir.compare(0, top.size(), top) == 0) {
            if (test(dir)) {
                found = dir;
                break;
            }
            dir.erase(dir.find_last_of('/'));
        }
    }
    free(real);
    free(root);
    return found;
}

// The USB device above a sysfs device, if it hangs off USB.
std::optional<std::string> usbDeviceAbove(const std::string& path) {
    return findAbove(path, [](const std::string& dir) { return exists(dir + "/idVendor"); });
}

// The driver of a port's device. Newer kernels put serial-core devices
// ("port", "ctrl") between a UART and its tty; the UART's own driver is the
// one that names the port.
std::optional<std::string> portDriver(const std::string& path) {
    // A directory without a "subsystem" link passes the test as well, because an empty optional
    // differs from "serial-base". If the directory found has no driver link, the port has no
    // service name.
    std::optional<std::string> dir = findAbove(path, [](const std::string& d) {
        return linkName(d + "/subsystem") != std::optional<std::string>("serial-base");
    });
    if (!dir) return std::nullopt;
    return linkName(*dir + "/driver");
}

void listUsbDevices(std::vector<Device>& devices) {
    const std::string base = sysRoot + "/bus/usb/devices";
    for (const std::string& name : listDir(base)) {
        // Root hubs are "usbN", interfaces "B-P:C.I".
        if (name.compare(0, 3, "usb") == 0 || name.find(':') != std::string::npos) continue;
        const std::string dir = base + "/" + name;
        std::vector<std::string> interfaces;
        // The colon keeps a hub's children out: under "1-2", "1-2:1.0" is an interface and "1-2.4"
        // is another device.
        for (const std::string& entry : listDir(dir))
            if (entry.compare(0, name.size() + 1, name + ":") == 0) interfaces.push_back(entry);

        Device device;
        device.deviceDesc = wide(usbDescription(dir));
        device.busReportedDesc = wide(readAttribute(dir + "/product"));
        // With several interfaces the first in natural order names the service, whichever of them
        // the printer driver is bound to.
        if (!interfaces.empty()) device.service = wide(linkName(dir + "/" + interfaces.front() + "/driver"));

        // A bound printer class driver gives the printer's own character device.
        for (const std::string& interface : interfaces) {
            if (linkName(dir + "/" + interface + "/driver") != std::optional<std::string>("usblp")) continue;
            for (const std::string& node : listDir(dir + "/" + interface + "/usbmisc")) {
                if (hasDigitsAfter(node, "lp")) {
                    device.path = utf8ToUtf16(devRoot + "/usb/" + node);
                    break;
                }
            }
            if (!device.path.empty()) break;
        }
        // Without a printer node the device is addressed by its bus node: busnum 1 and devnum 7
        // give /dev/bus/usb/001/007. If either number is missing there is no path to report, and
        // the device is left out of the list.
        if (device.path.empty()) {
            std::optional<std::string> bus = readAttribute(dir + "/busnum");
            std::optional<std::string> number = readAttribute(dir + "/devnum");
            if (!bus || !number) continue;
            char node[64];
            snprintf(node, sizeof node, "/bus/usb/%03lu/%03lu", strtoul(bus->c_str(), nullptr, 10),
                     strtoul(number->c_str(), nullptr, 10));
            device.path = utf8ToUtf16(devRoot + node);
        }
        devices.push_back(std::move(device));
    }
}

// A port device: described by the USB device behind it, if any, and named
// after its node the way Windows names "... (COM3)".
Device portDevice(const std::string& dir, const std::string& name) {
    Device device;
    device.service = wide(portDriver(dir + "/device"));
    if (std::optional<std::string> usb = usbDeviceAbove(dir + "/device")) {
        std::optional<std::string> desc = usbDescription(*usb);
        device.deviceDesc = wide(desc);
        // Stays unset for a port that is not behind USB or whose USB device has no texts; a caller
        // asking for the friendly name then gets a failure.
        if (desc) device.friendlyName = utf8ToUtf16(*desc + " (" + name + ")");
        device.busReportedDesc = wide(readAttribute(*usb + "/product"));
    }
    device.path = utf8ToUtf16(devRoot + "/" + name);
    return device;
}

void listSerialPorts(std::vector<Device>& devices) {
    const std::string base = sysRoot + "/class/tty";
    for (const std::string& name : listDir(base)) {
        const std::string dir = base + "/" + name;
        bool uart = hasDigitsAfter(name, "ttyS");
        if (!uart && !hasDigitsAfter(name, "ttyUSB") && !hasDigitsAfter(name, "ttyACM")) continue;
        // An entry with no device behind it is not listed.
        if (!exists(dir + "/device")) continue;
        // The kernel keeps ttyS entries for UARTs that are not there, with type 0.
        if (uart) {
            std::optional<std::string> type = readAttribute(dir + "/type");
            if (!type || *type == "0") continue;
        }
        devices.push_back(portDevice(dir, name));
    }
}

void listParallelPorts(std::vector<Device>& devices) {
    const std::string base = sysRoot + "/class/printer";
    for (const std::string& name : listDir(base))
        if (hasDigitsAfter(name, "lp")) devices.push_back(portDevice(base + "/" + name, name));
}

// A snapshot: the devices are collected before the set is registered and not changed afterwards,
// so an index means the same device in each call until the set is destroyed.
struct DeviceSet : Object {
    GUID interfaceClass;
    std::vector<Device> devices;
};

DeviceSet* deviceSet(HDEVINFO set) { return set == INVALID_HANDLE_VALUE ? nullptr : lookup<DeviceSet>(set); }

const Device* deviceAt(DeviceSet* set, PSP_DEVINFO_DATA data) {
    if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
    // DevInst is the index plus one, as SetupDiEnumDeviceInfo sets it. A zeroed structure is
    // therefore refused instead of standing for the first device.
    if (data->DevInst == 0 || data->DevInst > set->devices.size()) return nullptr;
    return &set->devices[data->DevInst - 1];
}

// Copies a property as a NUL-terminated string, like the registry hands it out.
BOOL copyProperty(const std::optional<std::u16string>& value, PBYTE buffer, DWORD bufferSize,
                  PDWORD requiredSize, DWORD absentError) {
    // The two property calls report a missing value with different codes, so the caller passes its
    // own.
    if (!value) return fail(absentError);
    DWORD needed = static_cast<DWORD>((value->size() + 1) * sizeof(WCHAR));
    // Set before the size check, so a caller whose buffer is too small learns what to allocate.
    // Sizes are in bytes: "usblp" needs (5 + 1) * 2 = 12.
    if (requiredSize != nullptr) *requiredSize = needed;
    // Nothing is copied in part. A 260-byte buffer holds 129 units and the terminator; a text of
    // 130 units needs 262 and fails.
    if (buffer == nullptr || bufferSize < needed) return fail(kErrorInsufficientBuffer);
    memcpy(buffer, value->c_str(), needed);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Files, events, threads and overlapped writes.

struct File : Object {
    int fd = -1;
    COMMTIMEOUTS timeouts = {};
    // The descriptor belongs to this object: deleting a File closes it.
    ~File() override {
        if (fd >= 0) close(fd);
    }
};

struct Event : Object {
    // Guards signalled and the pipe together. The pipe holds one byte while the event is signalled
    // and none otherwise, and the functions that change one must change the other under this lock.
    std::mutex lock;
    bool signalled = false;
    bool manualReset = true;
    int wake[2] = {-1, -1};  // readable while signalled, so poll can wait on it
    ~Event() override {
        if (wake[0] >= 0) close(wake[0]);
        if (wake[1] >= 0) close(wake[1]);
    }
};

// Shared between the Thread object and the running thread, because the handle may be closed while
// the thread still waits here or is just leaving the wait.
struct ThreadGate {
    std::mutex lock;
    std::condition_variable resumed;
    DWORD suspendCount = 0;
};

// Closing this handle does not stop the thread, which runs detached.
struct Thread : Object {
    std::shared_ptr<ThreadGate> gate;
};

// One WriteFileEx call on its way. data and overlapped are borrowed: the issuer keeps them alive
// until the routine has run. The owner thread alone writes the bytes and runs the routine, while
// another thread may mark the entry finished by cancelling it. Once finished is set, error holds
// the result and done the bytes the device took.
struct PendingWrite {
    File* file;
    const char* data;
    DWORD length;
    DWORD done;
    LPOVERLAPPED overlapped;
    LPOVERLAPPED_COMPLETION_ROUTINE routine;
    std::thread::id owner;
    bool finished;
    DWORD error;
};

// The writes not yet reported, of every thread; never destroyed, like the
// registry.
struct PendingWrites {
    std::mutex lock;
    std::list<PendingWrite> list;
};
PendingWrites& pending() {
    static PendingWrites* instance = new PendingWrites();
    return *instance;
}

// Pushes this thread's writes as far as the devices take them without
// blocking; true when one of them moved.
bool advanceWrites() {
    // Held across the write calls as well. CloseHandle takes the same lock to cancel before it
    // deletes a File, so a descriptor is not closed in the middle of a write.
    std::lock_guard<std::mutex> lock(pending().lock);
    bool moved = false;
    for (PendingWrite& w : pending().list) {
        // Finished entries must be skipped before file is touched: CloseHandle sets it to null in
        // those it has cancelled.
        if (w.owner != std::this_thread::get_id() || w.finished) continue;
        while (w.done < w.length) {
            // A device may take part of the data. If 600 of 1000 bytes go, done becomes 600 and
            // the next call offers the other 400 from there.
            ssize_t n = write(w.file->fd, w.data + w.done, w.length - w.done);
            if (n > 0) {
                w.done += static_cast<DWORD>(n);
                moved = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                // A full device (EAGAIN) or a write of 0 bytes leaves the entry pending for a
                // later round. Any other error ends it, with done still telling how much went out.
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                    w.finished = true;
                    w.error = errorFromErrno(errno);
                    moved = true;
                }
                break;
            }
        }
        // A write of length 0 skips the loop above and finishes here at once, so its routine runs
        // like any other.
        if (w.done == w.length && !w.finished) {
            w.finished = true;
            w.error = 0;
            moved = true;
        }
    }
    return moved;
}

// Runs the routines of this thread's finished writes; true when one ran.
bool runCompletionRoutines() {
    // Finished entries are copied and unlinked under the lock, then reported after it is released:
    // a routine may call WriteFileEx or CancelIoEx, which take the same non-recursive mutex.
    // Unlinking first also means an entry is reported once.
    std::vector<PendingWrite> finished;
    {
        std::lock_guard<std::mutex> lock(pending().lock);
        for (auto it = pending().list.begin(); it != pending().list.end();) {
            if (it->owner == std::this_thread::get_id() && it->finished) {
                finished.push_back(*it);
                it = pending().list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const PendingWrite& w : finished) w.routine(w.error, w.done, w.overlapped);
    return !finished.empty();
}

// Descriptors are copied out so that the caller can poll without holding the lock.
std::vector<int> pendingWriteFds() {
    std::lock_guard<std::mutex> lock(pending().lock);
    std::vector<int> fds;
    for (const PendingWrite& w : pending().list)
        if (w.owner == std::this_thread::get_id() && !w.finished) fds.push_back(w.file->fd);
    return fds;
}

// Cancels the unfinished writes on a file (all of them when overlapped is
// null); their routines report ERROR_OPERATION_ABORTED.
bool cancelWrites(File* file, LPOVERLAPPED overlapped) {
    // Marks the entries and no more. The routine still runs on the thread that issued the write,
    // at its next alertable wait, so the data and the OVERLAPPED must live until then. A write
    // that has finished but is not yet reported keeps its real result and does not count as found.
    std::lock_guard<std::mutex> lock(pending().lock);
    bool found = false;
    for (PendingWrite& w : pending().list) {
        if (w.file != file || w.finished || (overlapped != nullptr && w.overlapped != overlapped)) continue;
        w.finished = true;
        w.error = kErrorOperationAborted;
        found = true;
    }
    return found;
}

bool takeSignal(Event* event) {
    std::lock_guard<std::mutex> lock(event->lock);
    if (!event->signalled) return false;
    // An auto-reset event is used up by the wait it satisfies, so its byte leaves the pipe along
    // with the flag. A manual-reset event stays signalled and satisfies later waits too.
    if (!event->manualReset) {
        event->signalled = false;
        char byte;
        while (read(event->wake[0], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    return true;
}

// Where a DOS device name ("LPT1", "COM3", "\\.\COM3") lives on this system,
// as Wine maps them; any other name is a path.
std::string devicePath(const std::string& name) {
    std::string rest = name;
    if (rest.compare(0, 4, "\\\\.\\") == 0) rest.erase(0, 4);
    // Three letters and one to nine digits. Nine digits are at most 999999999, so std::stoul below
    // cannot go out of range.
    if (rest.size() < 4 || rest.size() > 12) return name;
    std::string prefix = rest.substr(0, 3);
    for (char& c : prefix) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    std::string digits = rest.substr(3);
    // No leading zero: "COM0" would otherwise turn into number -1. Names that do not match come
    // back unchanged, with any "\\.\" prefix still on them.
    if ((prefix != "LPT" && prefix != "COM") || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return isdigit(static_cast<unsigned char>(c)); }))
        return name;
    std::string node = prefix == "LPT" ? "/lp" : "/ttyS";
    // DOS names count from 1 and the nodes from 0: "LPT1" is /dev/lp0 and "COM3" is /dev/ttyS2.
    return devRoot + node + std::to_string(std::stoul(digits) - 1);
}

// The open file behind a handle if it is a terminal, else null with lastError set. Serial calls go
// through here, so on a printer node or a plain file they fail with "invalid function".
File* terminal(HANDLE handle) {
    File* file = lookup<File>(handle);
    if (file == nullptr) {
        lastError = kErrorInvalidHandle;
        return nullptr;
    }
    if (!isatty(file->fd)) {
        lastError = kErrorInvalidFunction;
        return nullptr;
    }
    return file;
}

// Pairs a rate in bits per second with its termios constant, whose value need not be the rate
// itself. A rate outside the table below cannot be set.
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

// The roots are plain strings without a lock, so set them before another thread lists devices or
// opens a port. Listings, device paths and the mapping of DOS names all follow them.
void setDeviceRoots(const std::string& sys, const std::string& dev) {
    sysRoot = sys;
    devRoot = dev;
}

}  // namespace winapi_posix

DWORD GetLastError() { return lastError; }

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    // malloc(0) may return null, which the caller would read as a lack of memory; one byte avoids
    // that.
    size_t n = bytes == 0 ? 1 : bytes;
    void* memory = (flags & GMEM_ZEROINIT) != 0 ? calloc(n, 1) : malloc(n);
    if (memory == nullptr) lastError = kErrorNotEnoughMemory;
    return memory;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    free(memory);
    return nullptr;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH text, int textLength, LPSTR out, int outSize,
                        LPCCH defaultChar, LPBOOL usedDefaultChar) {
    // Arguments this version does not implement are refused rather than ignored, so a caller
    // cannot rely on them unnoticed.
    if (codePage != CP_UTF8 || flags != 0 || text == nullptr || textLength == 0 || textLength < -1 ||
        outSize < 0 || defaultChar != nullptr || usedDefaultChar != nullptr)
        return fail(kErrorInvalidParameter);
    size_t length = 0;
    if (textLength == -1) {
        while (text[length] != 0) ++length;
        ++length;  // the terminator is converted too
    } else {
        length = static_cast<size_t>(textLength);
    }
    std::string utf8;
    try {
        // The size query converts the whole text as well, so its count matches what the second
        // call writes. For "COM3" with length -1 both give 5, terminator included.
        utf8 = utf16ToUtf8(text, length);
    } catch (const std::bad_alloc&) {
        return fail(kErrorNotEnoughMemory);
    }
    if (utf8.size() > 0x7FFFFFFF) return fail(kErrorInvalidParameter);
    if (outSize == 0) return static_cast<int>(utf8.size());
    // A buffer that is too small is left untouched.
    if (out == nullptr || utf8.size() > static_cast<size_t>(outSize)) return fail(kErrorInsufficientBuffer);
    memcpy(out, utf8.data(), utf8.size());
    return static_cast<int>(utf8.size());
}

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR, HWND, DWORD flags) {
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        lastError = kErrorInvalidParameter;
        return INVALID_HANDLE_VALUE;
    }
    try {
        auto set = std::make_unique<DeviceSet>();
        set->interfaceClass = *classGuid;
        // A class other than these three gives a valid but empty set, and the enumeration then
        // ends at index 0.
        if (sameGuid(*classGuid, GUID_DEVINTERFACE_USB_DEVICE)) {
            listUsbDevices(set->devices);
        } else if (sameGuid(*classGuid, GUID_DEVINTERFACE_COMPORT)) {
            listSerialPorts(set->devices);
        } else if (sameGuid(*classGuid, GUID_DEVINTERFACE_PARCLASS)) {
            listParallelPorts(set->devices);
        }
        return registerObject(set.release());
    } catch (const std::bad_alloc&) {
        lastError = kErrorNotEnoughMemory;
        return INVALID_HANDLE_VALUE;
    }
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA device) {
    DeviceSet* set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    if (device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(kErrorInvalidUserBuffer);
    // The regular end of an enumeration, not a fault: callers count up from 0 until they get this
    // code.
    if (index >= set->devices.size()) return fail(ERROR_NO_MORE_ITEMS);
    device->ClassGuid = set->interfaceClass;
    device->DevInst = index + 1;
    device->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDevicePropertyW(HDEVINFO handle, PSP_DEVINFO_DATA data, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, PBYTE buffer, DWORD bufferSize, PDWORD requiredSize,
                               DWORD flags) {
    DeviceSet* set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    const Device* device = deviceAt(set, data);
    if (device == nullptr || key == nullptr || type == nullptr || flags != 0)
        return fail(kErrorInvalidParameter);
    if (!sameKey(*key, DEVPKEY_Device_BusReportedDeviceDesc)) return fail(kErrorNotFound);
    *type = kDevPropTypeString;
    return copyProperty(device->busReportedDesc, buffer, bufferSize, requiredSize, kErrorNotFound);
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD bufferSize, PDWORD requiredSize) {
    DeviceSet* set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    const Device* device = deviceAt(set, data);
    if (device == nullptr) return fail(kErrorInvalidParameter);
    // Picks the field first, so an unsupported property (null here) and a supported one without a
    // value fail separately, though with the same code.
    const std::optional<std::u16string>* value = property == SPDRP_FRIENDLYNAME ? &device->friendlyName
                                                 : property == SPDRP_DEVICEDESC ? &device->deviceDesc
                                                 : property == SPDRP_SERVICE    ? &device->service
                                                                                : nullptr;
    if (value == nullptr) return fail(kErrorInvalidData);
    if (type != nullptr) *type = kRegSz;
    return copyProperty(*value, buffer, bufferSize, requiredSize, kErrorInvalidData);
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO handle, PSP_DEVINFO_DATA device, const GUID* interfaceClass,
                                 DWORD index, PSP_DEVICE_INTERFACE_DATA interfaceData) {
    DeviceSet* set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    // Restricting the search to one device is not offered, so a device argument fails instead of
    // being ignored.
    if (device != nullptr || interfaceClass == nullptr) return fail(kErrorInvalidParameter);
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(kErrorInvalidUserBuffer);
    // One interface per device, at the device's own index.
    if (!sameGuid(*interfaceClass, set->interfaceClass) || index >= set->devices.size())
        return fail(ERROR_NO_MORE_ITEMS);
    interfaceData->InterfaceClassGuid = *interfaceClass;
    interfaceData->Flags = 1;  // active
    // Carries the index, plus one, to SetupDiGetDeviceInterfaceDetailW, which finds the path by
    // it. Callers must pass the structure on unchanged; a zeroed one is refused there.
    interfaceData->Reserved = index + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA device) {
    DeviceSet* set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        interfaceData->Reserved == 0 || interfaceData->Reserved > set->devices.size())
        return fail(kErrorInvalidParameter);
    size_t index = interfaceData->Reserved - 1;
    const std::u16string& path = set->devices[index].path;
    // Header, text and terminator in bytes: "/dev/usb/lp0" has 12 units and takes 26 bytes after
    // the header.
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                      (path.size() + 1) * sizeof(WCHAR));
    if (requiredSize != nullptr) *requiredSize = needed;
    if (detail != nullptr && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return fail(kErrorInvalidUserBuffer);
    // A null detail is the size query: it fails with this code after requiredSize has been filled
    // in.
    if (detail == nullptr || detailSize < needed) return fail(kErrorInsufficientBuffer);
    memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    if (device != nullptr) {
        if (device->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(kErrorInvalidUserBuffer);
        device->ClassGuid = set->interfaceClass;
        device->DevInst = static_cast<DWORD>(index + 1);
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    DeviceSet* set = deviceSet(handle);
    // The set leaves the registry before it is deleted, so a second destroy of the same handle
    // fails instead of freeing it twice.
    if (set == nullptr || !unregister(set)) return fail(kErrorInvalidHandle);
    delete set;
    return TRUE;
}

// Windows succeeds for any class name, with no GUIDs when no class has it.
BOOL SetupDiClassGuidsFromNameA(PCSTR className, LPGUID, DWORD, PDWORD requiredSize) {
    if (className == nullptr || requiredSize == nullptr) return fail(kErrorInvalidParameter);
    *requiredSize = 0;
    return TRUE;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flags, HANDLE) {
    // Only existing files are opened, and open below gets no O_CREAT: a mistyped port name fails
    // and does not leave a new file behind.
    if (fileName == nullptr || disposition != OPEN_EXISTING) {
        lastError = kErrorInvalidParameter;
        return INVALID_HANDLE_VALUE;
    }
    int mode = (access & GENERIC_READ) != 0 && (access & GENERIC_WRITE) != 0 ? O_RDWR
               : (access & GENERIC_WRITE) != 0                               ? O_WRONLY
                                                                             : O_RDONLY;
    // Without O_NOCTTY a serial line could become the controlling terminal of the process, whose
    // hangup would then signal it. O_CLOEXEC keeps child programs from holding the port open.
    mode |= O_NOCTTY | O_CLOEXEC;
    // advanceWrites relies on this: a full device answers EAGAIN, and the waiting thread can go on
    // watching its event and its deadline.
    if ((flags & FILE_FLAG_OVERLAPPED) != 0) mode |= O_NONBLOCK;
    std::string path;
    try {
        path = devicePath(fileName);
    } catch (const std::exception&) {
        lastError = kErrorNotEnoughMemory;
        return INVALID_HANDLE_VALUE;
    }
    int fd = open(path.c_str(), mode);
    if (fd < 0) {
        lastError = errorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    File* file = new (std::nothrow) File();
    if (file == nullptr) {
        close(fd);
        lastError = kErrorNotEnoughMemory;
        return INVALID_HANDLE_VALUE;
    }
    // From here the File owns the descriptor, so the failure path below deletes the File and must
    // not close fd as well.
    file->fd = fd;
    try {
        return registerObject(file);
    } catch (const std::bad_alloc&) {
        delete file;
        lastError = kErrorNotEnoughMemory;
        return INVALID_HANDLE_VALUE;
    }
}

// The queue sizes are ignored. What counts is the answer: openPort takes a failure to mean that
// the port is no serial line and needs no line settings.
BOOL SetupComm(HANDLE handle, DWORD, DWORD) { return terminal(handle) != nullptr ? TRUE : FALSE; }

BOOL SetCommTimeouts(HANDLE handle, LPCOMMTIMEOUTS timeouts) {
    File* file = terminal(handle);
    if (file == nullptr) return FALSE;
    if (timeouts == nullptr) return fail(kErrorInvalidParameter);
    file->timeouts = *timeouts;
    return TRUE;
}

BOOL PurgeComm(HANDLE handle, DWORD flags) {
    File* file = terminal(handle);
    if (file == nullptr) return FALSE;
    // The CLEAR flags decide what is discarded. With the receive flag alone, as setUpSerialLine
    // passes it to keep earlier output, only unread input goes and queued output is still sent.
    bool input = (flags & PURGE_RXCLEAR) != 0, output = (flags & PURGE_TXCLEAR) != 0;
    if (!input && !output) return TRUE;
    if (tcflush(file->fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) != 0)
        return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL GetCommState(HANDLE handle, LPDCB dcb) {
    File* file = terminal(handle);
    if (file == nullptr) return FALSE;
    if (dcb == nullptr) return fail(kErrorInvalidParameter);
    termios t;
    if (tcgetattr(file->fd, &t) != 0) return fail(errorFromErrno(errno));
    dcb->DCBlength = sizeof(DCB);
    // Stays 0 when the line runs at a rate outside kSpeeds. SetCommState refuses that value, so a
    // caller must fill in a rate before it passes the DCB back.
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
    // Windows numbers: 0 no parity, 1 odd, 2 even. Stop bits below are 0 for one and 2 for two;
    // SetCommState takes the same values.
    dcb->Parity = (t.c_cflag & PARENB) == 0 ? 0 : (t.c_cflag & PARODD) != 0 ? 1 : 2;
    dcb->StopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
    return TRUE;
}

// Applies the DCB and puts the line in raw mode: a Windows serial port passes
// bytes through unchanged, and an ESC/POS stream must reach the printer so
// (no CR added before LF, no echo, no XON/XOFF).
BOOL SetCommState(HANDLE handle, LPDCB dcb) {
    File* file = terminal(handle);
    if (file == nullptr) return FALSE;
    // The values and the rate are checked before the line is touched, so a refused DCB leaves the
    // settings as they were. The range of ByteSize also keeps the index into kSizes within 0 to 3.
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
    // Cleared before the new bits go in, because the size is a field of several bits: on Linux,
    // CS7 added to a leftover CS6 would read as CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // CLOCAL ignores the modem lines, so a cable without carrier detect does not hang the line up.
    // ByteSize 8 picks kSizes[3], CS8.
    t.c_cflag |= CREAD | CLOCAL | kSizes[dcb->ByteSize - 5];
    if (dcb->Parity != 0) t.c_cflag |= PARENB | (dcb->Parity == 1 ? PARODD : 0);
    if (dcb->StopBits == 2) t.c_cflag |= CSTOPB;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // TCSANOW changes the line at once, without waiting for queued output to drain.
    if (cfsetispeed(&t, speed->code) != 0 || cfsetospeed(&t, speed->code) != 0 ||
        tcsetattr(file->fd, TCSANOW, &t) != 0)
        return fail(errorFromErrno(errno));
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    Object* object = lookup<Object>(handle);
    // A device set is refused here, since it has its own destroy call. Among callers closing one
    // handle, unregister lets a single one go on to the delete.
    if (object == nullptr || dynamic_cast<DeviceSet*>(object) != nullptr || !unregister(object))
        return fail(kErrorInvalidHandle);
    if (File* file = dynamic_cast<File*>(object)) {
        // Writes still pending on the handle end as cancelled; none may touch
        // the descriptor once it is closed.
        cancelWrites(file, nullptr);
        // The cancelled entries stay listed until their owner thread reports them, which may be
        // after the File is gone; clearing the pointer keeps them from referring to a deleted
        // object.
        std::lock_guard<std::mutex> lock(pending().lock);
        for (PendingWrite& w : pending().list)
            if (w.file == file) w.file = nullptr;
    }
    delete object;
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags,
                    LPDWORD threadId) {
    if (start == nullptr) {
        lastError = kErrorInvalidParameter;
        return nullptr;
    }
    Thread* thread = nullptr;
    try {
        auto owned = std::make_unique<Thread>();
        owned->gate = std::make_shared<ThreadGate>();
        owned->gate->suspendCount = (flags & CREATE_SUSPENDED) != 0 ? 1 : 0;
        // The new thread captures the gate and not the Thread object, which may be deleted while
        // the thread runs.
        std::shared_ptr<ThreadGate> gate = owned->gate;
        thread = owned.get();
        registerObject(owned.release());
        std::thread([gate, start, param] {
            {
                std::unique_lock<std::mutex> lock(gate->lock);
                // The condition is tested before waiting, so a thread that was not created
                // suspended, or was resumed before it got here, goes straight on.
                gate->resumed.wait(lock, [&] { return gate->suspendCount == 0; });
            }
            start(param);
        }).detach();
    } catch (const std::exception&) {
        // When std::thread cannot start, the object is already registered, so it has to leave the
        // registry before it is deleted.
        if (thread != nullptr && unregister(thread)) delete thread;
        lastError = kErrorNotEnoughMemory;
        return nullptr;
    }
    if (threadId != nullptr) *threadId = 0;
    return thread;
}

DWORD ResumeThread(HANDLE handle) {
    Thread* thread = lookup<Thread>(handle);
    if (thread == nullptr) {
        lastError = kErrorInvalidHandle;
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> lock(thread->gate->lock);
    // The result is the count before the call: 1 means this call set the thread going, 0 that it
    // was not suspended. The count does not drop below 0.
    DWORD previous = thread->gate->suspendCount;
    if (previous > 0 && --thread->gate->suspendCount == 0) thread->gate->resumed.notify_all();
    return previous;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (name != nullptr) {  // named events are not needed here
        lastError = kErrorInvalidParameter;
        return nullptr;
    }
    Event* event = new (std::nothrow) Event();
    // If pipe fails, both ends are still -1 and the destructor closes nothing.
    if (event == nullptr || pipe(event->wake) != 0) {
        delete event;
        lastError = kErrorNotEnoughMemory;
        return nullptr;
    }
    for (int fd : event->wake) fcntl(fd, F_SETFD, FD_CLOEXEC);
    // The read end must not block, so that taking a signal cannot hang while the event's lock is
    // held.
    fcntl(event->wake[0], F_SETFL, O_NONBLOCK);
    event->manualReset = manualReset != FALSE;
    try {
        registerObject(event);
    } catch (const std::bad_alloc&) {
        delete event;
        lastError = kErrorNotEnoughMemory;
        return nullptr;
    }
    // Comes after the registration, since SetEvent looks the handle up.
    if (initialState) SetEvent(event);
    return event;
}

BOOL SetEvent(HANDLE handle) {
    Event* event = lookup<Event>(handle);
    if (event == nullptr) return fail(kErrorInvalidHandle);
    std::lock_guard<std::mutex> lock(event->lock);
    // The byte is written on the change to signalled only. Repeated calls therefore cannot fill
    // the pipe and block, and an auto-reset event has no second byte left after its wait.
    if (!event->signalled) {
        event->signalled = true;
        char byte = 1;
        while (write(event->wake[1], &byte, 1) < 0 && errno == EINTR) {
        }
    }
    return TRUE;
}

// Queues the write and returns; no byte goes out until the calling thread waits alertably. TRUE
// therefore says nothing about the device, whose errors arrive through the routine. The data is
// not copied and must stay valid until the routine has run.
BOOL WriteFileEx(HANDLE handle, LPCVOID data, DWORD length, LPOVERLAPPED overlapped,
                 LPOVERLAPPED_COMPLETION_ROUTINE routine) {
    File* file = lookup<File>(handle);
    if (file == nullptr) return fail(kErrorInvalidHandle);
    if (overlapped == nullptr || routine == nullptr || (data == nullptr && length > 0))
        return fail(kErrorInvalidParameter);
    try {
        std::lock_guard<std::mutex> lock(pending().lock);
        pending().list.push_back(PendingWrite{file, static_cast<const char*>(data), length, 0, overlapped,
                                              routine, std::this_thread::get_id(), false, 0});
    } catch (const std::bad_alloc&) {
        return fail(kErrorNotEnoughMemory);
    }
    return TRUE;
}

// Waits on events only. An alertable wait also does the work of this thread's writes: each round
// pushes bytes, runs finished routines, checks the event and then sleeps in poll until the event,
// a device or the time slice wakes it.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    Event* event = lookup<Event>(handle);
    if (event == nullptr) {
        lastError = kErrorInvalidHandle;
        return WAIT_FAILED;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    // Set for a round in which poll had called a device writable but no write moved. That round
    // sleeps up to 10 ms on the event alone; wasWritable is then false again, and the next round
    // goes back to polling the devices.
    bool stalled = false;
    bool wasWritable = false;
    for (;;) {
        // Comes before the event check: when a routine sets the very event waited for, the result
        // is WAIT_IO_COMPLETION and not WAIT_OBJECT_0, which waitForOwnRoutine in the port writer
        // relies on.
        if (alertable) {
            bool moved = advanceWrites();
            if (runCompletionRoutines()) return WAIT_IO_COMPLETION;
            // A device that claims to be writable but takes nothing is asked
            // again after a pause, not in a busy loop.
            stalled = wasWritable && !moved;
        }
        if (takeSignal(event)) return WAIT_OBJECT_0;

        int timeout = -1;
        if (milliseconds != INFINITE) {
            // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as over. With 0
            // milliseconds the loop still makes one pass over writes and event before it times
            // out.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return WAIT_TIMEOUT;
            // The cap keeps the value within int; a longer wait goes round the loop again.
            timeout = static_cast<int>(std::min<decltype(left)>(left, 1000000));
        }
        std::vector<pollfd> fds;
        try {
            // The event's pipe is always entry 0, and writes start at entry 1, where the scan
            // after poll begins.
            fds.push_back(pollfd{event->wake[0], POLLIN, 0});
            if (alertable && !stalled)
                for (int fd : pendingWriteFds()) fds.push_back(pollfd{fd, POLLOUT, 0});
        } catch (const std::bad_alloc&) {
            lastError = kErrorNotEnoughMemory;
            return WAIT_FAILED;
        }
        // Short slices while alertable, so a cancel from another thread is
        // seen soon.
        int slice = !alertable ? -1 : stalled ? 10 : 50;
        // The slice shortens the sleep, not the wait: an alertable wait of 8000 ms polls for 50 ms
        // at a time until its deadline.
        if (slice >= 0 && (timeout < 0 || timeout > slice)) timeout = slice;
        int ready = poll(fds.data(), static_cast<nfds_t>(fds.size()), timeout);
        // An interrupted poll is no failure; the loop works out the time left and goes on.
        if (ready < 0 && errno != EINTR) {
            lastError = errorFromErrno(errno);
            return WAIT_FAILED;
        }
        wasWritable = false;
        // Any reported state counts, errors and hangups included, so the next round tries the
        // write and gets the actual error from it.
        for (size_t i = 1; i < fds.size(); ++i)
            wasWritable = wasWritable || (ready > 0 && fds[i].revents != 0);
    }
}

BOOL CancelIoEx(HANDLE handle, LPOVERLAPPED overlapped) {
    File* file = lookup<File>(handle);
    if (file == nullptr) return fail(kErrorInvalidHandle);
    // Fails also when the write has just finished by itself. Its routine is still to come in that
    // case, so a caller has to wait for it either way.
    if (!cancelWrites(file, overlapped)) return fail(kErrorNotFound);
    return TRUE;
}
