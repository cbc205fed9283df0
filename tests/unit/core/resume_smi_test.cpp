// The S3 resume entry recorded at ready-to-boot, in both call forms. The driver caches the first
// boot-script-save instance it finds, so this is the only test in the program that calls
// RecordResumeSwSmi.
#include "core_fixture.h"
#include "entry/driver_entry.h"
#include "platform/efi_guids.h"

namespace coretest {
namespace {

using ResumeSmiTest = CoreTest;

TEST_F(ResumeSmiTest, UsesTheSaveStateFormOnlyOnceTheInstanceHasBeenReplaced) {
  RecordResumeSwSmi(nullptr, nullptr);  // no instance anywhere: nothing to call
  EXPECT_TRUE(fw->s3_script().empty());

  EFI_HANDLE script = fw->InstallProfileProtocol({"boot-script-save", {}});
  // The second look-up (the cache's) fails once: the instance just found still gets its own
  // protocol's arguments.
  fw->faults().FailNth(sim::Faults::kProtocolCall, 2);
  RecordResumeSwSmi(nullptr, nullptr);
  EXPECT_TRUE(fw->s3_script_refused().empty());
  RecordResumeSwSmi(nullptr, nullptr);
  RecordResumeSwSmi(nullptr, nullptr);
  ASSERT_EQ(fw->s3_script().size(), 3u);
  for (const sim::ScriptEntry& e : fw->s3_script()) {
    EXPECT_EQ(e.source, "boot-script-save");
    EXPECT_EQ(e.table_name, 0u);
    EXPECT_EQ(e.opcode, 0u);
    EXPECT_EQ(e.width, 0u);
    EXPECT_EQ(e.address, 0xB2u);
    EXPECT_EQ(e.count, 1u);
    EXPECT_EQ(e.data, std::vector<uint8_t>{0xEA});
  }

  // Another component replaces the instance under the same GUID with the save-state form.
  void* old_interface = nullptr;
  ASSERT_EQ(gBS->HandleProtocol(script, &gEfiBootScriptSaveProtocolGuid, &old_interface),
            EFI_SUCCESS);
  fw->UninstallProtocol(script, gEfiBootScriptSaveProtocolGuid, old_interface);
  fw->InstallProfileProtocol({"s3-save-state", gEfiBootScriptSaveProtocolGuid});
  RecordResumeSwSmi(nullptr, nullptr);
  ASSERT_EQ(fw->s3_script().size(), 4u);
  const sim::ScriptEntry& last = fw->s3_script().back();
  EXPECT_EQ(last.source, "s3-save-state");
  EXPECT_EQ(last.address, 0xB2u);
  EXPECT_EQ(last.data, std::vector<uint8_t>{0xEA});
}

}  // namespace
}  // namespace coretest
