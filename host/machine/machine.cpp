#include "machine/machine.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace sim {

namespace {

constexpr uint16_t kCmosLowerIndex = 0x70, kCmosLowerData = 0x71, kCmosUpperIndex = 0x72,
                   kCmosUpperData = 0x73;
constexpr uint16_t kPciAddress = Machine::kPciAddressPort, kPciData = 0xCFC;
constexpr uint64_t kPmRegisterAddress = PmTimer::kRegisterAddress;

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
  static std::atomic<bool> answer = [] {
    const char* loops = std::getenv("PD_SIM_WAIT_LOOPS");
    return loops == nullptr || std::string_view(loops) != "1";
  }();
  return answer;
}

bool InRange(uint64_t address, uint64_t base, uint64_t size) {
  return address >= base && address - base < size;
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
    for (const auto& [offset, value] : override_.ec_ram) ec_.SetRam(offset, value);
  }
  SelectEcPorts();
}

Machine::~Machine() {
  if (Current() == this) SetCurrent(nullptr);
}

void Machine::SelectEcPorts() {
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
}

void Machine::SetHaltHandler(void (*handler)(void* ctx), void* ctx) {
  halt_handler_ = handler;
  halt_context_ = ctx;
}

void Machine::Halt() {
  ++halts_;
  if (halt_handler_ != nullptr) halt_handler_(halt_context_);
}

// ---- Port bus ----

void Machine::StartDelay(DelaySpan::Kind kind) {
  delays_.Add({kind, clock_.ns, clock_.ns + kIoCostNs, 1});
  last_delay_ = delays_.records().empty() ? nullptr : &delays_.back();
}

uint8_t Machine::PortRead(uint16_t port) {
  if (ec_.present()) {
    if (port == ec_command_port_) return ec_.ReadStatus();
    if (port == ec_data_port_) return ec_.ReadData();
  }
  if (IsPmTimerByte(port)) {
    NoteDelayRead(DelaySpan::kPmTimer);
    return pm_timer_.ReadCounterByte(static_cast<uint16_t>(port - pm_timer_.port()));
  }
  switch (port) {
    case kCmosLowerIndex:
      return cmos_.lower_index();
    case kCmosLowerData:
      return cmos_.ReadLowerData();
    case kCmosUpperIndex:
      return cmos_.upper_index();
    case kCmosUpperData:
      return cmos_.ReadUpperData();
    case PostCodePort::kPort:
      NoteDelayRead(DelaySpan::kPort80);
      return post_.Read();
    case SwSmiPort::kPort:
      return sw_smi_.Read();
    case IndexDataRegisters::kIndexPort:
      return index_registers_.index();
    case IndexDataRegisters::kDataPort:
      return index_registers_.ReadData();
    case kPciData:
    case kPciData + 1:
    case kPciData + 2:
    case kPciData + 3:
      return pci_.ReadData(port - kPciData);
    default:
      return kUnclaimedPort;
  }
}

void Machine::PortWrite(uint16_t port, uint8_t value) {
  if (ec_.present()) {
    if (port == ec_command_port_) return ec_.WriteCommand(value);
    if (port == ec_data_port_) return ec_.WriteData(value);
  }
  switch (port) {
    case kCmosLowerIndex:
      return cmos_.WriteLowerIndex(value);
    case kCmosLowerData:
      return cmos_.WriteLowerData(value);
    case kCmosUpperIndex:
      return cmos_.WriteUpperIndex(value);
    case kCmosUpperData:
      return cmos_.WriteUpperData(value);
    case PostCodePort::kPort:
      return post_.Write(value, clock_.ns);
    case SwSmiPort::kPort:
      return sw_smi_.Write(value, clock_.ns);
    case IndexDataRegisters::kIndexPort:
      return index_registers_.WriteIndex(value);
    case IndexDataRegisters::kDataPort:
      return index_registers_.WriteData(value, clock_.ns);
    case kPciData:
    case kPciData + 1:
    case kPciData + 2:
    case kPciData + 3:
      return pci_.WriteData(port - kPciData, value);
    default:
      return;  // unclaimed, or read-only like the PM timer
  }
}

uint32_t Machine::PortReadWide(uint16_t port, unsigned width) {
  if (width == 4 && port == kPciAddress) return pci_.address();
  if (width == 4 && IsPmTimerDoubleword(port)) return ReadPmTimerDoubleword();
  uint32_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    value |= uint32_t{PortRead(static_cast<uint16_t>(port + i))} << (8 * i);
  }
  return value;
}

void Machine::PortWriteWide(uint16_t port, unsigned width, uint32_t value) {
  if (width == 4 && port == kPciAddress) return pci_.WriteAddress(value);
  for (unsigned i = 0; i < width; ++i) {
    PortWrite(static_cast<uint16_t>(port + i), static_cast<uint8_t>(value >> (8 * i)));
  }
}

uint16_t Machine::In16(uint16_t port) {
  const auto value = static_cast<uint16_t>(PortReadWide(port, 2));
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

Machine::Mapping Machine::Map(uint64_t address) const {
  struct Window {
    Region region;
    uint64_t base;
    uint64_t size;
  };
  static constexpr Window kWindows[] = {
      {Region::kLegacySegments, LegacySegments::kBase, LegacySegments::kSize},
      {Region::kPciWindow, PciBus::kWindowBase, PciBus::kWindowSize},
      {Region::kStraps, StrapRegisters::kBase, StrapRegisters::kCount},
      {Region::kPmRegister, kPmRegisterAddress, PmTimer::kRegisterSize},
      {Region::kFlash, ProductDataFlash::kBase, ProductDataFlash::kSize},
  };
  for (const Window& window : kWindows) {
    if (window.region == Region::kPciWindow && !pci_window_) continue;
    if (InRange(address, window.base, window.size)) {
      return {window.region, address - window.base, window.size - (address - window.base)};
    }
  }
  return {};
}

uint8_t Machine::RegionRead(const Mapping& mapping) const {
  switch (mapping.region) {
    case Region::kPciWindow:
      return pci_.ReadWindow(static_cast<uint32_t>(mapping.offset));
    case Region::kLegacySegments:
      return legacy_segments_.Read(mapping.offset);
    case Region::kStraps:
      return straps_.Read(static_cast<unsigned>(mapping.offset));
    case Region::kPmRegister:
      return pm_timer_.ReadRegister(static_cast<unsigned>(mapping.offset));
    case Region::kFlash:
      return flash_.Read(mapping.offset);
    case Region::kNone:
      break;
  }
  return unassigned_memory_;
}

void Machine::RegionWrite(const Mapping& mapping, uint8_t value) {
  switch (mapping.region) {
    case Region::kPciWindow:
      return pci_.WriteWindow(static_cast<uint32_t>(mapping.offset), value);
    case Region::kLegacySegments:
      return legacy_segments_.Write(mapping.offset, 1, value, clock_.ns);
    case Region::kStraps:
      return straps_.Write(static_cast<unsigned>(mapping.offset), value);
    case Region::kPmRegister:
      return pm_timer_.WriteRegister(static_cast<unsigned>(mapping.offset), value);
    case Region::kFlash:
    case Region::kNone:
      return;  // flash is read-only; the caller logs both
  }
}

uint32_t Machine::MemoryRead(uint64_t address, unsigned width) {
  uint32_t value = 0;
  bool unmapped = false;
  for (unsigned i = 0; i < width; ++i) {
    const Mapping mapping = Map(address + i);
    unmapped |= mapping.region == Region::kNone;
    value |= uint32_t{RegionRead(mapping)} << (8 * i);
  }
  if (unmapped) unmapped_.Add({clock_.ns, address, value, static_cast<uint8_t>(width), false});
  if (Map(address).region == Region::kPciWindow) {
    pci_window_reads_.Add({clock_.ns, address, value, static_cast<uint8_t>(width), false});
  }
  clock_.ns += kMmioCostNs;
  return value;
}

void Machine::MemoryWrite(uint64_t address, unsigned width, uint32_t value) {
  const Mapping first = Map(address);
  if (first.region == Region::kLegacySegments && first.size >= width) {
    legacy_segments_.Write(first.offset, width, value, clock_.ns);  // one record if it is locked
  } else {
    bool unmapped = false, flash = false;
    for (unsigned i = 0; i < width; ++i) {
      const Mapping mapping = Map(address + i);
      unmapped |= mapping.region == Region::kNone;
      flash |= mapping.region == Region::kFlash;
      RegionWrite(mapping, static_cast<uint8_t>(value >> (8 * i)));
    }
    const uint8_t bytes = static_cast<uint8_t>(width);
    if (unmapped) unmapped_.Add({clock_.ns, address, value, bytes, true});
    if (flash) flash_.RecordWrite({clock_.ns, address, value, bytes});
  }
  clock_.ns += kMmioCostNs;
}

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
