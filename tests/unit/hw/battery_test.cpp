// The smart battery read through the EC: presence, design values, the SBS relay with its
// request register and data window, and the BATTERY_INFO_RECORD assembled from them.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "hw/battery.h"
#include "hw_machine.h"

namespace hwtest {
namespace {

constexpr size_t kRecordSize = sizeof(BATTERY_INFO_RECORD);
// The value differs from every byte the tests expect to be written, so an untouched byte can be
// told from a cleared one.
constexpr uint8_t kGuard = 0xCC;

// A UCS-2 text field of a record as narrow text, up to its terminator; "<unterminated>" when
// none of the 40 units is zero, "<wide>" when a unit is not plain 8-bit.
std::string Text(const uint8_t* record, size_t offset) {
  std::string text;
  for (size_t i = 0; i < 40; ++i) {
    // Units are stored low byte first: the bytes 0x41 0x00 give 0x0041, which is 'A'. The shift
    // binds tighter than the OR, so only the second byte is moved up.
    const uint16_t unit =
        static_cast<uint16_t>(record[offset + 2 * i] | record[offset + 2 * i + 1] << 8);
    if (unit == 0) return text;
    if (unit > 0xFF) return "<wide>";
    text += static_cast<char>(unit);
  }
  return "<unterminated>";
}

// Joins two bytes, low one first, without a cast to a 16-bit pointer, so the offset need not be
// aligned. The bytes 0x30 0x11 give 0x1130, which is 4400.
uint16_t Word(const uint8_t* record, size_t offset) {
  return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}

// A record's bytes with guard bytes behind it, to catch writes past its 410 bytes.
struct RecordBuffer {
  // The record part starts as guard bytes too, not as zeros. A test that passes this buffer to
  // BuildBatteryInfoRecord therefore also checks that the builder clears the fields it does not
  // fill.
  RecordBuffer() : bytes(kRecordSize + 16, kGuard) {}
  uint8_t* data() { return bytes.data(); }
  bool GuardIntact() const {
    for (size_t i = kRecordSize; i < bytes.size(); ++i) {
      if (bytes[i] != kGuard) return false;
    }
    return true;
  }
  // The hwtest:: prefix is needed here and in Word: inside the struct the plain name finds the
  // member itself and hides the free function.
  std::string Text(size_t offset) const { return hwtest::Text(bytes.data(), offset); }
  uint16_t Word(size_t offset) const { return hwtest::Word(bytes.data(), offset); }
  std::vector<uint8_t> bytes;
};

// The record FillBatteryInfoRecord starts from: Request set, everything else zero.
RecordBuffer RequestRecord(uint8_t request) {
  RecordBuffer record;
  // Only the record is cleared and the 16 guard bytes stay, so comparing the whole `bytes` vectors
  // of two records checks the guards as well.
  std::memset(record.data(), 0, kRecordSize);
  record.bytes[0] = request;
  return record;
}

// Writes the characters without a terminator. The text ends properly only because RequestRecord
// has zeroed the field beforehand.
void PutText(RecordBuffer& record, size_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    record.bytes[offset + 2 * i] = static_cast<uint8_t>(text[i]);
    record.bytes[offset + 2 * i + 1] = 0;
  }
}

// Stores the low byte first, the order Word reads back.
void PutWord(RecordBuffer& record, size_t offset, uint16_t value) {
  record.bytes[offset] = static_cast<uint8_t>(value);
  record.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Fixture with a present battery whose values are all distinct. Tests change profile_ first and
// then call Boot(); the log helpers below read the machine that is running at that moment.
class BatteryTest : public MachineTest {
 protected:
  BatteryTest() {
    profile::Battery& b = profile_.ec.battery;
    b.present = true;
    b.serial_number = 1234;
    // The packed date holds the year since 1980 from bit 9 up, the month in bits 5 to 8 and the
    // day in bits 0 to 4: 35 << 9 | 3 << 5 | 7 is 0x4667.
    b.manufacture_date = 0x4667;  // 7 March 2015
    b.specification_info = 0x31;
    b.manufacturer_name = "ACME Power";
    b.device_name = "LX-4400";
    b.device_chemistry = "LION";
    b.design_capacity = 4400;
    b.design_voltage = 11100;
  }

  // EC RAM offsets read so far, in order.
  std::vector<uint8_t> EcReads() const {
    std::vector<uint8_t> offsets;
    for (const sim::EcTransaction& t : machine().ec().Transactions()) {
      // Writes are left out, and so are transactions that never got as far as an offset byte,
      // since their offset would mean nothing.
      if (t.kind == sim::EcTransactionKind::kRead && t.has_offset) offsets.push_back(t.offset);
    }
    return offsets;
  }
  size_t EcReadsOf(uint8_t offset) const {
    size_t n = 0;
    // The comparison is evaluated before the addition and adds 1 for a match, 0 otherwise.
    for (uint8_t o : EcReads()) n += o == offset;
    return n;
  }
  // Lists the request bytes in the order they arrived, whether or not they were answered;
  // completion has to be checked separately through `completed`.
  std::vector<uint8_t> SbsRequests() const {
    std::vector<uint8_t> requests;
    for (const sim::BatteryRequest& r : machine().ec().battery().Requests()) {
      requests.push_back(r.request);
    }
    return requests;
  }
};

TEST_F(BatteryTest, FullRecordFromAPresentBattery) {
  Boot();
  RecordBuffer record;
  BuildBatteryInfoRecord(record.data());
  EXPECT_TRUE(record.GuardIntact());
  EXPECT_EQ(record.bytes[0], 0x10);
  EXPECT_EQ(record.bytes[1], 0);
  EXPECT_EQ(record.Word(offsetof(BATTERY_INFO_RECORD, DesignCapacity)), 4400);
  EXPECT_EQ(record.Word(offsetof(BATTERY_INFO_RECORD, DesignVoltage)), 11100);
  EXPECT_EQ(record.Word(offsetof(BATTERY_INFO_RECORD, SerialNumber)), 1234);
  EXPECT_EQ(record.Word(offsetof(BATTERY_INFO_RECORD, ManufactureDate)), 0x4667);
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, SerialDateText)), "01234 03/07/2015");
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, ManufacturerName)), "ACME Power");
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceName)), "LX-4400");
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceChemistry)), "LION");
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, SpecificationText)), "3.1");
  // Capacity and voltage cause no entry because they come straight from EC RAM. Serial number
  // (0x1C) and date (0x1B) appear once each although the record holds them both as words and as
  // text, so the text must not cost a second request.
  EXPECT_EQ(SbsRequests(), (std::vector<uint8_t>{0x1C, 0x1B, 0x20, 0x21, 0x22, 0x1A}));
  for (const sim::BatteryRequest& r : machine().ec().battery().Requests()) {
    EXPECT_TRUE(r.completed);
  }
}

// A battery counts as present only when bit 0 of EC RAM 0xA4 and bit 6 of 0x69 are both set; each
// case clears one of them.
TEST_F(BatteryTest, AbsentBatteryGivesNotInstalledAndReadsNoRegister) {
  struct Case {
    const char* name;
    bool present;
    bool clear_second_bit;
  } const cases[] = {{"0xA4 bit 0 clear", false, false}, {"0x69 bit 6 clear", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile_.ec.battery.present = c.present;
    Boot();
    // 0xBF has every bit set except bit 6. The byte is changed on the running machine, so this has
    // to come after Boot().
    if (c.clear_second_bit) machine().ec().SetRam(0x69, 0xBF);
    RecordBuffer record;
    BuildBatteryInfoRecord(record.data());
    EXPECT_TRUE(record.GuardIntact());

    RecordBuffer expected = RequestRecord(0x10);
    PutText(expected, offsetof(BATTERY_INFO_RECORD, DeviceName), "Not Installed");
    // Compares all bytes at once: apart from the request code and the device name, the record has
    // to be zero.
    EXPECT_EQ(record.bytes, expected.bytes);
    EXPECT_TRUE(SbsRequests().empty());
    // With the first bit clear the answer is already known, so the second byte must not be read at
    // all.
    if (!c.present) {
      EXPECT_EQ(EcReadsOf(0x69), 0u);
    }

    // Both outputs start with values that cannot be the answer, which proves they are written.
    // GetBatterySerialNumber gives 0 for an absent battery, whereas ReadBatterySerialNumber leaves
    // its output alone.
    UINT16 serial = 0xBEEF;
    GetBatterySerialNumber(&serial);
    EXPECT_EQ(serial, 0);
    UINT8 present = 7;
    EXPECT_EQ(GetBatteryPresence(0, &present), EFI_SUCCESS);
    EXPECT_EQ(present, 0);
  }
}

TEST_F(BatteryTest, ReadsOfAnAbsentBatteryLeaveTheirOutputs) {
  Boot();
  UINT8 present = 7;
  GetBatteryPresence(1, &present);
  EXPECT_EQ(present, 0);
  // Battery 1 is reported absent without asking the EC anything, so even the two presence bytes
  // stay unread.
  EXPECT_TRUE(machine().ec().Transactions().empty());

  UINT16 value = 0xBEEF;
  UINT8 count = 0x55;
  UINT8 buffer[32];
  std::memset(buffer, kGuard, sizeof(buffer));
  // An absent battery is not an error for these reads: they return success and store nothing. The
  // status cannot tell a caller whether a value arrived, so the output has to be preset before the
  // call.
  EXPECT_EQ(ReadBatterySerialNumber(1, &value), EFI_SUCCESS);
  EXPECT_EQ(ReadBatteryDesignCapacity(1, &value), EFI_SUCCESS);
  EXPECT_EQ(ReadBatteryDeviceName(1, &count, buffer), EFI_SUCCESS);
  EXPECT_EQ(ReadBatterySpecificationText(1, &count, buffer), EFI_SUCCESS);
  EXPECT_EQ(value, 0xBEEF);
  EXPECT_EQ(count, 0x55);
  EXPECT_EQ(buffer[0], kGuard);
  EXPECT_TRUE(SbsRequests().empty());
}

TEST_F(BatteryTest, DesignValuesAreReadHighByteFirst) {
  Boot();
  UINT16 capacity = 0, voltage = 0;
  EXPECT_EQ(ReadBatteryDesignCapacity(0, &capacity), EFI_SUCCESS);
  EXPECT_EQ(ReadBatteryDesignVoltage(0, &voltage), EFI_SUCCESS);
  EXPECT_EQ(capacity, 4400);
  EXPECT_EQ(voltage, 11100);
  // Each value checks presence again (0xA4, 0x69) and then takes the high byte before the low one.
  // For 4400, or 0x1130, that is 0x11 from 0x71 and then 0x30 from 0x70.
  EXPECT_EQ(EcReads(), (std::vector<uint8_t>{0xA4, 0x69, 0x71, 0x70, 0xA4, 0x69, 0x75, 0x74}));
}

// The fields are unpacked with no range check. Date 0 gives month 0, day 0 and year 1980, while
// 0xFFFF gives month 15, day 31 and year 1980 + 127 = 2107.
TEST(FormatBatterySerialDateTest, RendersSerialAndDateWithoutValidation) {
  struct Case {
    uint16_t serial;
    uint16_t date;
    const char* text;
  } const cases[] = {
      {7, 0, "00007 00/00/1980"},
      {1234, 0x4667, "01234 03/07/2015"},
      {65535, 0xFFFF, "65535 15/31/2107"},
      {10000, (45 << 9) | (12 << 5) | 31, "10000 12/31/2025"},
  };
  for (const Case& c : cases) {
    uint8_t buffer[17];
    std::memset(buffer, kGuard, sizeof(buffer));
    FormatBatterySerialDate(c.serial, c.date, buffer);
    // The text is always 16 characters: five serial digits, a space and a ten-character date. The
    // length is passed explicitly because the buffer has no terminator to stop at.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 16), c.text);
    EXPECT_EQ(buffer[16], kGuard);  // no terminator
  }
}

// A zero date is rendered like any other instead of being taken as missing. Reading the field back
// also shows that it is terminated in the record, although the formatter itself adds no
// terminator.
TEST_F(BatteryTest, SerialDateTextOfSerialSevenAndDateZero) {
  profile_.ec.battery.serial_number = 7;
  profile_.ec.battery.manufacture_date = 0;
  Boot();
  RecordBuffer record;
  BuildBatteryInfoRecord(record.data());
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, SerialDateText)), "00007 00/00/1980");
}

// Only the low byte counts, its high nibble before the point and its low nibble after it, each as
// one upper-case hex digit. 0xAB gives "A.B", and 0x7F09 gives "0.9" because 0x7F is ignored.
TEST_F(BatteryTest, SpecificationTextIsVersionPointRevision) {
  struct Case {
    uint16_t info;
    const char* text;
  } const cases[] = {{0xAB, "A.B"}, {0x31, "3.1"}, {0x00, "0.0"}, {0x7F09, "0.9"}, {0xF0, "F.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    profile_.ec.battery.specification_info = c.info;
    Boot();
    UINT8 length = 0;
    uint8_t buffer[8];
    std::memset(buffer, kGuard, sizeof(buffer));
    EXPECT_EQ(ReadBatterySpecificationText(0, &length, buffer), EFI_SUCCESS);
    // Three characters plus the terminator. This length includes the terminator, unlike the count
    // from ReadBatteryDeviceName.
    EXPECT_EQ(length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer)), c.text);
    EXPECT_EQ(buffer[4], kGuard);

    RecordBuffer record;
    BuildBatteryInfoRecord(record.data());
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, SpecificationText)), c.text);
  }
}

TEST_F(BatteryTest, BlockTextsEndAtTheirTerminatorOrAfterThirtyTwoBytes) {
  const std::string full(32, 'W');  // a 32-byte answer with no zero byte
  struct Case {
    const char* name;
    std::string device_name;
    std::string chemistry;
  } const cases[] = {
      {"32 bytes", full, full},
      {"shorter than Not Installed", "AB", "Li"},
      {"one character", "Z", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    profile_.ec.battery.device_name = c.device_name;
    profile_.ec.battery.device_chemistry = c.chemistry;
    Boot();
    RecordBuffer record;
    BuildBatteryInfoRecord(record.data());
    // The name replaces "Not Installed" in the same field, so a shorter one needs its own
    // terminator: without it "AB" would read back as "ABt Installed". A 32-character name still
    // fits, as the field has 40 units.
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceName)), c.device_name);
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceChemistry)), c.chemistry);

    UINT8 count = 0;
    uint8_t buffer[40];
    std::memset(buffer, kGuard, sizeof(buffer));
    EXPECT_EQ(ReadBatteryDeviceName(0, &count, buffer), EFI_SUCCESS);
    EXPECT_EQ(count, c.device_name.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), count), c.device_name);
    EXPECT_EQ(buffer[count], kGuard);  // the read itself does not terminate
  }
}

TEST_F(BatteryTest, EmptyBlockAnswerIsAnErrorAndLeavesAnEmptyText) {
  profile_.ec.battery.device_chemistry = "";
  profile_.ec.battery.manufacturer_name = "";
  Boot();
  UINT8 count = 0x55;
  uint8_t buffer[32];
  // An empty answer gives an error and still sets the count to 0, so the preset 0x55 must not
  // survive.
  EXPECT_EQ(ReadBatteryDeviceChemistry(0, &count, buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ReadBatteryManufacturerName(0, buffer), EFI_DEVICE_ERROR);
  // The count pointer is optional for the device name; null is accepted and the read still
  // succeeds.
  EXPECT_EQ(ReadBatteryDeviceName(0, nullptr, buffer), EFI_SUCCESS);

  RecordBuffer record;
  BuildBatteryInfoRecord(record.data());
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceChemistry)), "");
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, ManufacturerName)), "");
  // The failed reads of the other two texts do not stop the record from being filled: the device
  // name still arrives.
  EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceName)), "LX-4400");
}

// The EC reports more bytes than its 32-byte window holds: no more than 32 are taken, from the
// window only, and neither the caller's buffer nor the record's texts are overrun.
TEST_F(BatteryTest, BlockCountAboveTheWindowIsCutToThirtyTwo) {
  const std::string full(32, 'Q');
  struct Case {
    uint8_t count;
    std::string name;
    std::string text;
  } const cases[] = {{255, full, full}, {33, full, full}, {200, "LX-4400", "LX-4400"}};
  // In the last case the name is shorter than the window. 32 bytes are still taken, but the text
  // in the record ends at the first zero after "LX-4400".
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "count " << int{c.count});
    profile_.ec.battery.block_count_override = c.count;
    profile_.ec.battery.device_name = c.name;
    profile_.ec.battery.manufacturer_name = c.name;
    profile_.ec.battery.device_chemistry = c.name;
    Boot();
    uint8_t buffer[32 + 16];
    std::memset(buffer, kGuard, sizeof(buffer));
    EXPECT_EQ(SmartBatteryRead(0, 0x21, SbsAccessBlock, buffer), 32);
    for (size_t i = 32; i < sizeof(buffer); ++i) ASSERT_EQ(buffer[i], kGuard) << i;
    for (uint8_t offset : EcReads()) {
      // The window starts at 0x04, so its 32 bytes end at 0x23. Offset 0x24 is tolerated, 0x25 to
      // 0x68 must stay unread, and the presence, design and request bytes lie from 0x69 up.
      EXPECT_FALSE(offset > 0x24 && offset < 0x69) << "read beyond the window: " << int{offset};
    }

    UINT8 count = 0;
    EXPECT_EQ(ReadBatteryDeviceName(0, &count, buffer), EFI_SUCCESS);
    // The count is the number of bytes taken from the window, not the length of the text, so it is
    // 32 even for the seven-character name.
    EXPECT_EQ(count, 32);

    RecordBuffer record;
    BuildBatteryInfoRecord(record.data());
    EXPECT_TRUE(record.GuardIntact());
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceName)), c.text);
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, ManufacturerName)), c.text);
    EXPECT_EQ(record.Text(offsetof(BATTERY_INFO_RECORD, DeviceChemistry)), c.text);
  }
}

TEST_F(BatteryTest, SmartBatteryReadDeliversByAccessSize) {
  // The two bytes differ, so the byte access shows that it delivers the low one, 0xB2. An access
  // size that is not known returns 0 and leaves the buffer alone.
  profile_.ec.battery.serial_number = 0xA1B2;
  Boot();
  struct Case {
    uint8_t access;
    uint8_t count;
    std::vector<uint8_t> bytes;
  } const cases[] = {
      {SbsAccessByte, 1, {0xB2, kGuard, kGuard}},
      {SbsAccessWord, 2, {0xB2, 0xA1, kGuard}},
      {3, 0, {kGuard, kGuard, kGuard}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "access " << int{c.access});
    uint8_t buffer[3] = {kGuard, kGuard, kGuard};
    EXPECT_EQ(SmartBatteryRead(0, 0x1C, c.access, buffer), c.count);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 3), c.bytes);
  }
  // Battery 1 is asked for with bit 7 set in the request byte.
  uint8_t word[2] = {};
  // This call does not check presence itself: the request goes out although GetBatteryPresence
  // reports battery 1 absent. 0x1C with bit 7 set is 0x9C.
  EXPECT_EQ(SmartBatteryRead(1, 0x1C, SbsAccessWord, word), 2);
  EXPECT_EQ(SbsRequests().back(), 0x9C);
}

// The EC clears the request register after `answer_delay_polls` reads of it; the firmware polls
// three times, 2 ms apart, and then reads the window whatever it holds.
TEST_F(BatteryTest, RequestRegisterIsPolledAtMostThreeTimes) {
  struct Case {
    uint32_t delay_polls;
    size_t register_reads;
    uint16_t serial;  // what the window gave
  } const cases[] = {{0, 1, 1234}, {2, 3, 1234}, {3, 3, 0x5A5A}, {1000, 3, 0x5A5A}};
  // With a delay of 2 the first two reads find the request pending and the third finds it cleared.
  // With 3 all the polls are used up, and the old 0x5A5A is returned with a success status.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay_polls << " polls to answer");
    profile_.ec.battery.answer_delay_polls = c.delay_polls;
    profile_.ec.ram[0x04] = 0x5A;  // a stale answer in the window
    profile_.ec.ram[0x05] = 0x5A;
    Boot();
    const uint64_t before = machine().TimeNs();
    UINT16 serial = 0;
    EXPECT_EQ(ReadBatterySerialNumber(0, &serial), EFI_SUCCESS);
    EXPECT_EQ(serial, c.serial);
    EXPECT_EQ(EcReadsOf(0xAB), c.register_reads);
    // Every poll costs at least 2 ms, so three register reads take 6,000,000 ns or more. The clock
    // is sampled after Boot() to keep startup out of the difference.
    EXPECT_GE(machine().TimeNs() - before, c.register_reads * 2'000'000u);
    // Waiting never repeats the request; it is sent once however many polls follow.
    EXPECT_EQ(SbsRequests(), (std::vector<uint8_t>{0x1C}));
  }
}

// Bytes the EC fails to deliver leave the caller's value as it was; a block whose count cannot
// be read counts as empty.
TEST_F(BatteryTest, FailedEcReadsKeepTheOutputs) {
  // Presence (two reads) and the request write are answered; nothing after them is.
  profile_.ec.faults.stop_after_transactions = 3;
  Boot();
  UINT16 serial = 0xBEEF;
  EXPECT_EQ(ReadBatterySerialNumber(0, &serial), EFI_SUCCESS);
  EXPECT_EQ(serial, 0xBEEF);
  EXPECT_EQ(machine().ec().ram()[0xAB], 0x1C);  // the request did reach the EC
}

// The same fault that lets a word read return success makes a block read fail: without its count
// the block is empty, and an empty block is an error.
TEST_F(BatteryTest, FailedCountReadIsAnEmptyBlock) {
  profile_.ec.faults.stop_after_transactions = 3;
  Boot();
  UINT8 count = 0x55;
  uint8_t buffer[32];
  std::memset(buffer, kGuard, sizeof(buffer));
  EXPECT_EQ(ReadBatteryDeviceName(0, &count, buffer), EFI_DEVICE_ERROR);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(buffer[0], kGuard);
}

// Each request code reads only what it names; the rest of the record stays zero apart from
// "Not Installed", which every request writes first.
TEST_F(BatteryTest, RequestCodesFillOnlyTheirFields) {
  struct Case {
    uint8_t request;
    size_t offset;
    uint16_t word;     // for word fields
    const char* text;  // for text fields, nullptr otherwise
    std::vector<uint8_t> sbs_requests;
  } const cases[] = {
      {0x11, offsetof(BATTERY_INFO_RECORD, DesignCapacity), 4400, nullptr, {}},
      {0x12, offsetof(BATTERY_INFO_RECORD, DesignVoltage), 11100, nullptr, {}},
      {0x13, offsetof(BATTERY_INFO_RECORD, SerialNumber), 1234, nullptr, {0x1C}},
      {0x14, offsetof(BATTERY_INFO_RECORD, ManufactureDate), 0x4667, nullptr, {0x1B}},
      {0x15, offsetof(BATTERY_INFO_RECORD, SerialDateText), 0, "01234 03/07/2015", {0x1C, 0x1B}},
      {0x16, offsetof(BATTERY_INFO_RECORD, ManufacturerName), 0, "ACME Power", {0x20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "request 0x" << std::hex << int{c.request});
    Boot();
    // The caller chooses the field through the first byte of the record and hands over the rest
    // zeroed.
    RecordBuffer record = RequestRecord(c.request);
    EXPECT_TRUE(FillBatteryInfoRecord(reinterpret_cast<BATTERY_INFO_RECORD*>(record.data())));

    RecordBuffer expected = RequestRecord(c.request);
    // The placeholder stays even though a battery is present, because none of these requests reads
    // the device name.
    PutText(expected, offsetof(BATTERY_INFO_RECORD, DeviceName), "Not Installed");
    if (c.text != nullptr) {
      PutText(expected, c.offset, c.text);
    } else {
      PutWord(expected, c.offset, c.word);
    }
    EXPECT_EQ(record.bytes, expected.bytes);
    EXPECT_EQ(SbsRequests(), c.sbs_requests);
  }
}

}  // namespace
}  // namespace hwtest
