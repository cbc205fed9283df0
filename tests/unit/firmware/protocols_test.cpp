/*
 * Exercises the protocol database of the simulated firmware through the boot services table:
 * installing, locating, uninstalling, notification and handle lookup. The addresses of the
 * fixture's ints serve as interfaces, so lookups are checked by comparing pointers and the ints'
 * values play no part. Notification tests tie a tagged event to a GUID and read what the shared
 * log recorded. Handles, keys and pool blocks made in one step are used by the next, so the order
 * of calls within a test matters.
 */
#include "firmware_fixture.h"

namespace fwtest {
namespace {

class ProtocolsTest : public FirmwareTest {
 protected:
  void SetUp() override {
    FirmwareTest::SetUp();
    log.bs = bs;
  }
  // A null handle asks for a new one, which the call writes to the local copy and this method
  // returns. Passing an existing handle adds the protocol to it instead.
  EFI_HANDLE Install(const EFI_GUID& guid, void* interface, EFI_HANDLE handle = nullptr) {
    EXPECT_EQ(bs->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface),
              EFI_SUCCESS);
    return handle;
  }
  NotifyLog log{};
  int one = 1, two = 2, three = 3;
};

TEST_F(ProtocolsTest, InstallHandleAndLocate) {
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, nullptr, nullptr), EFI_INVALID_PARAMETER);
  // Starts non-null so that the check after the failed lookup proves the pointer was cleared.
  void* found = &one;
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, nullptr, &found), EFI_NOT_FOUND);
  EXPECT_EQ(found, nullptr);

  EFI_HANDLE h = Install(kTestGuidA, &one);
  EXPECT_EQ(Install(kTestGuidB, &two, h), h) << "a second protocol on the same handle";
  // With no handle given this makes a second handle carrying the same GUID, so the lookup has two
  // candidates.
  Install(kTestGuidA, &three);
  ASSERT_EQ(bs->LocateProtocol(&kTestGuidA, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &one) << "the first instance installed";
  ASSERT_EQ(bs->HandleProtocol(h, &kTestGuidB, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &two);

  EFI_GUID guid = kTestGuidA;
  // The handle has held kTestGuidA since the first install; a different interface pointer does not
  // make the GUID acceptable again.
  EXPECT_EQ(bs->InstallProtocolInterface(&h, &guid, EFI_NATIVE_INTERFACE, &three),
            EFI_INVALID_PARAMETER)
      << "the same GUID twice on one handle";
  int not_a_handle = 0;
  EFI_HANDLE bogus = &not_a_handle;
  EXPECT_EQ(bs->InstallProtocolInterface(&bogus, &guid, EFI_NATIVE_INTERFACE, &three),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->HandleProtocol(bogus, &guid, &found), EFI_INVALID_PARAMETER);
  // A real handle that lacks the protocol is told apart from a bogus one: EFI_UNSUPPORTED here,
  // EFI_INVALID_PARAMETER above.
  EXPECT_EQ(bs->HandleProtocol(fw->ImageHandle(), &guid, &found), EFI_UNSUPPORTED);
}

TEST_F(ProtocolsTest, UninstallRemovesTheInstanceAndAnEmptyHandle) {
  EFI_HANDLE h = Install(kTestGuidA, &one);
  // GUID and interface pointer must both match. The refused call leaves the instance in place, or
  // the next uninstall would fail.
  EXPECT_EQ(bs->UninstallProtocolInterface(h, &kTestGuidA, &two), EFI_NOT_FOUND)
      << "another interface";
  EXPECT_EQ(bs->UninstallProtocolInterface(h, &kTestGuidA, &one), EFI_SUCCESS);
  void* found = nullptr;
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, nullptr, &found), EFI_NOT_FOUND);
  // The handle went away with its only protocol, so it now counts as an invalid handle and not as
  // one without the protocol.
  EXPECT_EQ(bs->HandleProtocol(h, &kTestGuidA, &found), EFI_INVALID_PARAMETER);
}

TEST_F(ProtocolsTest, RegisterProtocolNotifySignalsOnEachLaterInstall) {
  Install(kTestGuidA, &one);  // before the registration: not reported
  Tagged t{&log, "notify"};
  EFI_EVENT e = nullptr;
  ASSERT_EQ(bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &e), EFI_SUCCESS);
  void* key = nullptr;
  ASSERT_EQ(bs->RegisterProtocolNotify(&kTestGuidA, e, &key), EFI_SUCCESS);
  EXPECT_TRUE(log.calls.empty());

  void* found = nullptr;
  // A lookup by key sees only instances installed after the registration, so the first one stays
  // hidden although a lookup without a key would find it.
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, key, &found), EFI_NOT_FOUND);
  fw->InstallProtocol(kTestGuidB, &three);
  EXPECT_TRUE(log.calls.empty()) << "another GUID";
  fw->InstallProtocol(kTestGuidA, &two);
  Install(kTestGuidA, &three);
  // Both ways of installing signal the event. The 8 is TPL_CALLBACK, the level given to
  // CreateEvent.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"notify@8", "notify@8"}));

  // Each lookup moves the key on by one instance: first two, then three, then nothing is left.
  ASSERT_EQ(bs->LocateProtocol(&kTestGuidA, key, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &two);
  ASSERT_EQ(bs->LocateProtocol(&kTestGuidA, key, &found), EFI_SUCCESS);
  EXPECT_EQ(found, &three);
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, key, &found), EFI_NOT_FOUND);

  EXPECT_EQ(bs->RegisterProtocolNotify(&kTestGuidA, nullptr, &key), EFI_INVALID_PARAMETER);
  bs->CloseEvent(e);
  fw->InstallProtocol(kTestGuidA, &one);
  EXPECT_EQ(log.calls.size(), 2u) << "a closed event is not signalled";
}

TEST_F(ProtocolsTest, LocateHandleBufferGivesAPoolArrayTheCallerFrees) {
  EFI_HANDLE h1 = Install(kTestGuidA, &one);
  Install(kTestGuidB, &two);
  EFI_HANDLE h3 = Install(kTestGuidA, &three);
  // Taken after the installs, so the later comparisons count only the blocks that
  // LocateHandleBuffer leaves.
  size_t blocks = fw->OutstandingPool().size();

  UINTN count = 0;
  EFI_HANDLE* handles = nullptr;
  ASSERT_EQ(bs->LocateHandleBuffer(ByProtocol, &kTestGuidA, nullptr, &count, &handles),
            EFI_SUCCESS);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(handles[0], h1);
  EXPECT_EQ(handles[1], h3);
  ASSERT_EQ(fw->OutstandingPool().size(), blocks + 1);
  EXPECT_EQ(fw->OutstandingPool().back().size, 2 * sizeof(EFI_HANDLE));
  EXPECT_EQ(bs->FreePool(handles), EFI_SUCCESS);

  ASSERT_EQ(bs->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles), EFI_SUCCESS);
  EXPECT_EQ(count, 4u) << "the image handle and the three above";
  bs->FreePool(handles);

  EFI_GUID none = {0x1, 0x2, 0x3, {}};
  EXPECT_EQ(bs->LocateHandleBuffer(ByProtocol, &none, nullptr, &count, &handles), EFI_NOT_FOUND);
  EXPECT_EQ(bs->LocateHandleBuffer(ByProtocol, nullptr, nullptr, &count, &handles),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->LocateHandleBuffer(ByProtocol, &kTestGuidA, nullptr, nullptr, &handles),
            EFI_INVALID_PARAMETER);
  // Matching handles exist, so the error comes from the failed buffer allocation alone. The size
  // check after it shows that none of the refused calls kept a block.
  fw->faults().FailNth(sim::Faults::kAllocation, 1);
  EXPECT_EQ(bs->LocateHandleBuffer(ByProtocol, &kTestGuidA, nullptr, &count, &handles),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(fw->OutstandingPool().size(), blocks);
}

TEST_F(ProtocolsTest, LocateHandleReportsTheSizeNeeded) {
  EFI_HANDLE h = Install(kTestGuidA, &one);
  // A zero size with a null buffer asks for the size needed. The answer is passed on unchanged to
  // the second call, which must then succeed.
  UINTN size = 0;
  EXPECT_EQ(bs->LocateHandle(ByProtocol, &kTestGuidA, nullptr, &size, nullptr),
            EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, sizeof(EFI_HANDLE));
  EFI_HANDLE out = nullptr;
  EXPECT_EQ(bs->LocateHandle(ByProtocol, &kTestGuidA, nullptr, &size, &out), EFI_SUCCESS);
  EXPECT_EQ(out, h);
}

TEST_F(ProtocolsTest, LocateHandleByRegisterNotifyGivesEachNewHandleOnce) {
  EFI_EVENT e = nullptr;
  Tagged t{&log, "n"};
  bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, RecordNotify, &t, &e);
  void* key = nullptr;
  bs->RegisterProtocolNotify(&kTestGuidA, e, &key);
  EFI_HANDLE h = Install(kTestGuidA, &one);
  EFI_HANDLE out = nullptr;
  UINTN size = sizeof out;
  ASSERT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, key, &size, &out), EFI_SUCCESS);
  EXPECT_EQ(out, h);
  // Restores the full buffer size, so the second result depends only on the key, which has already
  // given out its one handle.
  size = sizeof out;
  EXPECT_EQ(bs->LocateHandle(ByRegisterNotify, nullptr, key, &size, &out), EFI_NOT_FOUND);
}

TEST_F(ProtocolsTest, NthProtocolCallFails) {
  EFI_HANDLE h = Install(kTestGuidA, &one);  // call 1
  // The fault strikes a single call: the first HandleProtocol fails, the same call repeated
  // succeeds, and the fired count stays at one.
  fw->faults().FailNth(sim::Faults::kProtocolCall, 2);
  void* found = nullptr;
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidA, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(bs->HandleProtocol(h, &kTestGuidA, &found), EFI_UNSUPPORTED);
  EXPECT_EQ(bs->HandleProtocol(h, &kTestGuidA, &found), EFI_SUCCESS);
  EXPECT_EQ(fw->faults().fired(sim::Faults::kProtocolCall), 1u);
}

TEST_F(ProtocolsTest, ProfileKindsInstallTheirFakes) {
  void* found = nullptr;
  fw->InstallProfileProtocol({"smbios", {}});
  ASSERT_EQ(bs->LocateProtocol(&gEfiSmbiosProtocolGuid, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, fw->smbios().protocol());
  // A marker has a null interface. The pointer still holds the SMBIOS protocol at this point, so
  // reading null afterwards shows that the lookup wrote it.
  fw->InstallProfileProtocol({"marker", kTestGuidB});
  EXPECT_EQ(bs->LocateProtocol(&kTestGuidB, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, nullptr);
  // A marker without a GUID is refused with the same exception type as an unknown kind.
  EXPECT_THROW(fw->InstallProfileProtocol({"marker", {}}), std::invalid_argument);
  EXPECT_THROW(fw->InstallProfileProtocol({"no-such-kind", {}}), std::invalid_argument);
}

}  // namespace
}  // namespace fwtest
