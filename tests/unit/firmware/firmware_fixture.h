// A simulated firmware built from a small profile, reached through its service tables as the
// driver reaches it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firmware/firmware.h"
#include "platform/efi_guids.h"

namespace fwtest {

class FirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }

  void Boot(sim::VariableStore variables = {}) {
    fw.reset();
    fw = std::make_unique<sim::Firmware>(profile, std::move(variables));
    st = fw->SystemTable();
    bs = st->BootServices;
    rt = st->RuntimeServices;
  }

  profile::Profile profile;
  std::unique_ptr<sim::Firmware> fw;
  EFI_SYSTEM_TABLE* st = nullptr;
  EFI_BOOT_SERVICES* bs = nullptr;
  EFI_RUNTIME_SERVICES* rt = nullptr;
};

// What notify functions saw, in order: each entry names the event's tag and the TPL it ran at.
struct NotifyLog {
  EFI_BOOT_SERVICES* bs = nullptr;
  std::vector<std::string> calls;
};

struct Tagged {
  NotifyLog* log;
  std::string tag;
  EFI_EVENT signal_inside = nullptr;  // signalled by the notify function when set
  bool close_self = false;
  bool mark_end = false;  // logs "<tag>-end" when the notify function returns
};

inline VOID EFIAPI RecordNotify(EFI_EVENT event, VOID* context) {
  auto* t = static_cast<Tagged*>(context);
  EFI_TPL tpl = t->log->bs->RaiseTPL(TPL_HIGH_LEVEL);
  t->log->bs->RestoreTPL(tpl);
  t->log->calls.push_back(t->tag + "@" + std::to_string(tpl));
  if (t->signal_inside != nullptr) {
    t->log->bs->SignalEvent(t->signal_inside);
  }
  if (t->close_self) {
    t->log->bs->CloseEvent(event);
  }
  if (t->mark_end) {
    t->log->calls.push_back(t->tag + "-end");
  }
}

constexpr EFI_GUID kTestGuidA = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr EFI_GUID kTestGuidB = {
    0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};

}  // namespace fwtest
