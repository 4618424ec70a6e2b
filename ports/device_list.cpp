// Lists the present devices of one device interface class through SetupAPI.
#include <cstdlib>
#include <memory>

#include "diagnostics.h"
#include "handles.h"
#include "ports.h"

namespace {

// Turns the present devices of one interface class into UTF-8 records. enumerateDevices opens a
// device set and one reusable detail block, and listDevices walks the set by index, reading three
// properties and the path of a device before it appends a record. A property that cannot be read
// becomes "Unknown", while a failed interface or path call ends the walk. Records appended before
// that stay in the list.
constexpr DWORD kDetailSize = 1024;

// 260 bytes (130 UTF-16 units with the terminator) go to the call; the extra
// unit stays 0, so a property stored without a terminator still ends here.
struct PropertyText {
    WCHAR text[131] = {};
    static constexpr DWORD kBytes = 260;
    PBYTE bytes() { return reinterpret_cast<PBYTE>(text); }
};

struct CFreer {
    void operator()(char* memory) const { free(memory); }
};

std::string textOr(bool read, const PropertyText& property) {
    return read ? wideToUtf8(property.text) : std::string("Unknown");
}

void listDevices(HDEVINFO set, const GUID* interfaceClass, PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                 std::list<DeviceRecord>& out) {
    for (DWORD index = 0;; ++index) {
        SP_DEVINFO_DATA device = {};
        device.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(set, index, &device)) {
            printDiagnostic("enum devices failed %d, count is %d", static_cast<int>(GetLastError()),
                            static_cast<int>(index));
            break;
        }

        DEVPROPTYPE propertyType = 0;
        DWORD type = 0;
        DWORD size = 0;
        PropertyText name;
        bool hasName = SetupDiGetDevicePropertyW(set, &device, &DEVPKEY_Device_BusReportedDeviceDesc,
                                                 &propertyType, name.bytes(), PropertyText::kBytes, &size, 0);
        PropertyText service;
        bool hasService = SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_SERVICE, &type,
                                                            service.bytes(), PropertyText::kBytes, &size);
        PropertyText desc;
        // The friendly name wins; the plain description is read into the same buffer when that
        // call fails.
        bool hasDesc = SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type,
                                                         desc.bytes(), PropertyText::kBytes, &size) ||
                       SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_DEVICEDESC, &type, desc.bytes(),
                                                         PropertyText::kBytes, &size);

        // The device's index also picks the interface, so path and properties belong together as
        // long as the set yields one interface per device in the same order.
        SP_DEVICE_INTERFACE_DATA interfaceData = {};
        interfaceData.cbSize = sizeof(SP_DEVICE_INTERFACE_DATA);
        if (!SetupDiEnumDeviceInterfaces(set, NULL, interfaceClass, index, &interfaceData)) break;
        if (!SetupDiGetDeviceInterfaceDetailW(set, &interfaceData, detail, kDetailSize, NULL, NULL)) break;

        out.push_back(DeviceRecord{textOr(hasDesc, desc), wideToUtf8(detail->DevicePath),
                                   textOr(hasService, service), textOr(hasName, name)});
    }
}

}  // namespace

std::string wideToUtf8(const WCHAR* text) {
    // With length -1 the count includes the terminator. On failure n is 0, the block is a single
    // zero byte, and the result is the empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    std::unique_ptr<char, CFreer> buffer(static_cast<char*>(calloc(static_cast<size_t>(n) + 1, 1)));
    if (!buffer) return std::string();
    WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer.get(), n, NULL, NULL);
    return std::string(buffer.get());
}

void enumerateDevices(std::list<DeviceRecord>& out, const GUID* interfaceClass) {
    UniqueDeviceSet set =
        ownDeviceSet(SetupDiGetClassDevsW(interfaceClass, NULL, NULL, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!set) {
        printDiagnostic("invalid handler");
        return;
    }
    UniqueGlobal<SP_DEVICE_INTERFACE_DETAIL_DATA_W> detail(
        static_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(GlobalAlloc(GMEM_ZEROINIT, kDetailSize)));
    if (!detail) return;
    // cbSize is the fixed size of the structure, not the 1024 bytes of the block; the detail call
    // checks it to tell the layout.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    listDevices(set.get(), interfaceClass, detail.get(), out);
}
