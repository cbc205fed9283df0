// Ready-to-boot work through the real entry point: module detection and its caches, the device
// status fields, the hardware-identity variables and the EC and chipset programming, each case
// a machine written on top of the default one.
#include <gtest/gtest.h>

#include <string>

#include "scenario_fixture.h"

using scenario::DefaultWith;
using scenario::WritesOf;

namespace {

// scenario::Boot gives an array with one report per boot and boots once by default, so element 0
// is the whole result. Unqualified, the call would find this function and recurse.
nlohmann::json Boot(const profile::Profile& machine) {
  return scenario::Boot(machine)[0];
}

// Base 16 lets std::stoul take the text with or without a 0x prefix; text that is not hex throws
// and so fails the test.
uint32_t HexValue(const nlohmann::json& text) {
  return static_cast<uint32_t>(std::stoul(text.get<std::string>(), nullptr, 16));
}

uint32_t Nvs(const nlohmann::json& report, const std::string& field) {
  return HexValue(report["nvs"]["fields"][field]);
}

// Returns a reference into the report, so the report must outlive it.
const nlohmann::json& Signal(const nlohmann::json& report, size_t n = 0) {
  return report["ready_to_boot"]["signals"][n];
}

// The position of a byte carries its meaning. In the cases below byte 2 asks for WLAN, byte 5 for
// Bluetooth, and bytes 3, 6 and 7 between them for combo_bluetooth, wimax and aux_usb.
std::string Requests(const std::string& bytes) {
  return "[[variables]]\nname = \"OEMDeviceStatus\"\nguid = \"global\"\ndata = \"" + bytes + "\"\n";
}

std::string WlanCard(const std::string& ids) {
  return "[[pci]]\nbus = 1\ndevice = 0\nfunction = 0\n" + ids + "\n";
}

// The tail goes inside the path array, so it must start with a comma. The text ends within the
// [[usb]] table, which lets a caller append more keys, such as descriptor_fails, to the same
// device.
std::string UsbDevice(uint16_t vendor, uint16_t product, const std::string& tail) {
  return "[[usb]]\nvendor = " + std::to_string(vendor) + "\nproduct = " + std::to_string(product) +
         "\npath = [{ node = \"acpi\", hid = 0x0A0341D0, uid = 0 }, { node = \"pci\", device = "
         "0x12, function = 0 }" +
         tail + "]\n";
}

const std::string kBroadcomCard = WlanCard(
    "vendor_id = 0x14E4\ndevice_id = 0x4365\nsubsystem_vendor_id = 0x7E51\nsubsystem_id = 0x2230");

// The USB device has the IDs 0x1234 and 0x5678, so reading back 0x0A5C and 0x216C shows that the
// answer came from the card's table entry and not from the bus.
TEST(OemDeviceStatus, TheWlanTableAnswersBluetoothWithoutAUsbSearch) {
  const auto report =
      Boot(DefaultWith(Requests("00 00 01 00 00 01 00 00") + kBroadcomCard +
                       UsbDevice(0x1234, 0x5678, ", { node = \"usb\", port = 3, interface = 0 }")));
  EXPECT_EQ(Nvs(report, "wlan_vendor_id"), 0x14E4u);
  EXPECT_EQ(Nvs(report, "wlan_subsystem_id"), 0x2230u);
  EXPECT_EQ(Nvs(report, "bluetooth_vendor_id"), 0x0A5Cu);
  EXPECT_EQ(Nvs(report, "bluetooth_product_id"), 0x216Cu);
  EXPECT_EQ(Signal(report)["detections"]["bluetooth"], "table");
  EXPECT_EQ(Signal(report)["detections"]["usb_searches"], 0);
  EXPECT_TRUE(WritesOf(report, "BTModuleID").empty());
  EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["wlan"], 1);
  EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["bluetooth"], 1);
}

// The place is port 3, interface 0 below PCI device 0x12, function 0. Only the start of a path has
// to match, so a device behind a hub at that port counts too.
TEST(OemDeviceStatus, TheBluetoothModuleIsFoundAtItsUsbPlaceOnly) {
  struct Case {
    const char* name;
    std::string devices;
    bool found;
    const char* id;  // "BTModuleID" data
  };
  const std::string port3 = ", { node = \"usb\", port = 3, interface = 0 }";
  // An id is the vendor and then the product, each low byte first: 0x0A12 and 0x0001 give
  // 120A0100. A search that finds nothing still writes the variable, as zeros.
  const Case cases[] = {
      {"port 3", UsbDevice(0x0A12, 0x0001, port3), true, "120A0100"},
      {"port 4", UsbDevice(0x0A12, 0x0001, ", { node = \"usb\", port = 4, interface = 0 }"), false,
       "00000000"},
      {"behind a hub at port 3",
       UsbDevice(0x0A12, 0x0002, port3 + ", { node = \"usb\", port = 1, interface = 0 }"), true,
       "120A0200"},
      {"first in handle order wins",
       UsbDevice(0x1111, 0x0001, port3) + UsbDevice(0x2222, 0x0002, port3), true, "11110100"},
      {"a failing descriptor is passed over",
       UsbDevice(0x1111, 0x0001, port3) + "descriptor_fails = true\n" +
           UsbDevice(0x2222, 0x0002, port3),
       true, "22220200"},
      {"no USB devices", "usb = []\n", false, "00000000"},
  };
  // The device text goes first because "usb = []" is a top-level key: after a table header such as
  // [[variables]] it would belong to that table.
  for (const Case& c : cases) {
    // The card is known to the table, but only Bluetooth is asked for: the USB search runs.
    const auto report =
        Boot(DefaultWith(c.devices + Requests("00 00 00 00 00 01 00 00") + kBroadcomCard));
    const auto writes = WritesOf(report, "BTModuleID");
    ASSERT_EQ(writes.size(), 1u) << c.name;
    EXPECT_EQ(writes[0]["data"], c.id) << c.name;
    EXPECT_EQ(writes[0]["attributes"], "0x07") << c.name;
    EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["bluetooth"], c.found ? 1 : 0) << c.name;
    EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["wlan"], 0) << c.name << ": not asked";
    EXPECT_EQ(Signal(report)["detections"]["usb_searches"], 1) << c.name;
    if (c.found) {
      // Puts the vendor's two bytes back in number order: 120A0100 gives 0x0A12.
      EXPECT_EQ(Nvs(report, "bluetooth_vendor_id"),
                HexValue(nlohmann::json(std::string("0x") + c.id[2] + c.id[3] + c.id[0] + c.id[1])))
          << c.name;
    }
  }
}

// The device at port 3 would answer a Bluetooth request, yet none of these three kinds picks it
// up: each costs one search and ends as zero. Byte 5 is zero, so BTModuleID stays unwritten.
TEST(OemDeviceStatus, KindsWithNoPlaceAreSearchedAndReadAsZero) {
  const auto report =
      Boot(DefaultWith(Requests("00 00 00 01 00 00 01 01") +
                       UsbDevice(0x0A12, 0x0001, ", { node = \"usb\", port = 3, interface = 0 }")));
  EXPECT_EQ(Signal(report)["detections"]["usb_searches"], 3);
  ASSERT_EQ(WritesOf(report, "ComboBTModuleID").size(), 1u);
  EXPECT_EQ(WritesOf(report, "ComboBTModuleID")[0]["data"], "00000000");
  ASSERT_EQ(WritesOf(report, "WiMAXModuleID").size(), 1u);
  EXPECT_EQ(WritesOf(report, "WiMAXModuleID")[0]["data"], "00000000");
  EXPECT_TRUE(WritesOf(report, "BTModuleID").empty());
  for (const char* kind : {"combo_bluetooth", "wimax", "aux_usb"}) {
    EXPECT_EQ(report["ready_to_boot"]["cmos_presence"][kind], 0) << kind;
  }
}

TEST(OemDeviceStatus, ASecondReadyToBootAnswersFromTheCaches) {
  const auto report =
      Boot(DefaultWith(Requests("00 00 01 01 00 01 01 01") +
                       UsbDevice(0x0A12, 0x0001, ", { node = \"usb\", port = 3, interface = 0 }") +
                       "[boot]\nready_to_boot_signals = 2\n"));
  ASSERT_EQ(report["ready_to_boot"]["signals"].size(), 2u);
  const auto& first = Signal(report, 0)["detections"];
  const auto& second = Signal(report, 1)["detections"];
  // The first signal must really read PCI, or the zeros expected of the second would prove nothing
  // about the cache.
  EXPECT_GT(first["wlan_pci_reads"], 0);
  EXPECT_EQ(second["wlan_pci_reads"], 0);
  EXPECT_EQ(second["usb_searches"], 0);
  EXPECT_EQ(second["descriptor_reads"], 0);
  for (const char* kind : {"wlan", "bluetooth", "combo_bluetooth", "wimax", "aux_usb"}) {
    EXPECT_EQ(second[kind], "cache") << kind;
  }
  // The report covers both signals, so a single write means that the second one added none.
  EXPECT_EQ(WritesOf(report, "ComboBTModuleID").size(), 1u) << "not written again";
  EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["wlan"], 1) << "bits set again";
}

TEST(OemDeviceStatus, AbsentOrOddlySizedRequestsAskForLittleOrNothing) {
  struct Case {
    const char* name;
    std::string variable;
    int usb_searches;
    bool wlan;
  };
  // The 191 spaces are only a mark that the loop below swaps for 64 bytes of 01. With 3 bytes,
  // index 2 exists and index 5 does not, so WLAN is detected and no USB search runs.
  const Case cases[] = {
      {"missing", "", 0, false},
      {"3 bytes: only the WLAN byte is there", "00 00 01", 0, true},
      {"64 bytes cannot be read into 8", std::string(64 * 3 - 1, ' '), 0, false},
  };
  for (const Case& c : cases) {
    std::string toml;
    if (!c.variable.empty()) {
      std::string data = c.variable;
      if (data[0] == ' ') {
        data.clear();
        for (int i = 0; i < 64; ++i) data += "01 ";
      }
      toml = Requests(data);
    }
    profile::Profile machine = DefaultWith(toml);
    // Adding no text would still leave a request that the default machine brings itself, so the
    // variable is removed after parsing.
    if (c.variable.empty()) {
      std::erase_if(machine.variables,
                    [](const profile::Variable& v) { return v.name == u"OEMDeviceStatus"; });
    }
    const auto report = Boot(machine);
    EXPECT_EQ(Signal(report)["detections"]["usb_searches"], c.usb_searches) << c.name;
    EXPECT_EQ(report["ready_to_boot"]["cmos_presence"]["wlan"], c.wlan ? 1 : 0) << c.name;
  }
}

TEST(OemDeviceStatus, MemoryFlagAndProductBcdBytes) {
  struct Case {
    const char* name;
    std::string toml;
    uint32_t above_4g;
    const char* bcd;
  };
  // The arguments are the size fields of two type 17 structures, in MB and low byte first: 0008 is
  // 0x0800, or 2048 MB.
  auto memory = [](const char* first, const char* second) {
    return std::string(
               "[[smbios.structures]]\ntype = 17\nhandle = 0x0011\ndata = \"1000 FEFF "
               "4000 4000 ") +
           first +
           " 0D 00 01 02 1A 8000 800C 03 04 05 06\"\nstrings = [\"DIMM 0\", \"A\", \"M\", \"0\", "
           "\"N\", \"P\"]\n[[smbios.structures]]\ntype = 17\nhandle = 0x0012\ndata = \"1000 FEFF "
           "4000 4000 " +
           second +
           " 0D 00 01 02 1A 8000 800C 03 04 05 06\"\nstrings = [\"DIMM 1\", \"B\", \"M\", \"0\", "
           "\"N\", \"P\"]\n";
  };
  // 2048 + 2048 MB is 4096, which is not above the limit; 2049 + 2048 is. 0xF000 + 0x2000 is
  // 0x11000, which 16 bits cut to 0x1000, or 4096, so the flag stays 0. The one non-BCD byte,
  // 0x1A, zeroes every byte after the first, even the valid 0x18 before it.
  const Case cases[] = {
      {"4096 MB", memory("0008", "0008"), 0, nullptr},
      {"4097 MB", memory("0108", "0008"), 1, nullptr},
      {"a sum that wraps 16 bits", memory("00F0", "0020"), 0, nullptr},
      {"valid BCD", "[product_data.first.bytes]\n0x000 = [0x20, 0x18, 0x04, 0x18]\n", 1,
       "20180418"},
      {"0x1A is not BCD", "[product_data.first.bytes]\n0x000 = [0x20, 0x18, 0x1A, 0x18]\n", 1,
       "20000000"},
  };
  for (const Case& c : cases) {
    const auto report = Boot(DefaultWith(c.toml));
    EXPECT_EQ(Nvs(report, "memory_above_4g"), c.above_4g) << c.name;
    if (c.bcd) {
      std::string bcd;
      for (const char* byte :
           {"product_bcd_0", "product_bcd_1", "product_bcd_2", "product_bcd_3"}) {
        bcd += report["nvs"]["fields"][byte].get<std::string>().substr(2);
      }
      EXPECT_EQ(bcd, c.bcd) << c.name;
    }
  }
}

// The low nibbles start out non-zero so that stale bits would show: 0xAF becomes 0xA3 and 0x5E
// becomes 0x50.
TEST(OemDeviceStatus, PresenceBitsKeepTheUpperNibbles) {
  const auto report = Boot(DefaultWith("[cmos]\n0xC0 = 0xAF\n0xD8 = 0x5E\n"));
  EXPECT_EQ(scenario::CmosAfter(report, "0xC0"), "0xA3");
  EXPECT_EQ(scenario::CmosAfter(report, "0xD8"), "0x50");
}

}  // namespace
