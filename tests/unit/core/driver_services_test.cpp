// Pool allocation, variables of unknown size and protocol callbacks, on the simulated firmware.
#include "core/driver_services.h"
#include "core/hook_list.h"
#include "core_fixture.h"
#include "platform/efi_guids.h"

namespace coretest {
namespace {

constexpr EFI_GUID kTestGuid = {0x1234ABCD, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};

// Byte i holds i * 7 modulo 256, so a copy that is cut short or shifted shows at its end: byte 414
// is 2898 modulo 256 = 82.
std::vector<profile::Variable> SetupOf(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7);
  return {testing_support::MakeVariable(u"Setup", gSetupVariableGuid, 7, data)};
}

using GetVariableAllocTest = CoreTest;

// The outstanding count is taken before the test frees anything, so it includes a caller's buffer
// that was kept.
struct AllocCase {
  const char* what;
  size_t stored;       // 0: the variable is missing
  size_t caller_size;  // size of the caller's own buffer, 0: none
  bool fail_allocation;
  EFI_STATUS status;
  size_t outstanding;  // pool blocks left afterwards
};

TEST_F(GetVariableAllocTest, TableOfCases) {
  // On success one block is left either way: a 16-byte buffer is freed and replaced, a 500-byte
  // one is kept and just its size drops to 415. A missing variable leaves the caller's buffer
  // allocated. When the replacement fails, the small buffer is already gone, so nothing is left.
  const AllocCase cases[] = {
      {"415 bytes, no buffer", 415, 0, false, EFI_SUCCESS, 1},
      {"missing, no buffer", 0, 0, false, EFI_NOT_FOUND, 0},
      {"missing, own buffer kept", 0, 16, false, EFI_NOT_FOUND, 1},
      {"buffer too small: replaced", 415, 16, false, EFI_SUCCESS, 1},
      {"buffer large enough: kept", 415, 500, false, EFI_SUCCESS, 1},
      {"replacement cannot be allocated", 415, 16, true, EFI_OUT_OF_RESOURCES, 0},
  };
  for (const AllocCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh firmware for each case, so the pool counts start from zero.
    Start(c.stored ? SetupOf(c.stored) : std::vector<profile::Variable>{});
    VOID* data = nullptr;
    UINTN size = c.caller_size;
    if (c.caller_size) {
      gBS->AllocatePool(EfiBootServicesData, c.caller_size, &data);
    }
    // Armed after the caller's own allocation, which would otherwise take the failure meant for
    // the replacement.
    if (c.fail_allocation) fw->faults().FailNth(sim::Faults::kAllocation, 1);
    UINT32 attributes = 0;
    EXPECT_EQ(GetVariableAlloc(u"Setup", &gSetupVariableGuid, &attributes, &size, &data), c.status);
    EXPECT_EQ(fw->OutstandingPool().size(), c.outstanding);
    EXPECT_TRUE(fw->bad_frees().empty());
    if (c.status == EFI_SUCCESS) {
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(size, 415u);
      EXPECT_EQ(attributes, 7u);
      EXPECT_EQ(static_cast<uint8_t*>(data)[414], static_cast<uint8_t>(414 * 7));
    }
    if (c.fail_allocation) {
      // The old buffer has been freed, so the pointer must be cleared or the caller would free it
      // a second time.
      EXPECT_EQ(data, nullptr);
    }
    // The buffer belongs to the caller after success, and also after a failed read that kept it.
    if (data != nullptr) gBS->FreePool(data);
  }
}

using PoolTest = CoreTest;

TEST_F(PoolTest, BootPoolIsBootServicesDataAndZeroedOnRequest) {
  auto* zeroed = static_cast<uint8_t*>(AllocateZeroBootPool(64));
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(zeroed[i], 0) << i;
  ASSERT_EQ(fw->OutstandingPool().size(), 1u);
  EXPECT_EQ(fw->OutstandingPool()[0].type, EfiBootServicesData);
  gBS->FreePool(zeroed);

  // The failure has to come back as a null pointer, without an attempt to zero the block.
  fw->faults().FailNth(sim::Faults::kAllocation, 1);
  EXPECT_EQ(AllocateZeroBootPool(64), nullptr);
  EXPECT_TRUE(fw->OutstandingPool().empty());
}

// A plain function pointer cannot carry a test's state, so the count is global and each test that
// uses it resets it first.
int gCallbackRuns;
VOID EFIAPI CountRun(EFI_EVENT, VOID*) {
  ++gCallbackRuns;
}

using CallbackTest = CoreTest;

TEST_F(CallbackTest, RegisteredCallbackRunsOnEachLaterInstall) {
  gCallbackRuns = 0;
  EFI_EVENT event = nullptr;
  VOID* key = nullptr;
  ASSERT_EQ(RegisterProtocolCallback(&kTestGuid, CountRun, nullptr, &event, &key), EFI_SUCCESS);
  // Registering alone does not run the callback.
  EXPECT_EQ(gCallbackRuns, 0);
  fw->InstallProtocol(kTestGuid, nullptr);
  fw->InstallProtocol(kTestGuid, nullptr);
  EXPECT_EQ(gCallbackRuns, 2);
  // The caller passes no task priority level; the helper sets TPL_CALLBACK itself.
  EXPECT_EQ(fw->events().back().tpl, TPL_CALLBACK);
}

// With CreateEvent failing nothing is registered: a later install wakes nobody.
TEST_F(CallbackTest, FailingCreateEventIsReturnedAndNothingIsRegistered) {
  gCallbackRuns = 0;
  fw->faults().FailNth(sim::Faults::kCreateEvent, 1);
  EFI_EVENT event = nullptr;
  VOID* key = nullptr;
  EXPECT_EQ(RegisterProtocolCallback(&kTestGuid, CountRun, nullptr, &event, &key),
            EFI_OUT_OF_RESOURCES);
  // The key is still the null it was set to, as registration was not reached.
  EXPECT_EQ(key, nullptr);
  fw->InstallProtocol(kTestGuid, nullptr);
  EXPECT_EQ(gCallbackRuns, 0);
  EXPECT_TRUE(fw->events().empty());
}

TEST_F(CallbackTest, ReadyToBootGroupEventWithoutNotifyStillJoinsTheGroup) {
  EFI_EVENT event = nullptr;
  // A null notify function is accepted here; the dispatch count below shows that the group's
  // signal still reaches the event.
  ASSERT_EQ(CreateReadyToBootGroupEvent(TPL_NOTIFY, nullptr, nullptr, &event), EFI_SUCCESS);
  fw->SignalReadyToBoot();
  ASSERT_EQ(fw->events().size(), 1u);
  EXPECT_EQ(fw->events()[0].dispatched, 1u);
  ASSERT_TRUE(fw->events()[0].group.has_value());
  EXPECT_EQ(std::memcmp(&*fw->events()[0].group, &gEfiEventReadyToBootGuid, 16), 0);
}

int gHookCalls;
EFI_STATUS CountingHook(VOID* a, VOID* b) {
  // The values 1 and 2 are markers that are compared but not dereferenced; they show that the list
  // hands both arguments on unchanged and in order.
  EXPECT_EQ(a, reinterpret_cast<VOID*>(1));
  EXPECT_EQ(b, reinterpret_cast<VOID*>(2));
  ++gHookCalls;
  return EFI_DEVICE_ERROR;  // a failing hook does not stop its list
}

TEST(HookListTest, RunsEveryEntryUpToTheNullOne) {
  const HOOK_FUNCTION empty[] = {nullptr};
  // The entry after the null one must stay unused: running it would make the count 4 instead of 3.
  const HOOK_FUNCTION three[] = {CountingHook, CountingHook, CountingHook, nullptr, CountingHook};
  gHookCalls = 0;
  RunHookList(empty, reinterpret_cast<VOID*>(1), reinterpret_cast<VOID*>(2));
  EXPECT_EQ(gHookCalls, 0);
  RunHookList(three, reinterpret_cast<VOID*>(1), reinterpret_cast<VOID*>(2));
  EXPECT_EQ(gHookCalls, 3);
  // A null first entry makes this an empty list, so running it calls nothing.
  EXPECT_EQ(LegacyBootHookList[0], nullptr);
}

}  // namespace
}  // namespace coretest
