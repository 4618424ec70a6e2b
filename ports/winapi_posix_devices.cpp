// Device sets of the POSIX layer: the USB devices, serial ports and parallel
// ports that sysfs shows, behind the SetupAPI calls.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "winapi_posix_internal.h"

namespace {

using namespace winapi_posix;

// Each SetupDiGetClassDevsW call walks sysfs once and stores what it finds as a list of Device
// records in a DeviceSet, which goes into the handle registry; a device plugged in later shows up
// only in a new set. The enumeration calls turn an index into a one-based number inside the
// caller's structure, and the property and detail calls turn that number back into a record. So a
// caller must enumerate before it asks for details, and must finish with
// SetupDiDestroyDeviceInfoList. Absent sysfs attributes stay empty optionals until a property call
// reports them as an error. The only changeable shared state here is the pair of root paths,
// guarded by its own mutex.
constexpr DWORD kRegSz = 1;
constexpr DEVPROPTYPE kDevPropTypeString = 0x12;

// Where sysfs and the device nodes live; tests move them. Read through
// sysRoot() and devRoot(), as writer threads open ports too. Never
// destroyed: a writer thread may still open a port while the process exits.
struct Roots {
    // Guards both strings below. It is not recursive, so code holding it must not call sysRoot()
    // or devRoot().
    std::mutex lock;
    std::string sys = "/sys";
    std::string dev = "/dev";
};

// The static local makes the first call thread-safe, even when two threads arrive together.
Roots& roots() {
    static Roots* instance = new Roots();
    return *instance;
}

// A bytewise compare is enough because a GUID's fields leave no padding between them.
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
            // Leading zeros go, so "007" equals "7". For a run of zeros only, find_first_not_of
            // gives npos and min cuts that to the length, leaving an empty string that sorts
            // before any other number.
            da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
            db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
            // Without leading zeros the longer run is the larger number: "2" against "10" is 1
            // digit against 2, so ttyS2 comes first. Comparing lengths instead of converting means
            // a long run cannot overflow.
            if (da.size() != db.size()) return da.size() < db.size();
            if (da != db) return da < db;
            // Equal numbers: both positions jump past their runs, which may differ in length when
            // one had leading zeros.
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name ran out first, so the one with less left over sorts first: "1-2" before "1-2.1".
    // Equal leftovers give false both ways, as std::sort requires.
    return a.size() - i < b.size() - j;
}

// Returns the names in natural order, which fixes the order of devices in a set and therefore
// their indexes.
std::vector<std::string> listDir(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A directory that cannot be opened counts as empty, so a system without that class gives an
    // empty set and not an error.
    if (dir == nullptr) return names;
    while (dirent* entry = readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

// stat follows symbolic links, so a link whose target is gone counts as missing.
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
    // An attribute holding nothing but a line end is treated like a missing one, so callers have a
    // single case to test.
    if (text.empty()) return std::nullopt;
    return text;
}

// The last part of a symbolic link's target: the driver's name for a
// "driver" link.
std::optional<std::string> linkName(const std::string& path) {
    char target[4096];
    // readlink adds no NUL, so the string is built from the returned count. A missing path and one
    // that is not a link both give -1 and end as none.
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return std::nullopt;
    std::string text(target, static_cast<size_t>(n));
    size_t slash = text.find_last_of('/');
    // For example "../../bus/usb/drivers/usblp" becomes "usblp".
    text = slash == std::string::npos ? text : text.substr(slash + 1);
    if (text.empty()) return std::nullopt;
    return text;
}

// At least one digit must follow and nothing else may: with prefix "ttyS", "ttyS0" passes, while
// "ttyS" and "ttySAC0" do not.
bool hasDigitsAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; });
}

// One entry of a set. An empty optional means the property is absent and its query fails; path is
// filled before a device is added to a set.
struct Device {
    // Set by portDevice alone, so entries from listUsbDevices have none.
    std::optional<std::u16string> friendlyName;
    std::optional<std::u16string> deviceDesc;
    std::optional<std::u16string> service;
    std::optional<std::u16string> busReportedDesc;
    std::u16string path;
};

// Keeps absence as absence instead of turning it into an empty string.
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
    // Entries under class and bus are links into the device tree, so their textual parents are not
    // their hardware parents. Resolving the path first makes cutting off the last part a real step
    // up. The root is resolved too, or the prefix test would fail when it is reached through a
    // link.
    char* real = realpath(path.c_str(), nullptr);
    char* root = realpath(sysRoot().c_str(), nullptr);
    std::optional<std::string> found;
    if (real != nullptr && root != nullptr) {
        std::string dir = real;
        std::string top = root;
        // The root itself is never tested. Each round drops one path part, so the walk ends at the
        // root at the latest.
        while (dir.size() > top.size() && dir.compare(0, top.size(), top) == 0) {
            if (test(dir)) {
                found = dir;
                break;
            }
            dir.erase(dir.find_last_of('/'));
        }
    }
    // realpath allocated both results; free accepts the null that a failed call leaves.
    free(real);
    free(root);
    return found;
}

// The USB device above a sysfs device, if it hangs off USB.
std::optional<std::string> usbDeviceAbove(const std::string& path) {
    // The device directory has idVendor but its interface directories do not, so a walk from
    // ".../1-2/1-2:1.0/ttyUSB0" passes the interface and stops at "1-2".
    return findAbove(path, [](const std::string& dir) { return exists(dir + "/idVendor"); });
}

// The driver of a port's device. Newer kernels put serial-core devices
// ("port", "ctrl") between a UART and its tty; the UART's own driver is the
// one that names the port.
std::optional<std::string> portDriver(const std::string& path) {
    std::optional<std::string> dir = findAbove(path, [](const std::string& d) {
        // A directory with no subsystem link compares unequal as well, so it ends the walk just
        // like one from another subsystem.
        return linkName(d + "/subsystem") != std::optional<std::string>("serial-base");
    });
    if (!dir) return std::nullopt;
    return linkName(*dir + "/driver");
}

void listUsbDevices(std::vector<Device>& devices) {
    const std::string base = sysRoot() + "/bus/usb/devices";
    for (const std::string& name : listDir(base)) {
        // Root hubs are "usbN", interfaces "B-P:C.I".
        if (name.compare(0, 3, "usb") == 0 || name.find(':') != std::string::npos) continue;
        const std::string dir = base + "/" + name;
        std::vector<std::string> interfaces;
        // The colon keeps devices plugged into a hub apart from the hub's own interfaces: for
        // "1-2", the entry "1-2:1.0" matches and "1-2.1" does not.
        for (const std::string& entry : listDir(dir))
            if (entry.compare(0, name.size() + 1, name + ":") == 0) interfaces.push_back(entry);

        Device device;
        device.deviceDesc = wide(usbDescription(dir));
        device.busReportedDesc = wide(readAttribute(dir + "/product"));
        // Drivers for a device's functions bind to its interfaces, not to the device directory, so
        // the first interface in natural order speaks for the whole device.
        if (!interfaces.empty()) device.service = wide(linkName(dir + "/" + interfaces.front() + "/driver"));

        // A bound printer class driver gives the printer's own character device.
        for (const std::string& interface : interfaces) {
            // An interface with no driver gives an empty optional, which is unequal too and is
            // skipped.
            if (linkName(dir + "/" + interface + "/driver") != std::optional<std::string>("usblp")) continue;
            for (const std::string& node : listDir(dir + "/" + interface + "/usbmisc")) {
                if (hasDigitsAfter(node, "lp")) {
                    // Node "lp0" becomes "/dev/usb/lp0" under the default root. The first match
                    // wins, here and in the interface loop.
                    device.path = utf8ToUtf16(devRoot() + "/usb/" + node);
                    break;
                }
            }
            if (!device.path.empty()) break;
        }
        // Without a printer node the path is the raw USB node: busnum 1 and devnum 5 give
        // "/dev/bus/usb/001/005".
        if (device.path.empty()) {
            std::optional<std::string> bus = readAttribute(dir + "/busnum");
            std::optional<std::string> number = readAttribute(dir + "/devnum");
            // With either number missing, as when the device is unplugged during the walk, no path
            // can be built, so the device is left out of the set.
            if (!bus || !number) continue;
            char node[64];
            snprintf(node, sizeof node, "/bus/usb/%03lu/%03lu", strtoul(bus->c_str(), nullptr, 10),
                     strtoul(number->c_str(), nullptr, 10));
            device.path = utf8ToUtf16(devRoot() + node);
        }
        devices.push_back(std::move(device));
    }
}

// A port device: described by the USB device behind it, if any, and named
// after its node the way Windows names "... (COM3)".
Device portDevice(const std::string& dir, const std::string& name) {
    Device device;
    // The class entry's "device" link leads to the hardware, and both upward walks start there. A
    // port that is not on USB ends up with a service and a path only.
    device.service = wide(portDriver(dir + "/device"));
    if (std::optional<std::string> usb = usbDeviceAbove(dir + "/device")) {
        std::optional<std::string> desc = usbDescription(*usb);
        device.deviceDesc = wide(desc);
        // Gives, for example, "Maker Model (ttyUSB0)". Without a description there is no friendly
        // name at all, not a bare "(ttyUSB0)".
        if (desc) device.friendlyName = utf8ToUtf16(*desc + " (" + name + ")");
        device.busReportedDesc = wide(readAttribute(*usb + "/product"));
    }
    device.path = utf8ToUtf16(devRoot() + "/" + name);
    return device;
}

void listSerialPorts(std::vector<Device>& devices) {
    const std::string base = sysRoot() + "/class/tty";
    for (const std::string& name : listDir(base)) {
        const std::string dir = base + "/" + name;
        bool uart = hasDigitsAfter(name, "ttyS");
        if (!uart && !hasDigitsAfter(name, "ttyUSB") && !hasDigitsAfter(name, "ttyACM")) continue;
        // A tty with no device behind it is not a port to offer.
        if (!exists(dir + "/device")) continue;
        // The kernel keeps ttyS entries for UARTs that are not there, with type 0.
        if (uart) {
            std::optional<std::string> type = readAttribute(dir + "/type");
            // An unreadable type is treated like type 0. USB ports skip this test.
            if (!type || *type == "0") continue;
        }
        devices.push_back(portDevice(dir, name));
    }
}

void listParallelPorts(std::vector<Device>& devices) {
    const std::string base = sysRoot() + "/class/printer";
    for (const std::string& name : listDir(base))
        if (hasDigitsAfter(name, "lp")) devices.push_back(portDevice(base + "/" + name, name));
}

// Stored in the same registry as open files and found again by its handle.
struct DeviceSet : Object {
    GUID interfaceClass;
    std::vector<Device> devices;
    // Makes CloseHandle refuse a set with an invalid-handle error, so SetupDiDestroyDeviceInfoList
    // is the call that removes it.
    bool closedByCloseHandle() const override { return false; }
};

// Device sets never change once made, so a share of one is read without a lock.
std::shared_ptr<DeviceSet> deviceSet(HDEVINFO set) {
    return set == INVALID_HANDLE_VALUE ? nullptr : lookup<DeviceSet>(set);
}

// Maps DevInst back to a record: 1 is devices[0], and 0 marks a structure that was never filled.
// The number has meaning only in the set that gave it, and the pointer is valid only while the
// caller holds that set.
const Device* deviceAt(const DeviceSet& set, PSP_DEVINFO_DATA data) {
    if (data == nullptr || data->cbSize != sizeof(SP_DEVINFO_DATA)) return nullptr;
    if (data->DevInst == 0 || data->DevInst > set.devices.size()) return nullptr;
    return &set.devices[data->DevInst - 1];
}

// Copies a property as a NUL-terminated string, like the registry hands it out.
BOOL copyProperty(const std::optional<std::u16string>& value, PBYTE buffer, DWORD bufferSize,
                  PDWORD requiredSize, DWORD absentError) {
    // requiredSize is left untouched here. The caller picks the error, since the two property
    // calls report absence differently.
    if (!value) return fail(absentError);
    // Counted in bytes with the terminator: a 3-character value needs (3 + 1) * 2 = 8.
    DWORD needed = static_cast<DWORD>((value->size() + 1) * sizeof(WCHAR));
    // Written before the buffer is checked, so a first call with a null buffer fails but still
    // tells the caller how much to allocate.
    if (requiredSize != nullptr) *requiredSize = needed;
    if (buffer == nullptr || bufferSize < needed) return fail(kErrorInsufficientBuffer);
    memcpy(buffer, value->c_str(), needed);
    return TRUE;
}

}  // namespace

namespace winapi_posix {

void setDeviceRoots(const std::string& sys, const std::string& dev) {
    // One lock covers both assignments, but readers fetch each root separately, so a walk running
    // during the change may mix old and new. Sets already made keep their paths.
    std::lock_guard<std::mutex> lock(roots().lock);
    roots().sys = sys;
    roots().dev = dev;
}

// Returns a copy, so the caller can use the text after the lock is released.
std::string sysRoot() {
    std::lock_guard<std::mutex> lock(roots().lock);
    return roots().sys;
}

std::string devRoot() {
    std::lock_guard<std::mutex> lock(roots().lock);
    return roots().dev;
}

}  // namespace winapi_posix

using namespace winapi_posix;

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, PCWSTR, HWND, DWORD flags) {
    // Only sets of device interfaces are offered. The enumerator string and window arguments are
    // ignored.
    if (classGuid == nullptr || (flags & DIGCF_DEVICEINTERFACE) == 0) {
        setLastError(kErrorInvalidParameter);
        return INVALID_HANDLE_VALUE;
    }
    try {
        auto set = std::make_shared<DeviceSet>();
        set->interfaceClass = *classGuid;
        // A class that matches none of the three still yields a valid handle to an empty set, and
        // enumerating it ends at once.
        if (sameGuid(*classGuid, GUID_DEVINTERFACE_USB_DEVICE)) {
            listUsbDevices(set->devices);
        } else if (sameGuid(*classGuid, GUID_DEVINTERFACE_COMPORT)) {
            listSerialPorts(set->devices);
        } else if (sameGuid(*classGuid, GUID_DEVINTERFACE_PARCLASS)) {
            listParallelPorts(set->devices);
        }
        HANDLE handle = registerObject(std::move(set));
        // This call signals failure with INVALID_HANDLE_VALUE, not null; registerObject has
        // already set the last error.
        return handle == nullptr ? INVALID_HANDLE_VALUE : handle;
    } catch (const std::bad_alloc&) {
        setLastError(kErrorNotEnoughMemory);
        return INVALID_HANDLE_VALUE;
    }
}

BOOL SetupDiEnumDeviceInfo(HDEVINFO handle, DWORD index, PSP_DEVINFO_DATA device) {
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    // The caller must set cbSize before the call; it is how the structure's layout is checked.
    if (device == nullptr || device->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(kErrorInvalidUserBuffer);
    // The normal end of a loop that counts index up from 0, and the immediate answer for an empty
    // set.
    if (index >= set->devices.size()) return fail(ERROR_NO_MORE_ITEMS);
    device->ClassGuid = set->interfaceClass;
    // One-based, so index 0 gives 1 and a zeroed structure is never mistaken for the first device.
    device->DevInst = index + 1;
    device->Reserved = 0;
    return TRUE;
}

BOOL SetupDiGetDevicePropertyW(HDEVINFO handle, PSP_DEVINFO_DATA data, const DEVPROPKEY* key,
                               DEVPROPTYPE* type, PBYTE buffer, DWORD bufferSize, PDWORD requiredSize,
                               DWORD flags) {
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    const Device* device = deviceAt(*set, data);
    // Unlike in the registry call below, type is required here.
    if (device == nullptr || key == nullptr || type == nullptr || flags != 0)
        return fail(kErrorInvalidParameter);
    // The bus-reported description is the one property this call knows. Another key gives the same
    // error as a device without that description.
    if (!sameKey(*key, DEVPKEY_Device_BusReportedDeviceDesc)) return fail(kErrorNotFound);
    *type = kDevPropTypeString;
    return copyProperty(device->busReportedDesc, buffer, bufferSize, requiredSize, kErrorNotFound);
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO handle, PSP_DEVINFO_DATA data, DWORD property, PDWORD type,
                                       PBYTE buffer, DWORD bufferSize, PDWORD requiredSize) {
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    const Device* device = deviceAt(*set, data);
    if (device == nullptr) return fail(kErrorInvalidParameter);
    // Points at the field itself, so a null pointer means an unsupported property, while an empty
    // optional means a supported one this device lacks. Both end as kErrorInvalidData.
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
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    // Narrowing the enumeration to one device is not supported, so device must be null.
    if (device != nullptr || interfaceClass == nullptr) return fail(kErrorInvalidParameter);
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return fail(kErrorInvalidUserBuffer);
    // One interface per device, at the device's own index.
    if (!sameGuid(*interfaceClass, set->interfaceClass) || index >= set->devices.size())
        return fail(ERROR_NO_MORE_ITEMS);
    interfaceData->InterfaceClassGuid = *interfaceClass;
    interfaceData->Flags = 1;  // active
    // Carries the one-based index to SetupDiGetDeviceInterfaceDetailW, which rejects 0 as
    // unfilled. Callers must pass it on unchanged.
    interfaceData->Reserved = index + 1;
    return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO handle, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                      PDWORD requiredSize, PSP_DEVINFO_DATA device) {
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    if (set == nullptr) return fail(kErrorInvalidHandle);
    if (interfaceData == nullptr || interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) ||
        interfaceData->Reserved == 0 || interfaceData->Reserved > set->devices.size())
        return fail(kErrorInvalidParameter);
    size_t index = interfaceData->Reserved - 1;
    const std::u16string& path = set->devices[index].path;
    // The offset of DevicePath plus the path with its NUL, in bytes: "/dev/usb/lp0" has 12
    // characters, so (12 + 1) * 2 = 26 are added.
    DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                                      (path.size() + 1) * sizeof(WCHAR));
    if (requiredSize != nullptr) *requiredSize = needed;
    // cbSize is the fixed size of the structure, not of the buffer; the buffer's full size comes
    // in detailSize.
    if (detail != nullptr && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
        return fail(kErrorInvalidUserBuffer);
    // The usual first call passes a null detail, fails here and takes the size from requiredSize.
    if (detail == nullptr || detailSize < needed) return fail(kErrorInsufficientBuffer);
    memcpy(detail->DevicePath, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    if (device != nullptr) {
        if (device->cbSize != sizeof(SP_DEVINFO_DATA)) return fail(kErrorInvalidUserBuffer);
        device->ClassGuid = set->interfaceClass;
        // The same numbering as SetupDiEnumDeviceInfo, so the property calls accept this structure
        // directly.
        device->DevInst = static_cast<DWORD>(index + 1);
    }
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO handle) {
    std::shared_ptr<DeviceSet> set = deviceSet(handle);
    // The lookup comes first so that a handle to something other than a set is not removed. If two
    // threads destroy the same set, unregisterObject gives null to the later one, which fails. The
    // records are freed once the last call still using the set lets go of its share.
    if (set == nullptr || unregisterObject(handle) == nullptr) return fail(kErrorInvalidHandle);
    return TRUE;
}

// Windows succeeds for any class name, with no GUIDs when no class has it.
BOOL SetupDiClassGuidsFromNameA(PCSTR className, LPGUID, DWORD, PDWORD requiredSize) {
    // The name is checked for null but not looked up, and the caller's GUID array is not written
    // to.
    if (className == nullptr || requiredSize == nullptr) return fail(kErrorInvalidParameter);
    *requiredSize = 0;
    return TRUE;
}
