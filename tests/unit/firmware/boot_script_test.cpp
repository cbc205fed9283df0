/*
 * Writes I/O entries through the two protocols that can save an S3 boot script, and checks what
 * the simulated firmware keeps of them. Each test installs a protocol from a profile entry,
 * locates it by GUID as a driver would, and calls its Write. Accepted writes end up in one list
 * and refused ones in another, both in call order, so the tests read the lists by position.
 */
#include "firmware_fixture.h"

namespace fwtest {
namespace {

using BootScriptTest = FirmwareTest;

TEST_F(BootScriptTest, BootScriptSaveRecordsIoWrites) {
  fw->InstallProfileProtocol({"boot-script-save", {}});
  void* found = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&gEfiBootScriptSaveProtocolGuid, nullptr, &found), EFI_SUCCESS);
  auto* p = static_cast<EFI_BOOT_SCRIPT_SAVE_PROTOCOL*>(found);
  UINT8 smi = 0xEA;
  // Write takes a variable argument list, so address and count are given their exact types: a
  // plain int would not match the 64-bit values read on the other side.
  EXPECT_EQ(p->Write(p, EFI_ACPI_S3_RESUME_SCRIPT_TABLE, EFI_BOOT_SCRIPT_IO_WRITE_OPCODE,
                     EfiBootScriptWidthUint8, UINT64{0xB2}, UINTN{1}, &smi),
            EFI_SUCCESS);
  UINT16 words[2] = {0x1234, 0xABCD};
  EXPECT_EQ(p->Write(p, 0, 0, EfiBootScriptWidthUint16, UINT64{0xCF8}, UINTN{2}, words),
            EFI_SUCCESS);
  EXPECT_EQ(p->Write(p, 0, 5 /* a memory write */), EFI_UNSUPPORTED);
  EXPECT_EQ(p->Write(p, 1, 0, EfiBootScriptWidthUint8, UINT64{0xB2}, UINTN{1}, &smi),
            EFI_INVALID_PARAMETER)
      << "only the S3 resume table";
  // The copy has the same function pointers but another address, so it is the instance pointer
  // itself that is checked.
  EFI_BOOT_SCRIPT_SAVE_PROTOCOL other = *p;
  EXPECT_EQ(other.Write(&other, 0, 0, EfiBootScriptWidthUint8, UINT64{0xB2}, UINTN{1}, &smi),
            EFI_INVALID_PARAMETER)
      << "an instance that is not the protocol's own";
  const auto& s = fw->s3_script();
  // Five writes were made: the two accepted ones are here, the three refused ones in the list
  // below.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].source, "boot-script-save");
  EXPECT_EQ(s[0].address, 0xB2u);
  EXPECT_EQ(s[0].count, 1u);
  EXPECT_EQ(s[0].data, std::vector<uint8_t>{0xEA});
  EXPECT_EQ(s[1].width, 1u);
  // Data is kept as bytes in memory order: two 16-bit words make four bytes, and 0x1234 is stored
  // as 0x34, 0x12.
  EXPECT_EQ(s[1].data, (std::vector<uint8_t>{0x34, 0x12, 0xCD, 0xAB}));
  const auto& refused = fw->s3_script_refused();
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].opcode, 5u);
  EXPECT_EQ(refused[0].status, EFI_UNSUPPORTED);
  EXPECT_EQ(refused[1].table_name, 1u);
  EXPECT_EQ(refused[2].status, EFI_INVALID_PARAMETER);
}

TEST_F(BootScriptTest, S3SaveStateTakesNoTableName) {
  fw->InstallProfileProtocol({"s3-save-state", {}});
  void* found = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&sim::kS3SaveStateProtocolGuid, nullptr, &found), EFI_SUCCESS);
  auto* p = static_cast<EFI_S3_SAVE_STATE_PROTOCOL*>(found);
  UINT8 smi = 0xEA;
  // The opcode follows the instance directly, where the other protocol takes the table name first.
  EXPECT_EQ(p->Write(p, UINTN{0}, EfiBootScriptWidthUint8, UINT64{0xB2}, UINTN{1}, &smi),
            EFI_SUCCESS);
  // Each case spoils one argument of the write accepted above. The huge count comes with a
  // one-byte buffer, so it has to be refused before the data is read.
  struct Case {
    const char* what;
    UINT32 width;
    UINTN count;
    const void* buffer;
  } bad[] = {{"no buffer", EfiBootScriptWidthUint8, 1, nullptr},
             {"unknown width", 9, 1, &smi},
             {"zero count", EfiBootScriptWidthUint8, 0, &smi},
             {"huge count", EfiBootScriptWidthUint8, UINTN{1} << 40, &smi},
             {"width far out of range", 0xB2, 1, &smi}};
  for (const auto& c : bad) {
    EXPECT_EQ(p->Write(p, UINTN{0}, c.width, UINT64{0xB2}, c.count, c.buffer),
              EFI_INVALID_PARAMETER)
        << c.what;
  }
  UINT32 wide[2] = {1, 2};
  // The first 32-bit write would fill ports 0xFFFC to 0xFFFF exactly; the second would start at
  // 0x10000.
  EXPECT_EQ(p->Write(p, UINTN{0}, EfiBootScriptWidthUint32, UINT64{0xFFFC}, UINTN{2}, wide),
            EFI_INVALID_PARAMETER)
      << "ports past the end of the I/O space";
  const auto& s = fw->s3_script();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].source, "s3-save-state");
  EXPECT_EQ(s[0].data, std::vector<uint8_t>{0xEA});
  // The bad cases and the write past the last port.
  EXPECT_EQ(fw->s3_script_refused().size(), std::size(bad) + 1);
}

TEST_F(BootScriptTest, S3SaveStateCanStandUnderTheBootScriptGuid) {
  // The second member names the GUID to install under, so a lookup of the boot script GUID returns
  // an interface whose Write takes no table name.
  fw->InstallProfileProtocol({"s3-save-state", gEfiBootScriptSaveProtocolGuid});
  void* found = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&gEfiBootScriptSaveProtocolGuid, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, fw->boot_script().s3_save_state());
}

}  // namespace
}  // namespace fwtest
