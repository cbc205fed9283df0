/*
 * Routes port and memory accesses to whichever device claims the address, then logs them and
 * charges their time. The constructor builds the devices from the profile, applies the boot's EC
 * RAM overrides, picks the EC's ports from CMOS and only then fills the claim table; LoadCmos
 * repeats the last two steps. Port accesses pass through the table and end in TraceIo, while
 * memory accesses are assembled or split in MemoryRead and MemoryWrite, which advance the clock
 * themselves.
 */
#include "machine/machine.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace sim {

namespace {

// The battery of this boot: the last override for it that names one, else the profile's.
const profile::Battery& BatteryForBoot(const profile::Profile& profile, int boot_number) {
  const profile::Battery* battery = &profile.ec.battery;
  for (const profile::BootOverride& override_ : profile.boot_overrides) {
    if (override_.boot == boot_number && override_.battery) battery = &*override_.battery;
  }
  return *battery;
}

// Whether new machines answer whole waits; PD_SIM_WAIT_LOOPS=1 starts the process with no.
std::atomic<bool>& AnswerWaitsByDefault() {
  // The environment is read once, at the first call; later changes to it have no effect. Only the
  // exact text "1" turns answering off.
  static std::atomic<bool> answer = [] {
    const char* loops = std::getenv("PD_SIM_WAIT_LOOPS");
    return loops == nullptr || std::string_view(loops) != "1";
  }();
  return answer;
}

}  // namespace

Machine::Machine(const profile::Profile& profile, int boot_number)
    : cmos_(clock_, profile.rtc, profile.cmos, profile.decoding.cmos_upper_bank),
      ec_(clock_, profile.ec, BatteryForBoot(profile, boot_number)),
      pci_(profile.pci_devices),
      pm_timer_(clock_, profile.pm_timer),
      straps_(profile.straps),
      flash_(profile.product_data_first, profile.product_data_second),
      pci_window_(profile.decoding.pci_window),
      unassigned_memory_(profile.decoding.unassigned_memory),
      answer_waits_(AnswerWaitsByDefault().load(std::memory_order_relaxed)) {
  for (const profile::BootOverride& override_ : profile.boot_overrides) {
    if (override_.boot != boot_number) continue;
    // Unlike the battery, where one override wins, the RAM bytes of every override for this boot
    // are applied in order, so a later one replaces an earlier one at the same offset.
    for (const auto& [offset, value] : override_.ec_ram) ec_.SetRam(offset, value);
  }
  SelectEcPorts();
  ClaimDevices();
}

Machine::~Machine() {
  // Another machine may have become current since, and it must stay so.
  if (Current() == this) SetCurrent(nullptr);
}

void Machine::SelectEcPorts() {
  // Only bits 1 and 2 count, and only bit 1 set with bit 2 clear picks 0x62/0x66. A byte of 0xFA
  // gives 0x02 and that pair; 0xFF gives 0x06 and so 0x68/0x6C.
  const bool first_pair = (cmos_.Read(kEcPortSelectIndex) & 0x06) == 0x02;
  ec_command_port_ = first_pair ? 0x66 : 0x6C;
  ec_data_port_ = first_pair ? 0x62 : 0x68;
}

void Machine::SetAnswerWaitsByDefault(bool answer) {
  AnswerWaitsByDefault().store(answer, std::memory_order_relaxed);
}

void Machine::LoadCmos(const std::vector<uint8_t>& bytes) {
  cmos_.Load(bytes);
  SelectEcPorts();
  ClaimDevices();  // the EC's pair may have moved
}

void Machine::SetHaltHandler(void (*handler)(void* ctx), void* ctx) {
  halt_handler_ = handler;
  halt_context_ = ctx;
}

void Machine::Halt() {
  // Counted before the call, since the handler may never return here. With no handler set, Halt
  // simply returns to its caller.
  ++halts_;
  if (halt_handler_ != nullptr) halt_handler_(halt_context_);
}

// ---- Port bus ----

void Machine::StartDelay(DelaySpan::Kind kind) {
  delays_.Add({kind, clock_.ns, clock_.ns + kIoCostNs, 1});
  // Taken afresh after each Add, because a growing log may move its records and leave the old
  // pointer dangling.
  last_delay_ = delays_.records().empty() ? nullptr : &delays_.back();
}

uint8_t Machine::PortRead(uint16_t port) {
  const Claim* claim = devices_.Find(AddressSpace::kPort, port, 1, false);
  return claim != nullptr ? static_cast<uint8_t>(claim->read(*this, claim->Offset(port)))
                          : kUnclaimedPort;
}

void Machine::PortWrite(uint16_t port, uint8_t value) {
  const Claim* claim = devices_.Find(AddressSpace::kPort, port, 1, true);
  if (claim != nullptr) claim->write(*this, claim->Offset(port), 1, value);
}

uint32_t Machine::PortReadWide(uint16_t port, unsigned width) {
  const Claim* claim = devices_.Find(AddressSpace::kPort, port, width, false);
  if (claim != nullptr && claim->IsDoubleword()) return claim->read(*this, 0);
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    // The lowest port supplies the lowest byte, and the cast wraps port 0xFFFF round to 0. Reading
    // 0x34 and then 0x12 gives 0x1234.
    value |= uint32_t{PortRead(static_cast<uint16_t>(port + i))} << (8 * i);
  }
  return value;
}

void Machine::PortWriteWide(uint16_t port, unsigned width, uint32_t value) {
  const Claim* claim = devices_.Find(AddressSpace::kPort, port, width, true);
  if (claim != nullptr && claim->IsDoubleword()) return claim->write(*this, 0, width, value);
  for (unsigned i = 0; i < width; ++i) {
    PortWrite(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
  }
}

uint16_t Machine::In16(uint16_t port) {
  const auto value = static_cast<uint16_t>(PortReadWide(port, 2));
  // Comes after the access because TraceIo advances the clock: the device and the trace record
  // both see the time before the cost. The charge is one I/O cycle whatever the width.
  TraceIo(port, 2, false, value);
  return value;
}

void Machine::Out8(uint16_t port, uint8_t value) {
  PortWrite(port, value);
  TraceIo(port, 1, true, value);
}

void Machine::Out16(uint16_t port, uint16_t value) {
  PortWriteWide(port, 2, value);
  TraceIo(port, 2, true, value);
}

void Machine::Out32(uint16_t port, uint32_t value) {
  PortWriteWide(port, 4, value);
  TraceIo(port, 4, true, value);
}

// ---- Memory-mapped devices ----

uint32_t Machine::MemoryRead(uint64_t address, unsigned width) {
  uint32_t value = 0;
  bool unmapped = false;
  for (unsigned i = 0; i < width; ++i) {
    const Claim* claim = devices_.Find(AddressSpace::kMemory, address + i, 1, false);
    unmapped |= claim == nullptr;
    const uint32_t byte =
        claim != nullptr ? claim->read(*this, claim->Offset(address + i)) : unassigned_memory_;
    // Each byte is looked up separately, so an access may straddle two claims or run off the end
    // of one. With 0x34 and 0x12 from a device, two undecoded bytes and a fill of 0xFF, the result
    // is 0xFFFF1234, logged once as unmapped.
    value |= (byte & 0xFF) << (8 * i);
  }
  if (unmapped) unmapped_.Add({clock_.ns, address, value, static_cast<uint8_t>(width), false});
  // The first byte alone decides whether the access counts as a configuration window read.
  const Claim* first = devices_.Find(AddressSpace::kMemory, address, 1, false);
  if (first != nullptr && first->device == Device::kPci) {
    pci_window_reads_.Add({clock_.ns, address, value, static_cast<uint8_t>(width), false});
  }
  clock_.ns += kMmioCostNs;
  return value;
}

void Machine::MemoryWrite(uint64_t address, unsigned width, uint32_t value) {
  const Claim* first = devices_.Find(AddressSpace::kMemory, address, width, true);
  // A claim that wants whole writes gets the access in one call, but only if all its bytes fit.
  // One that runs past the claim's end is split, so that each remaining byte reaches its own
  // claimant or is noted as unmapped.
  if (first != nullptr && first->width == ClaimWidth::kBytesWholeWrites &&
      first->Room(address) >= width) {
    first->write(*this, first->Offset(address), width, value);
  } else {
    bool unmapped = false, flash = false;
    for (unsigned i = 0; i < width; ++i) {
      const Claim* claim = devices_.Find(AddressSpace::kMemory, address + i, 1, true);
      unmapped |= claim == nullptr;
      if (claim == nullptr) continue;
      flash |= claim->device == Device::kFlash;
      claim->write(*this, claim->Offset(address + i), 1, static_cast<uint8_t>(value >> (8 * i)));
    }
    const uint8_t bytes = static_cast<uint8_t>(width);
    if (unmapped) unmapped_.Add({clock_.ns, address, value, bytes, true});
    // One record for the whole access, with its full value and starting address, even though the
    // flash received it byte by byte.
    if (flash) flash_.RecordWrite({clock_.ns, address, value, bytes});
  }
  clock_.ns += kMmioCostNs;
}

// Narrowing loses nothing here or in Read16, as MemoryRead fills only the low `width` bytes.
uint8_t Machine::Read8(uint64_t address) {
  return static_cast<uint8_t>(MemoryRead(address, 1));
}
uint16_t Machine::Read16(uint64_t address) {
  return static_cast<uint16_t>(MemoryRead(address, 2));
}
uint32_t Machine::Read32(uint64_t address) {
  return MemoryRead(address, 4);
}
void Machine::Write8(uint64_t address, uint8_t value) {
  MemoryWrite(address, 1, value);
}
void Machine::Write16(uint64_t address, uint16_t value) {
  MemoryWrite(address, 2, value);
}
void Machine::Write32(uint64_t address, uint32_t value) {
  MemoryWrite(address, 4, value);
}

}  // namespace sim
