// A profile that includes another starts from it and changes only what it names.
#include "profile_test_util.h"

namespace profile {
namespace {

TEST(Include, DeltaOverridesListsAndKeepsTheRest) {
  profile_test::TempFolder folder;
  folder.Write("base.toml", R"(
[machine]
name = "base"
straps = 0x10
[cmos]
0xE9 = 0x02
[product_data.second]
serial_number = "BASE000001"
sku = "BASESKU"
[[variables]]
name = "Setup"
guid = "setup"
size = 4
bytes = { 1 = 1 }
[[variables]]
name = "Other"
guid = "global"
data = "01"
[[pci]]
bus = 0
device = 3
function = 1
vendor_id = 0x1111
[[smbios.structures]]
type = 1
handle = 1
strings = ["Base"]
[[smbios.structures]]
type = 2
handle = 2
[protocols]
before = ["smbios"]
after = ["acpi-ready"]
)");
  const auto top = folder.Write("top.toml", R"(
include = "base.toml"
[machine]
name = "top"
[product_data.second]
sku = "TOPSKU"
[[variables]]
name = "Setup"
guid = "setup"
data = "09"
[[pci]]
bus = 0
device = 3
function = 1
vendor_id = 0x2222
[[smbios.structures]]
type = 1
handle = 1
strings = ["Top"]
[protocols]
after = []
)");
  const Profile p = LoadProfile(top);
  EXPECT_EQ(p.name, "top");
  EXPECT_EQ(p.source, top.string());
  EXPECT_EQ(p.straps, 0x10);
  EXPECT_EQ(p.cmos[0xE9], 0x02);
  EXPECT_EQ(profile_test::Text(p.product_data_second, 0, 10), "BASE000001");
  // The count of 7 takes in the zero after TOPSKU. BASESKU is 7 characters long, so its final U
  // would show here if the shorter value did not pad the slot.
  EXPECT_EQ(profile_test::Text(p.product_data_second, 0x0C4, 7), std::string("TOPSKU\0", 7));
  // A replaced variable leaves its old place and goes to the end, so Other comes first. The SMBIOS
  // structures below keep their position instead.
  ASSERT_EQ(p.variables.size(), 2u);  // Setup replaced, Other kept
  EXPECT_EQ(p.variables[0].name, u"Other");
  EXPECT_EQ(p.variables[1].data, (Bytes{9}));
  ASSERT_EQ(p.pci_devices.size(), 1u);
  // The vendor ID is stored low byte first, so config[1] is its high byte: 0x22 from the top file,
  // 0x11 if the base won.
  EXPECT_EQ(p.pci_devices[0].config[1], 0x22);
  ASSERT_EQ(p.smbios_structures.size(), 2u);  // handle 1 replaced in place
  // With no data beyond the 4-byte header, the strings start at offset 4.
  EXPECT_EQ(p.smbios_structures[0][4], 'T');
  EXPECT_EQ(p.smbios_structures[1][0], 2);
  EXPECT_EQ(p.protocols_before.size(), 1u);
  // An empty array replaces the inherited list, while the unnamed before list is kept.
  EXPECT_TRUE(p.protocols_after.empty());
}

TEST(Include, FillStartsABlockAfresh) {
  profile_test::TempFolder folder;
  folder.Write("base.toml", "[product_data.first]\nbuild_id = \"#DAB2\"\n");
  const auto top =
      folder.Write("top.toml", "include = \"base.toml\"\n[product_data.first]\nfill = 0xFF\n");
  const Profile p = LoadProfile(top);
  // Without the fill, this byte would still hold the '#' of the included build_id.
  EXPECT_EQ(p.product_data_first[0x023], 0xFF);
}

}  // namespace
}  // namespace profile
