// Device listing over fake sysfs trees.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "port_test_support.h"
#include "ports.h"
#include "support/hex.h"

namespace {

using port_testing::makeLink;
using port_testing::StdoutCapture;
using port_testing::TempDir;
using port_testing::writeFile;
using testing_support::hex;

using Fields = std::vector<std::string>;

// desc, path, service, name
Fields fields(const DeviceRecord& device) { return {device.desc, device.path, device.service, device.name}; }

// The records found by one enumeration together with what it wrote to stdout, since the end
// message is part of the checked behaviour.
struct Listing {
    std::list<DeviceRecord> devices;
    std::string printed;
};

class DeviceListTest : public testing::Test {
protected:
    void SetUp() override { useDevRoot("/dev-test"); }
    // The roots outlive a single test, so they are put back here for whatever runs next in the
    // same process.
    void TearDown() override { winapi_posix::setDeviceRoots("/sys", "/dev"); }

    void useDevRoot(const std::string& dev) { winapi_posix::setDeviceRoots(sys_, dev); }

    Listing list(const GUID& interfaceClass) {
        Listing result;
        // Capturing begins after the list is set up and ends with take(), so printed holds just
        // the output of the enumeration.
        StdoutCapture capture;
        enumerateDevices(result.devices, &interfaceClass);
        result.printed = capture.take();
        return result;
    }

    // A USB device directory under bus/usb/devices, with its interfaces
    // ("1.0" -> driver) inside it as sysfs lays them out.
    std::string addUsbDevice(const std::string& name, const std::string& manufacturer,
                             const std::string& product, int bus, int number,
                             const std::vector<std::pair<std::string, std::string>>& interfaces) {
        std::string dir = sys_ + "/bus/usb/devices/" + name;
        writeFile(dir + "/idVendor", "0416\n");
        writeFile(dir + "/busnum", std::to_string(bus) + "\n");
        writeFile(dir + "/devnum", std::to_string(number) + "\n");
        // An empty string leaves the file out altogether, which is how the tests express a missing
        // property.
        if (!manufacturer.empty()) writeFile(dir + "/manufacturer", manufacturer + "\n");
        if (!product.empty()) writeFile(dir + "/product", product + "\n");
        for (const auto& [interface, driver] : interfaces) {
            std::string at = dir + "/" + name + ":" + interface;
            writeFile(at + "/bInterfaceClass", "07\n");
            // The driver is given by a link whose last path part is its name, and an empty name
            // leaves the interface unbound.
            if (!driver.empty()) makeLink("../../../../bus/usb/drivers/" + driver, at + "/driver");
        }
        return dir;
    }

    // deviceDir is the text of a symbolic link and so is relative to the tty's own directory:
    // "../../../" leads back to the fake sys root. An empty deviceDir makes a tty with no device
    // behind it, and an empty type leaves the type file out.
    void addTty(const std::string& name, const std::string& deviceDir, const std::string& type = "") {
        std::string dir = sys_ + "/class/tty/" + name;
        writeFile(dir + "/dev", "4:64\n");
        if (!type.empty()) writeFile(dir + "/type", type + "\n");
        if (!deviceDir.empty()) makeLink(deviceDir, dir + "/device");
    }

    TempDir root_;
    // Built from root_, so root_ must stay declared before it: members are initialized in the
    // order of declaration.
    std::string sys_ = root_.path() + "/sys";
};

TEST_F(DeviceListTest, NoDevicePrintsTheEndMessageWithZero) {
    for (const GUID* interfaceClass :
         {&GUID_DEVINTERFACE_USB_DEVICE, &GUID_DEVINTERFACE_PARCLASS, &GUID_DEVINTERFACE_COMPORT}) {
        Listing result = list(*interfaceClass);
        EXPECT_TRUE(result.devices.empty());
        // The end message appears after a normal end of the list too, and its number counts the
        // records found.
        EXPECT_EQ(result.printed, "enum devices failed 259, count is 0");
    }
}

TEST_F(DeviceListTest, UsbDevicesInBusOrderSkippingHubsAndInterfaces) {
    // 1-10 is created first and also sorts before 1-2 as plain text, yet 1-2 is expected first:
    // the numbers in the names decide the order.
    std::string printer = addUsbDevice("1-10", "Acme", "Receipt Printer", 1, 12, {{"1.0", "usblp"}});
    writeFile(printer + "/1-10:1.0/usbmisc/lp3/dev", "180:3\n");
    addUsbDevice("1-2", "", "Scanner", 1, 4, {{"1.0", "usbhid"}, {"1.1", "usblp"}});
    addUsbDevice("usb1", "Linux Foundation", "xHCI Host Controller", 1, 1, {{"1.0", "hub"}});
    // sysfs also shows interfaces as entries beside the devices, with a colon in the name. This
    // one must not be listed as a device.
    writeFile(sys_ + "/bus/usb/devices/1-2:1.0/bInterfaceClass", "03\n");

    // The list already holds a record, to show that results are appended. That is why 3 records go
    // with a printed count of 2.
    std::list<DeviceRecord> devices = {{"kept", "kept", "kept", "kept"}};
    StdoutCapture capture;
    enumerateDevices(devices, &GUID_DEVINTERFACE_USB_DEVICE);
    EXPECT_EQ(capture.take(), "enum devices failed 259, count is 2");

    ASSERT_EQ(devices.size(), 3u);
    auto it = devices.begin();
    EXPECT_EQ(it->desc, "kept");
    // No printer node under the bound usblp interface: the bus node.
    EXPECT_EQ(fields(*++it), (Fields{"Scanner", "/dev-test/bus/usb/001/004", "usbhid", "Scanner"}));
    // The usbmisc/lp3 directory under the usblp interface turns into the node usb/lp3 below the
    // device root.
    EXPECT_EQ(fields(*++it),
              (Fields{"Acme Receipt Printer", "/dev-test/usb/lp3", "usblp", "Receipt Printer"}));
}

// One USB serial adapter is listed through both classes. As a port its description ends with the
// port name in brackets, as a USB device it does not. The manufacturer goes into the description
// but not into the name, which is the product alone.
TEST_F(DeviceListTest, PortsTakeTheFriendlyNameUsbDevicesTheDescription) {
    std::string usb = addUsbDevice("3-1", "FTDI", "FT232R USB UART", 3, 2, {{"1.0", "ftdi_sio"}});
    std::string port = usb + "/3-1:1.0/ttyUSB0";
    // The port directory has a driver link of its own, next to the one on the interface above it;
    // both name ftdi_sio.
    makeLink("../../../../../bus/usb-serial/drivers/ftdi_sio", port + "/driver");
    addTty("ttyUSB0", "../../../bus/usb/devices/3-1/3-1:1.0/ttyUSB0");

    Listing serial = list(GUID_DEVINTERFACE_COMPORT);
    ASSERT_EQ(serial.devices.size(), 1u);
    EXPECT_EQ(fields(serial.devices.front()),
              (Fields{"FTDI FT232R USB UART (ttyUSB0)", "/dev-test/ttyUSB0", "ftdi_sio", "FT232R USB UART"}));

    Listing usbList = list(GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(usbList.devices.size(), 1u);
    EXPECT_EQ(usbList.devices.front().desc, "FTDI FT232R USB UART");
}

TEST_F(DeviceListTest, SerialPortsAreTheTtysWithADeviceBehindThem) {
    // A UART as newer kernels show it: serial-core devices between the tty
    // and the UART's own driver.
    std::string uart = sys_ + "/devices/pnp0/00:04";
    makeLink("../../../bus/pnp/drivers/serial", uart + "/driver");
    makeLink("../../../../bus/serial-base", uart + "/00:04:0/subsystem");
    makeLink("../../../../bus/serial-base", uart + "/00:04:0/00:04:0.0/subsystem");
    // This link is the nearest driver to the tty, but it belongs to serial-base. The expected
    // service is "serial", so the search has to pass the serial-base devices and go on up to the
    // UART.
    makeLink("../../../../../bus/serial-base/drivers/port", uart + "/00:04:0/00:04:0.0/driver");
    std::string acm = addUsbDevice("1-4", "", "", 1, 7, {{"1.0", "cdc_acm"}});

    // ttyS10 is added before ttyS2, and the expected order is by number, not by creation or plain
    // text.
    addTty("ttyS10", "../../../devices/pnp0/00:04/00:04:0/00:04:0.0", "4");
    addTty("ttyS2", "../../../devices/pnp0/00:04/00:04:0/00:04:0.0", "4");
    addTty("ttyS1", "../../../devices/pnp0/00:04/00:04:0/00:04:0.0", "0");  // no UART there
    // No type file here, and the port is still expected: a missing type does not rule a tty out,
    // while the type 0 of ttyS1 does.
    addTty("ttyACM0", "../../../bus/usb/devices/1-4/1-4:1.0");
    addTty("tty0", "");
    addTty("ttyS3", "", "4");  // no device behind it
    // Has a device and a type like the listed ports, and is still not expected, so the name
    // matters too.
    addTty("ttySAC0", "../../../devices/pnp0/00:04", "4");

    Listing result = list(GUID_DEVINTERFACE_COMPORT);
    EXPECT_EQ(result.printed, "enum devices failed 259, count is 3");
    std::vector<std::string> paths, services;
    for (const DeviceRecord& device : result.devices) {
        paths.push_back(device.path);
        services.push_back(device.service);
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev-test/ttyACM0", "/dev-test/ttyS2", "/dev-test/ttyS10"}));
    EXPECT_EQ(services, (std::vector<std::string>{"cdc_acm", "serial", "serial"}));
    EXPECT_EQ(result.devices.back().desc, "Unknown");
    EXPECT_EQ(result.devices.back().name, "Unknown");
}

TEST_F(DeviceListTest, ParallelPortsFromThePrinterClass) {
    // Writing an empty file creates the directory that the link below points to.
    writeFile(sys_ + "/devices/platform/parport_pc.956/parport0/uevent", "");
    makeLink("../../../devices/platform/parport_pc.956/parport0", sys_ + "/class/printer/lp0/device");
    // lp1 has no device link and lp0 has no dev file, yet both are expected: an entry in the
    // printer class is enough.
    writeFile(sys_ + "/class/printer/lp1/dev", "6:1\n");

    Listing result = list(GUID_DEVINTERFACE_PARCLASS);
    EXPECT_EQ(result.printed, "enum devices failed 259, count is 2");
    ASSERT_EQ(result.devices.size(), 2u);
    EXPECT_EQ(fields(result.devices.front()), (Fields{"Unknown", "/dev-test/lp0", "Unknown", "Unknown"}));
    EXPECT_EQ(result.devices.back().path, "/dev-test/lp1");
}

// With no interfaces there is no driver to name either. The path does not depend on the missing
// properties: bus 2 and number 3, padded to three digits, give 002/003.
TEST_F(DeviceListTest, MissingPropertiesReadUnknown) {
    addUsbDevice("2-1", "", "", 2, 3, {});
    Listing result = list(GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(result.devices.size(), 1u);
    EXPECT_EQ(fields(result.devices.front()),
              (Fields{"Unknown", "/dev-test/bus/usb/002/003", "Unknown", "Unknown"}));
}

// A property buffer holds 130 UTF-16 units with the terminator.
TEST_F(DeviceListTest, PropertiesLongerThanTheirBufferReadUnknown) {
    const std::string emoji = "\xF0\x9F\x96\xA8";  // U+1F5A8, two UTF-16 units
    std::string s64, s65;
    // 64 of these make 256 bytes of UTF-8 but 128 UTF-16 units, which fit with the terminator. One
    // more makes 130 units, and the terminator would be the 131st. The pair shows that the limit
    // counts units, not bytes or characters.
    for (int i = 0; i < 64; ++i) s64 += emoji;
    s65 = s64 + emoji;
    struct Case {
        std::string product;
        bool fits;
    } cases[] = {
        {std::string(129, 'p'), true},
        {std::string(130, 'p'), false},
        {s64, true},   // 128 units
        {s65, false},  // 130 units
    };
    int number = 1;
    for (const Case& c : cases) {
        // The numbers rise with the cases, so the devices are listed in the order of the table and
        // the loop below can walk both side by side.
        addUsbDevice("4-" + std::to_string(number), "", c.product, 4, number, {});
        ++number;
    }

    Listing result = list(GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(result.devices.size(), 4u);
    auto it = result.devices.begin();
    for (const Case& c : cases) {
        // A text that is too long is replaced as a whole, not cut to the buffer.
        std::string expected = c.fits ? c.product : "Unknown";
        EXPECT_EQ(it->name, expected) << c.product.size();
        EXPECT_EQ(it->desc, expected) << c.product.size();
        ++it;
    }
}

TEST_F(DeviceListTest, NonAsciiNamesArriveAsUtf8) {
    // 热敏打印机 and U+1F5A8, as sysfs gives them.
    addUsbDevice("1-1", "\xE6\x99\xAE\xE5\x85\x89",
                 "\xE7\x83\xAD\xE6\x95\x8F\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA", 1, 2, {});
    addUsbDevice("1-3", "", "\xF0\x9F\x96\xA8", 1, 3, {});
    Listing result = list(GUID_DEVINTERFACE_USB_DEVICE);
    ASSERT_EQ(result.devices.size(), 2u);
    // The name is the product alone; the description puts the manufacturer and a space, 20, in
    // front.
    EXPECT_EQ(hex(result.devices.front().name), "E7 83 AD E6 95 8F E6 89 93 E5 8D B0 E6 9C BA");
    EXPECT_EQ(hex(result.devices.front().desc),
              "E6 99 AE E5 85 89 20 E7 83 AD E6 95 8F E6 89 93 E5 8D B0 E6 9C BA");
    // One character in 4 bytes, which needs a surrogate pair in UTF-16, so both halves must come
    // back joined.
    EXPECT_EQ(hex(result.devices.back().name), "F0 9F 96 A8");
}

// The 1024-byte detail block holds a device path of up to 509 UTF-16 units.
TEST_F(DeviceListTest, ATooLongDevicePathEndsTheListSilently) {
    // Chosen so that the path of ttyUSB1 is exactly 509 units: 1 for the slash, 500 for the
    // letters and 8 for "/ttyUSB1". The other two names are one character longer and give 510.
    std::string dev = "/" + std::string(509 - 1 - std::string("/ttyUSB1").size(), 'd');
    useDevRoot(dev);
    writeFile(sys_ + "/devices/a/uevent", "");
    addTty("ttyUSB1", "../../../devices/a");
    addTty("ttyUSB10", "../../../devices/a");
    addTty("ttyUSB11", "../../../devices/a");

    Listing result = list(GUID_DEVINTERFACE_COMPORT);
    // The first path that does not fit ends the enumeration without the end message, unlike a
    // normal end. The record found before it stays in the list.
    EXPECT_EQ(result.printed, "");
    ASSERT_EQ(result.devices.size(), 1u);
    EXPECT_EQ(result.devices.front().path.size(), 509u);
}

TEST(WideToUtf8, ConvertsUtf16Texts) {
    const WCHAR empty[] = {0};
    const WCHAR ascii[] = {'L', 'P', 'T', '1', 0};
    const WCHAR chinese[] = {0x6253, 0x5370, 0x673A, 0};  // 打印机
    // The pair stands for 0x10000 + 0x3D * 0x400 + 0x1A8 = 0x1F5A8.
    const WCHAR astral[] = {'a', 0xD83D, 0xDDA8, 0};      // a U+1F5A8
    // A high surrogate with no low one after it becomes U+FFFD, EF BF BD in UTF-8. The x that
    // follows must not be swallowed with it.
    const WCHAR lone[] = {0xD83D, 'x', 0};
    EXPECT_EQ(wideToUtf8(empty), "");
    EXPECT_EQ(wideToUtf8(ascii), "LPT1");
    EXPECT_EQ(hex(wideToUtf8(chinese)), "E6 89 93 E5 8D B0 E6 9C BA");
    EXPECT_EQ(hex(wideToUtf8(astral)), "61 F0 9F 96 A8");
    EXPECT_EQ(hex(wideToUtf8(lone)), "EF BF BD 78");  // replaced, as Windows does
}

// The call has to succeed for both names while it reports 0 classes, so callers may test the
// result but find no class in the array.
TEST(ClassNameGate, SucceedsForThePortKinds) {
    GUID classes[16];
    for (const char* name : {"LPT", "COM"}) {
        // Starts at 99 so that the 0 checked below must come from the call.
        DWORD required = 99;
        EXPECT_TRUE(SetupDiClassGuidsFromNameA(name, classes, 16, &required)) << name;
        EXPECT_EQ(required, 0u) << name;
    }
}

}  // namespace
