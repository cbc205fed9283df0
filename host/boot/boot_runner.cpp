/*
 * Runs one boot of a driver against a machine and firmware built as locals, so both are gone when
 * the function returns. What lasts from boot to boot is the caller's BootState: its variables and
 * CMOS image are loaded before the entry point and replaced by the boot's results at the end.
 * Between those steps the entry point runs, then the later moments, each announced to the trace
 * and the call log before it starts. A halt leaves this stretch by longjmp and joins the normal
 * path at the finishing steps, where the record is built.
 */
#include "boot/boot_runner.h"

#include <chrono>
#include <csetjmp>

#include "boot/hook_trace.h"
#include "boot/smbios_update_log.h"
#include "boot/record_builder.h"
#include "platform/arch.h"
#include "firmware/firmware.h"
#include "machine/machine.h"

namespace sim {
namespace {

// The driver module resolves the architecture seam against the program; naming the seam here
// keeps the linker from dropping it from programs that do not otherwise call it.
__attribute__((used)) const void* const kSeam[] = {reinterpret_cast<const void*>(&ArchIoRead8),
                                                   reinterpret_cast<const void*>(&ArchIoRead16),
                                                   reinterpret_cast<const void*>(&ArchIoRead32),
                                                   reinterpret_cast<const void*>(&ArchIoWrite8),
                                                   reinterpret_cast<const void*>(&ArchIoWrite16),
                                                   reinterpret_cast<const void*>(&ArchIoWrite32),
                                                   reinterpret_cast<const void*>(&ArchMmioRead8),
                                                   reinterpret_cast<const void*>(&ArchMmioRead16),
                                                   reinterpret_cast<const void*>(&ArchMmioRead32),
                                                   reinterpret_cast<const void*>(&ArchMmioWrite8),
                                                   reinterpret_cast<const void*>(&ArchMmioWrite16),
                                                   reinterpret_cast<const void*>(&ArchMmioWrite32),
                                                   reinterpret_cast<const void*>(&ArchWaitPortBits),
                                                   reinterpret_cast<const void*>(&ArchPmTimerDelay),
                                                   reinterpret_cast<const void*>(&ArchDeadLoop)};

// Lives on RunOneBoot's stack. The jump target is usable only while that call is active, and
// `halted` tells the two ways of arriving after the setjmp apart.
struct HaltPoint {
  std::jmp_buf where;
  bool halted = false;
};

// Handler the board calls with the HaltPoint as context. It does not return to its caller: the
// flag is set first because the jump abandons the rest of this function.
void HaltBoot(void* context) {
  auto* point = static_cast<HaltPoint*>(context);
  point->halted = true;
  std::longjmp(point->where, 1);
}

void SeedVariables(const profile::Profile& machine, BootState& state) {
  // A state is seeded once. On later boots the profile's values would otherwise overwrite what the
  // driver had stored under the same names.
  if (state.variables_seeded) {
    return;
  }
  state.variables.PutProfileVariables(machine.variables);
  state.variables_seeded = true;
}

// A boot starts with what the store kept over the reset: its non-volatile variables.
VariableStore NonVolatileCopy(const VariableStore& store) {
  // Filtering happens at the start of a boot, not at its end, so the state may still hold volatile
  // variables from the boot before. Seeded variables pass through here too: one without the
  // non-volatile attribute is missing even from the first boot.
  VariableStore kept;
  store.ForEachEntry([&kept](const std::u16string& name, const EFI_GUID& guid, uint32_t attributes,
                             const std::vector<uint8_t>& data) {
    if (attributes & EFI_VARIABLE_NON_VOLATILE) {
      kept.Set(name, guid, attributes, data.size(), data.data());
    }
  });
  return kept;
}

// What the host does next, told to the trace and to the firmware's record of its calls.
void EnterMoment(const std::string& moment, Firmware& firmware, HookTrace& trace) {
  trace.SetMoment(moment);
  firmware.driver_call_log().SetMoment(moment);
}

// Everything after the entry point: the protocols that come later, then the boot moments.
void ReplayMoments(const profile::Profile& machine, Firmware& firmware, HookTrace& trace) {
  // Each moment is named before its action runs, so that calls the driver makes in response are
  // filed under it. With two signals in the profile the name "ready-to-boot" is entered twice;
  // with zero the loop is skipped.
  for (const profile::ProtocolInstall& p : machine.protocols_after) {
    EnterMoment("install " + p.kind, firmware, trace);
    firmware.InstallProfileProtocol(p);
  }
  for (uint32_t i = 0; i < machine.ready_to_boot_signals; ++i) {
    EnterMoment("ready-to-boot", firmware, trace);
    firmware.SignalReadyToBoot();
  }
  if (machine.legacy_boot) {
    EnterMoment("legacy-boot", firmware, trace);
    firmware.SignalLegacyBoot();
  }
}

}  // namespace

BootRecord RunOneBoot(DriverModule& module, const profile::Profile& machine, int boot_number,
                      BootState& state, BootInspector* inspector, bool full_report) {
  // The caller passes the same module for boot after boot, so it is reset before anything else is
  // set up.
  module.Reset();
  Machine board(machine, boot_number);
  // No image is held before a state's first boot, and the board then keeps the contents it was
  // constructed with.
  if (state.cmos) {
    board.LoadCmos(*state.cmos);
  }
  Machine::SetCurrent(&board);
  SeedVariables(machine, state);
  // Taken after the kept image is loaded, so a comparison with the end of the boot shows this
  // boot's changes and not those of earlier ones.
  const std::vector<uint8_t> cmos_before = board.CmosBytes();

  Firmware firmware(machine, NonVolatileCopy(state.variables));
  firmware.AttachLegacySegments(board.legacy_segments());
  for (const profile::BootOverride& change : machine.boot_overrides) {
    // Overrides for other boot numbers, or without faults, are passed over. If several match this
    // boot, the last one replaces the earlier ones.
    if (change.boot == boot_number && change.faults) firmware.faults() = Faults(*change.faults);
  }
  if (!machine.smbios_dump.empty()) {
    firmware.smbios().LoadDump(machine.smbios_dump);
  }
  // Stalls arrive in microseconds and the board counts nanoseconds: a stall of 50 advances it by
  // 50000. No host time is waited here.
  firmware.SetStallHook([&board](UINTN us) { board.Advance(us * 1000); });
  firmware.SetClock([&board] { return board.TimeNs(); });
  for (const profile::ProtocolInstall& p : machine.protocols_before) {
    firmware.InstallProfileProtocol(p);
  }

  // The callbacks hold references to the firmware and board, which are declared earlier and
  // therefore destroyed after the trace.
  HookTrace trace(
      module, firmware.driver_call_log(),
      [&firmware] { return firmware.event_system().current_tpl(); },
      [&board] { return board.TimeNs(); });
  trace.CountReads([&board] { return board.port_trace().reads(board.ec_command_port()); });
  SmbiosUpdateLog smbios_updates(module, trace);
  HaltPoint halt;
  board.SetHaltHandler(HaltBoot, &halt);
  // The table as the firmware core built it, for the report's changed fields.
  const std::vector<SmbiosStructure> smbios_before =
      full_report ? firmware.smbios().Structures() : std::vector<SmbiosStructure>{};
  // Both clocks start after the set-up, so protocols installed beforehand do not count towards the
  // boot's time.
  const uint64_t start_ns = board.TimeNs();
  const auto host_start = std::chrono::steady_clock::now();
  // Volatile because it is assigned after setjmp and read after a possible longjmp; an ordinary
  // local would have an indeterminate value then. A halt inside the entry point leaves
  // EFI_NOT_READY, while a halt in a later moment keeps the status the entry point returned.
  volatile EFI_STATUS entry_status = EFI_NOT_READY;
  if (setjmp(halt.where) == 0) {
    EnterMoment("entry", firmware, trace);
    entry_status = firmware.StartImage(module.entry_point());
    // The moments follow whatever status the entry point returned, an error included.
    ReplayMoments(machine, firmware, trace);
  }
  // Halted and completed boots meet here, so both are finished and timed in the same way.
  firmware.driver_call_log().Finish();
  trace.Finish();
  const uint64_t spent_ns = board.TimeNs() - start_ns;
  const auto host_ns = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 std::chrono::steady_clock::now() - host_start)
                                                 .count());
  // Left in place, the handler would send a halt raised during the steps below back to the setjmp
  // and run the finishing steps a second time.
  board.SetHaltHandler(nullptr, nullptr);

  RecordInputs inputs{machine,     boot_number,  module,      firmware, board,  trace,
                      cmos_before, entry_status, halt.halted, spent_ns, host_ns};
  inputs.smbios_before = &smbios_before;
  inputs.smbios_updates = &smbios_updates;
  BootRecord record;
  if (full_report) {
    record = BuildRecord(inputs);
  } else {
    record.machine = machine.name;
    record.profile = machine.source;
    record.boot = boot_number;
    record.entry_status = entry_status;
    record.halted = halt.halted;
    record.sim_ns = spent_ns;
    record.host_ns = host_ns;
    record.full = false;
  }
  // The inspector gets the live objects after the record is built but before the state is taken.
  // Changes it makes to variables or CMOS therefore miss the record and carry over to the next
  // boot.
  if (inspector != nullptr) {
    inspector->AfterBoot(firmware, board);
  }
  state.variables = firmware.variables();
  state.cmos = board.CmosBytes();
  // The board is a local, so the global pointer to it must be cleared before returning.
  Machine::SetCurrent(nullptr);
  return record;
}

}  // namespace sim
