// Device path text: every node kind, the generic form, the walk's end rules, and paths that
// cannot be walked or do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "firmware/device_path_builder.h"
#include "lib/device_path_text.h"
#include "platform/firmware.h"
#include "support/sim_platform.h"

using Node = profile::DevicePathNode;

namespace {

// Renders device paths as text and compares the text, or the status when there is none. Small
// helpers describe nodes, either by their numbers or as raw bytes; Render packs them into one
// buffer, passes it with its size to the bounded conversion, and copies and frees the returned
// text. Other tests read the simulated firmware's list of outstanding pool blocks to check the
// size of the result and that refused paths leave nothing allocated.
Node Acpi(uint32_t hid, uint32_t uid) {
  return {Node::Kind::kAcpi, {hid, uid, 0}, {}};
}
Node Pci(uint32_t device, uint32_t function) {
  return {Node::Kind::kPci, {device, function, 0}, {}};
}
Node Usb(uint32_t port, uint32_t interface) {
  return {Node::Kind::kUsb, {port, interface, 0}, {}};
}
// The bytes are the whole node, header included, so a test can give a length that disagrees with
// the data.
Node Raw(std::vector<uint8_t> bytes) {
  return {Node::Kind::kRaw, {0, 0, 0}, std::move(bytes)};
}

// A raw node of the given type and subtype with `data` after its header.
Node RawNode(uint8_t type, uint8_t subtype, std::vector<uint8_t> data) {
  // The length counts the 4-byte header too: 15 data bytes make a node of 19. Its high byte is
  // fixed at 0, so data must not exceed 251 bytes.
  std::vector<uint8_t> bytes = {type, subtype, static_cast<uint8_t>(data.size() + 4), 0};
  bytes.insert(bytes.end(), data.begin(), data.end());
  return Raw(bytes);
}

// The first three GUID fields are stored low byte first, so 78 56 34 12 prints as 12345678; the
// last eight bytes print in stored order.
const std::vector<uint8_t> kGuidBytes = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                         0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
const char* const kGuidText = "12345678-9abc-def0-0123-456789abcdef";

class DevicePathTextTest : public testing::Test {
 protected:
  DevicePathTextTest() : platform_(profile::Profile{}) {}

  // The text of the path, or the status when there is none.
  std::string Render(const profile::DevicePath& path, EFI_STATUS* status = nullptr) {
    bytes_ = sim::BuildDevicePath(path);
    CHAR8* text = nullptr;
    EFI_STATUS result = DevicePathToAsciiTextBounded(
        reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes_.data()), bytes_.size(), &text);
    if (status != nullptr) *status = result;
    if (EFI_ERROR(result)) {
      // On failure the caller gets no buffer, so there is nothing to free on this path.
      EXPECT_EQ(text, nullptr);
      // The status's low byte in angle brackets, such as <3> for EFI_UNSUPPORTED, matches no
      // expected text, so an unexpected refusal shows up as a mismatch.
      return "<" + std::to_string(result & 0xFF) + ">";
    }
    // The copy must come before FreePool, as the text lives in the pool block.
    std::string out(text);
    gBS->FreePool(text);
    return out;
  }

  // The test framework builds a new fixture for each test, so pool blocks from one test do not
  // show up in another's counts.
  testing_support::SimPlatform platform_;
  std::vector<uint8_t> bytes_;
};

struct TextCase {
  const char* name;
  std::vector<Node> nodes;
  std::string text;
};

TEST_F(DevicePathTextTest, RendersEveryNodeKind) {
  std::vector<uint8_t> guid = kGuidBytes;
  std::vector<uint8_t> hd = {2, 0, 0, 0};  // partition 2, then start, size and signature
  // With the header and the partition number this makes 42 bytes, the full size of a hard drive
  // node. The filler also covers the signature, which the text shows as "?" whatever it holds.
  hd.insert(hd.end(), 34, 0xAB);
  const std::string g = kGuidText;
  // Recognised nodes end with a backslash but the generic form does not, so a node after a generic
  // one follows it directly. Multi-byte numbers are stored low byte first: the ATAPI slave's last
  // two bytes, FF FF, print as 65535.
  const TextCase cases[] = {
      {"end node only", {}, ""},
      {"Bluetooth location",
       {Acpi(0x0A0341D0, 0), Pci(0x12, 0), Usb(3, 0)},
       "Acpi(a0341d0, 0)\\PCI(12|0)\\USB(3,0)\\"},
      {"PCI device before function", {Pci(0x1F, 7)}, "PCI(1F|7)\\"},
      {"PC card", {RawNode(1, 2, {5})}, "Pccard(Socket 5)\\"},
      {"hardware vendor", {RawNode(1, 4, guid)}, "VenHw(" + g + ")\\"},
      {"ACPI upper-case HID", {Acpi(0xFFFFFFFF, 0x1A)}, "Acpi(ffffffff, 1a)\\"},
      {"ATAPI master", {RawNode(3, 1, {0, 1, 2, 0})}, "ATA(Master, 2)\\"},
      {"ATAPI slave", {RawNode(3, 1, {1, 0, 0xFF, 0xFF})}, "ATA(Slave, 65535)\\"},
      {"ATAPI byte 4 of 2", {RawNode(3, 1, {2, 0, 0, 0})}, "DevicePath(Type 3, SubType 1)"},
      {"SCSI", {RawNode(3, 2, {7, 0, 3, 0})}, "SCSI(7, 3)\\"},
      {"USB hex", {Usb(0x1A, 0xB)}, "USB(1a,b)\\"},
      {"messaging vendor", {RawNode(3, 10, guid)}, "VenMsg(" + g + ")\\"},
      {"messaging subtype 11 then PCI",
       {RawNode(3, 11, {0, 0}), Pci(2, 1)},
       "DevicePath(Type 3, SubType 11)PCI(2|1)\\"},
      {"hard drive ignores its signature", {RawNode(4, 1, hd)}, "HD(Part2, Sig ?)\\"},
      {"CD-ROM", {RawNode(4, 2, {9, 0, 0, 0, 0, 0, 0, 0})}, "CDROM(Entry9)\\"},
      {"media vendor", {RawNode(4, 3, guid)}, "VenMedia(" + g + ")\\"},
      {"media GUID", {RawNode(4, 4, guid)}, g + "\\"},
      {"unknown hardware subtype", {RawNode(1, 3, {})}, "DevicePath(Type 1, SubType 3)"},
      {"unknown ACPI subtype",
       {RawNode(2, 2, {1, 2, 3, 4, 5, 6, 7, 8})},
       "DevicePath(Type 2, SubType 2)"},
      {"unknown media subtype", {RawNode(4, 6, {})}, "DevicePath(Type 4, SubType 6)"},
      {"unknown type", {RawNode(5, 1, {0})}, "DevicePath(Type 5, SubType 1)"},
      {"end of instance joins the instances",
       {Pci(1, 0), RawNode(0x7F, 1, {}), Pci(2, 0)},
       "PCI(1|0)\\PCI(2|0)\\"},
      {"0xFF end node ends with a bar",
       {Pci(1, 0), RawNode(0xFF, 0xFF, {}), Pci(2, 0)},
       "PCI(1|0)\\|"},
      {"0xFF of another subtype goes on", {RawNode(0xFF, 1, {}), Pci(2, 0)}, "|PCI(2|0)\\"},
      // Nodes shorter than the fields their text shows are rendered generically.
      {"vendor node of 19 bytes",
       {RawNode(1, 4, std::vector<uint8_t>(15, 1))},
       "DevicePath(Type 1, SubType 4)"},
      {"media GUID node of 4 bytes", {RawNode(4, 4, {})}, "DevicePath(Type 4, SubType 4)"},
      {"ACPI node of 8 bytes", {RawNode(2, 1, {1, 2, 3, 4})}, "DevicePath(Type 2, SubType 1)"},
      {"PCI node of 5 bytes", {RawNode(1, 1, {0})}, "DevicePath(Type 1, SubType 1)"},
      {"USB node of 4 bytes", {RawNode(3, 5, {})}, "DevicePath(Type 3, SubType 5)"},
  };
  for (const TextCase& c : cases) {
    // The true asks for an end node after the listed ones; the 0xFF end node case must stop before
    // reaching it, leaving out PCI(2|0).
    EXPECT_EQ(Render({c.nodes, true}), c.text) << c.name;
  }
}

TEST_F(DevicePathTextTest, TheResultBufferHoldsTheTextAndItsTerminator) {
  bytes_ = sim::BuildDevicePath({{Pci(0x1F, 7)}, true});
  // Taken before the call, so the check below counts only what the conversion leaves outstanding.
  size_t before = platform_.firmware().OutstandingPool().size();
  CHAR8* text = nullptr;
  // This variant takes no byte count, so the path needs its end node to stop the walk.
  ASSERT_EQ(DevicePathToAsciiText(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL*>(bytes_.data()),
                                  &text),
            EFI_SUCCESS);
  std::vector<sim::PoolBlock> blocks = platform_.firmware().OutstandingPool();
  ASSERT_EQ(blocks.size(), before + 1);
  // Ten characters and the terminator make 11 bytes: the block handed back is sized to the text,
  // not to the longest text allowed. The new block is taken to be the last in the list.
  EXPECT_EQ(blocks.back().size, std::strlen("PCI(1F|7)\\") + 1);
  EXPECT_STREQ(text, "PCI(1F|7)\\");
  gBS->FreePool(text);
}

TEST_F(DevicePathTextTest, RefusesPathsThatCannotBeWalked) {
  struct Case {
    const char* name;
    profile::DevicePath path;
  };
  // A length below 4 cannot cover the node's own header, and 0 would never move the walk forward.
  // The last two paths have no end node, so only the byte count passed in can stop them; the final
  // node claims 64 bytes where 6 exist.
  const Case cases[] = {
      {"node length 0", {{Pci(1, 0), Raw({1, 1, 0, 0})}, true}},
      {"node length 3", {{Raw({3, 5, 3, 0, 0, 0})}, true}},
      {"no end node", {{Acpi(0x0A0341D0, 0), Pci(0x12, 0), Usb(3, 0)}, false}},
      {"node running past the path", {{Raw({1, 1, 0x40, 0, 0, 0x12})}, false}},
  };
  for (const Case& c : cases) {
    EFI_STATUS status = EFI_SUCCESS;
    Render(c.path, &status);
    EXPECT_EQ(status, EFI_UNSUPPORTED) << c.name;
  }
  // Summed once after the loop, since a block left by any of the cases would still be outstanding
  // here.
  size_t bytes = 0;
  for (const sim::PoolBlock& block : platform_.firmware().OutstandingPool()) bytes += block.size;
  EXPECT_EQ(bytes, 0u) << "a refused path allocates nothing";
}

TEST_F(DevicePathTextTest, ALongTextEndsWithTheLastNodeThatFits) {
  profile::DevicePath path;
  path.nodes.assign(60, Pci(0x1F, 7));  // 600 characters of 10-character nodes
  std::string text = Render(path);
  // 51 nodes make 510 characters; a 52nd would need 520, over the limit of 511, and is left out
  // whole, not cut short.
  EXPECT_EQ(text.size(), 510u);
  EXPECT_EQ(text.substr(500), "PCI(1F|7)\\");

  // 51 nodes of 10 characters and one more character: exactly 511 fit.
  path.nodes.assign(51, Pci(0x1F, 7));
  // A 0xFF node of subtype 1 prints a single bar and does not end the path, so it takes the last
  // free place.
  path.nodes.push_back(RawNode(0xFF, 1, {}));
  EXPECT_EQ(Render(path).size(), 511u);
  // No room is left for this second bar: it is dropped, and the call still succeeds with the same
  // 511 characters.
  path.nodes.push_back(RawNode(0xFF, 1, {}));
  EXPECT_EQ(Render(path).size(), 511u);

  // A malformed node after the text is full still refuses the path.
  path.nodes.push_back(Raw({1, 1, 0, 0}));
  EFI_STATUS status = EFI_SUCCESS;
  Render(path, &status);
  EXPECT_EQ(status, EFI_UNSUPPORTED);
}

}  // namespace
