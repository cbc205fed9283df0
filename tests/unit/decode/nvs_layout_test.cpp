// The NVS area's layout is written down three times: the driver's offsets, the host's field
// table and the DSDT's Field declaration on EXBU that the control methods read. The three are
// held against each other field by field, so that a field moved or added in any one of them
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acpi/platform_nvs_area.h"
#include "decode/nvs_fields.h"
#include "profile/acpi_source.h"
#include "support/aml_fields.h"

namespace {

using amltest::AmlField;
using decode::NvsField;

// One field under its three names: in the ASL, in the host's table, as the driver's offset.
struct FieldLink {
  // Matched exactly against the names read from the compiled DSDT.
  const char* asl;
  const char* table;
  // In bytes from the start of the area. No driver width is kept here, so widths are compared only
  // between the DSDT and the table.
  uint32_t driver_offset;
};

// A new field needs a row here as well as its entries in the driver, the table and the DSDT.
// Without one, Disagreements reports it as being in the DSDT only or in the table only.
constexpr FieldLink kLinks[] = {
    {"SB89", "setup_option_89", NVS_SETUP_OPTION_89},
    {"SB40", "setup_option_40", NVS_SETUP_OPTION_40},
    {"RSV0", "reserved_zero", NVS_RESERVED_ZERO},
    {"WLVD", "wlan_vendor_id", NVS_WLAN_VENDOR_ID},
    {"WLDD", "wlan_device_id", NVS_WLAN_DEVICE_ID},
    {"WLSV", "wlan_subsystem_vendor_id", NVS_WLAN_SUBSYSTEM_VENDOR_ID},
    {"WLSS", "wlan_subsystem_id", NVS_WLAN_SUBSYSTEM_ID},
    {"BTVD", "bluetooth_vendor_id", NVS_BLUETOOTH_VENDOR_ID},
    {"BTPD", "bluetooth_product_id", NVS_BLUETOOTH_PRODUCT_ID},
    {"AUVD", "aux_usb_vendor_id", NVS_AUX_USB_VENDOR_ID},
    {"AUPD", "aux_usb_product_id", NVS_AUX_USB_PRODUCT_ID},
    {"WMVD", "wimax_vendor_id", NVS_WIMAX_VENDOR_ID},
    {"WMPD", "wimax_product_id", NVS_WIMAX_PRODUCT_ID},
    {"M4GB", "memory_above_4g", NVS_MEMORY_ABOVE_4G},
    {"PRDY", "platform_ready", NVS_PLATFORM_READY},
    {"PBC0", "product_bcd_0", NVS_PRODUCT_BCD_0},
    {"PBC1", "product_bcd_1", NVS_PRODUCT_BCD_1},
    {"PBC2", "product_bcd_2", NVS_PRODUCT_BCD_2},
    {"PBC3", "product_bcd_3", NVS_PRODUCT_BCD_3},
    {"CM72", "cmos_72_copy", NVS_CMOS_72_COPY},
    {"FILL", "filler", NVS_FILLER},
    {"FEND", "filler_end", NVS_FILLER_END},
    {"BSID", "board_subsystem_byte", NVS_BOARD_SUBSYSTEM_BYTE},
    {"PREC", "platform_record_byte", NVS_PLATFORM_RECORD_BYTE},
};

// Returns all the matches, not just the first, so that the caller can tell a missing name from one
// declared twice. The pointers lead into items, which must outlive them.
template <typename T, typename Name>
std::vector<const T*> Named(const std::vector<T>& items, const std::string& name, Name name_of) {
  std::vector<const T*> found;
  // The reference matters: the address kept is that of the element in the vector, not of a loop
  // copy.
  for (const T& item : items) {
    if (name == name_of(item)) found.push_back(&item);
  }
  return found;
}

// Every disagreement between the three, one line each; empty when they agree.
std::vector<std::string> Disagreements(const std::vector<AmlField>& aml,
                                       const std::vector<NvsField>& table,
                                       const std::vector<FieldLink>& links) {
  std::vector<std::string> out;
  auto aml_name = [](const AmlField& f) { return f.name; };
  auto table_name = [](const NvsField& f) { return std::string(f.name); };
  for (const FieldLink& link : links) {
    const auto in_aml = Named(aml, link.asl, aml_name);
    const auto in_table = Named(table, link.table, table_name);
    const std::string what = std::string(link.asl) + "/" + link.table;
    // Only a field found exactly once on both sides can be compared. A missing name counts 0 and a
    // duplicate 2. The continue also keeps the code below from taking element 0 of an empty
    // vector.
    if (in_aml.size() != 1 || in_table.size() != 1) {
      out.push_back(what + ": declared " + std::to_string(in_aml.size()) + " times in the DSDT, " +
                    std::to_string(in_table.size()) + " times in the table");
      continue;
    }
    const AmlField& a = *in_aml[0];
    const NvsField& t = *in_table[0];
    // The table is the middle term: it is compared with the driver here and with the DSDT below,
    // so when both checks pass, the driver and the DSDT agree as well.
    if (t.offset != link.driver_offset) {
      out.push_back(what + ": table offset " + std::to_string(t.offset) + ", driver " +
                    std::to_string(link.driver_offset));
    }
    // The DSDT counts in bits and the table in bytes: filler_end, one byte at offset 226, must be
    // declared at bit 1808 with width 8.
    if (a.bit_offset != uint64_t{t.offset} * 8 || a.bit_width != uint64_t{t.width} * 8) {
      out.push_back(what + ": DSDT bits " + std::to_string(a.bit_offset) + "+" +
                    std::to_string(a.bit_width) + ", table bytes " + std::to_string(t.offset) +
                    "+" + std::to_string(t.width));
    }
  }
  // The pointer to member lets one search serve both name columns. The name is a std::string, so
  // the text is compared and not the pointers.
  auto linked = [&](auto member, const std::string& name) {
    return std::any_of(links.begin(), links.end(),
                       [&](const FieldLink& l) { return name == l.*member; });
  };
  // The loop above starts from the links and cannot see a field that has none; these two passes
  // find such fields on either side. Their lines come after the mismatches of linked fields.
  for (const AmlField& a : aml) {
    if (!linked(&FieldLink::asl, a.name)) out.push_back(a.name + ": in the DSDT only");
  }
  for (const NvsField& t : table) {
    if (!linked(&FieldLink::table, t.name))
      out.push_back(std::string(t.name) + ": in the table only");
  }
  return out;
}

// A copy, which a test can change without touching the host's own table.
std::vector<NvsField> HostTable() {
  return {decode::NvsFields().begin(), decode::NvsFields().end()};
}
std::vector<FieldLink> Links() {
  return {std::begin(kLinks), std::end(kLinks)};
}

std::vector<AmlField> BuiltInFields() {
  return amltest::FieldsOfRegion(profile::BuiltInDsdtAml(), "EXBU");
}

TEST(NvsLayout, DriverTableAndCompiledDsdtAgree) {
  const std::vector<AmlField> aml = BuiltInFields();
  // Disagreements looks each link up on its own, so a row written twice in kLinks would pass it.
  // The equal count rules that out.
  ASSERT_EQ(aml.size(), std::size(kLinks));
  EXPECT_EQ(Disagreements(aml, HostTable(), Links()), std::vector<std::string>{});

  // The links carry no driver width, so the one length the driver does define, the filler's, is
  // checked here by hand.
  const NvsField* filler = decode::FindNvsField("filler");
  ASSERT_NE(filler, nullptr);
  EXPECT_EQ(filler->width, NVS_FILLER_LENGTH);
  EXPECT_EQ(filler->show, decode::NvsShow::kBytes);
  EXPECT_EQ(decode::kNvsAreaSize, PLATFORM_NVS_AREA_SIZE);
  // The end of each field, in bits, must not pass the end of the area.
  for (const AmlField& a : aml) EXPECT_LE(a.bit_offset + a.bit_width, PLATFORM_NVS_AREA_SIZE * 8);
}

// The check itself: one field moved (or one added) in any one of the three is reported.
TEST(NvsLayout, AFieldMovedInAnyOneOfTheThreeIsReported) {
  // The first occurrence of from is replaced by to, and reported is how the first disagreement
  // must begin.
  struct AslEdit {
    std::string from, to, reported;
  };
  // Byte 0xE5 is 229, and 229 * 8 gives bit 1832. Narrowing WMVD leaves its start at bit 1384,
  // byte 173, and changes only its width. The added XTRA has no link, so it is found by the pass
  // over unlinked fields.
  const AslEdit edits[] = {
      {"Offset (0xE4)", "Offset (0xE5)", "BSID/board_subsystem_byte: DSDT bits 1832+8"},
      {"WMVD,   16,", "WMVD,   8,", "WMVD/wimax_vendor_id: DSDT bits 1384+8"},
      {"BSID,   8,", "BSID,   8, XTRA, 8,", "XTRA: in the DSDT only"},
  };
  for (const AslEdit& edit : edits) {
    SCOPED_TRACE(edit.to);
    std::string asl = profile::BuiltInDsdtSource();
    const size_t at = asl.find(edit.from);
    // If the DSDT source no longer contains the text, the test stops here; replace would throw on
    // npos.
    ASSERT_NE(at, std::string::npos);
    asl.replace(at, edit.from.size(), edit.to);
    const auto aml = amltest::FieldsOfRegion(profile::CompileAsl(asl, "edited DSDT"), "EXBU");
    const auto found = Disagreements(aml, HostTable(), Links());
    ASSERT_FALSE(found.empty());
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test. Only the first line is looked at, because one edit can also displace the fields that
    // follow.
    EXPECT_EQ(found[0].rfind(edit.reported, 0), 0u) << found[0];
  }

  // Moving the table's entry breaks both of its comparisons, so two lines are expected: offset 227
  // against the driver's 226, and byte 227 against the DSDT's bit 1808, which is byte 226.
  std::vector<NvsField> table = HostTable();
  for (NvsField& f : table) {
    if (std::string(f.name) == "filler_end") ++f.offset;
  }
  EXPECT_EQ(Disagreements(BuiltInFields(), table, Links()),
            (std::vector<std::string>{"FEND/filler_end: table offset 227, driver 226",
                                      "FEND/filler_end: DSDT bits 1808+8, table bytes 227+1"}));

  // A moved driver offset touches only the comparison with the table. The DSDT and the table still
  // agree, so one line is expected.
  std::vector<FieldLink> links = Links();
  for (FieldLink& l : links) {
    if (std::string(l.table) == "product_bcd_2") ++l.driver_offset;  // as if the header moved it
  }
  EXPECT_EQ(Disagreements(BuiltInFields(), HostTable(), links),
            std::vector<std::string>{"PBC2/product_bcd_2: table offset 185, driver 186"});
}

}  // namespace
