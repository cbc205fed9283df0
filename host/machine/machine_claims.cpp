// Every device's ports and memory windows, claimed in one place. The order of the claims is the
// decoding's precedence: where two cover one address, the earlier answers, and a claim that does
// not take an access (a read-only one, for a write) lets it go on to the next.
#include "machine/machine.h"

namespace sim {

namespace {

constexpr uint16_t kCmosLowerIndex = 0x70, kCmosLowerData = 0x71, kCmosUpperIndex = 0x72,
                   kCmosUpperData = 0x73;
constexpr uint16_t kPciData = 0xCFC;

Claim Ports(uint16_t base, uint64_t size, Device device, Claim::Read read, Claim::Write write) {
  return {AddressSpace::kPort, base, size, ClaimWidth::kBytes, device, read, write};
}
Claim Doubleword(uint16_t port, Device device, Claim::Read read, Claim::Write write) {
  return {AddressSpace::kPort, port, 4, ClaimWidth::kDoublewordAtBase, device, read, write};
}
Claim Window(uint64_t base, uint64_t size, Device device, Claim::Read read, Claim::Write write,
             ClaimWidth width = ClaimWidth::kBytes) {
  return {AddressSpace::kMemory, base, size, width, device, read, write};
}

uint8_t Byte(uint32_t value) {
  return static_cast<uint8_t>(value);
}

}  // namespace

void Machine::ClaimDevices() {
  using M = Machine&;
  using Offset = uint64_t;
  devices_.Clear();
  const uint16_t timer = pm_timer_.port();  // 0: no timer

  // Whole-doubleword registers first: a doubleword access at their base reaches them as one
  // access, whatever byte claims below cover the same ports. The PCI address register leads: a
  // PM timer placed on 0xCF8 leaves doublewords there to the PCI address.
  devices_.Add(Doubleword(
      kPciAddressPort, Device::kPci, [](M m, Offset) -> uint32_t { return m.pci_.address(); },
      [](M m, Offset, unsigned, uint32_t v) { m.pci_.WriteAddress(v); }));
  // The timer's counter, its four bytes from one moment, even over the EC's ports. Read only: a
  // doubleword write there is split for the byte claims.
  if (timer != 0) {
    devices_.Add(Doubleword(
        timer, Device::kPmTimer, [](M m, Offset) -> uint32_t { return m.ReadPmTimerDoubleword(); },
        nullptr));
  }

  // The EC's pair before every other byte claim: the EC's traffic reaches it even where the
  // profile lays the timer's bytes over it.
  if (ec_.present()) {
    devices_.Add(Ports(
        ec_command_port_, 1, Device::kEc,
        [](M m, Offset) -> uint32_t { return m.ec_.ReadStatus(); },
        [](M m, Offset, unsigned, uint32_t v) { m.ec_.WriteCommand(Byte(v)); }));
    devices_.Add(Ports(
        ec_data_port_, 1, Device::kEc, [](M m, Offset) -> uint32_t { return m.ec_.ReadData(); },
        [](M m, Offset, unsigned, uint32_t v) { m.ec_.WriteData(Byte(v)); }));
  }
  // The timer's four counter bytes (wrapping past 0xFFFF), before the fixed ports below: a read
  // of a port they cover sees the counter, while writes there go on to the device underneath.
  if (timer != 0) {
    devices_.Add(Ports(
        timer, 4, Device::kPmTimer,
        [](M m, Offset lane) -> uint32_t {
          m.NoteDelayRead(DelaySpan::kPmTimer);
          return m.pm_timer_.ReadCounterByte(static_cast<unsigned>(lane));
        },
        nullptr));
  }
  // With no EC its command port still reads all ones as a status that never changes (a status
  // wait there is answered whole), after the timer's bytes, which take it when they cover it.
  if (!ec_.present()) {
    devices_.Add(Ports(
        ec_command_port_, 1, Device::kEc, [](M, Offset) -> uint32_t { return kUnclaimedPort; },
        nullptr));
  }

  // Fixed ports, none over another.
  devices_.Add(Ports(
      kCmosLowerIndex, 1, Device::kCmos,
      [](M m, Offset) -> uint32_t { return m.cmos_.lower_index(); },
      [](M m, Offset, unsigned, uint32_t v) { m.cmos_.WriteLowerIndex(Byte(v)); }));
  devices_.Add(Ports(
      kCmosLowerData, 1, Device::kCmos,
      [](M m, Offset) -> uint32_t { return m.cmos_.ReadLowerData(); },
      [](M m, Offset, unsigned, uint32_t v) { m.cmos_.WriteLowerData(Byte(v)); }));
  devices_.Add(Ports(
      kCmosUpperIndex, 1, Device::kCmos,
      [](M m, Offset) -> uint32_t { return m.cmos_.upper_index(); },
      [](M m, Offset, unsigned, uint32_t v) { m.cmos_.WriteUpperIndex(Byte(v)); }));
  devices_.Add(Ports(
      kCmosUpperData, 1, Device::kCmos,
      [](M m, Offset) -> uint32_t { return m.cmos_.ReadUpperData(); },
      [](M m, Offset, unsigned, uint32_t v) { m.cmos_.WriteUpperData(Byte(v)); }));
  devices_.Add(Ports(
      PostCodePort::kPort, 1, Device::kPostCode,
      [](M m, Offset) -> uint32_t {
        m.NoteDelayRead(DelaySpan::kPort80);
        return m.post_.Read();
      },
      [](M m, Offset, unsigned, uint32_t v) { m.post_.Write(Byte(v), m.clock_.ns); }));
  devices_.Add(Ports(
      SwSmiPort::kPort, 1, Device::kSwSmi, [](M m, Offset) -> uint32_t { return m.sw_smi_.Read(); },
      [](M m, Offset, unsigned, uint32_t v) { m.sw_smi_.Write(Byte(v), m.clock_.ns); }));
  devices_.Add(Ports(
      IndexDataRegisters::kIndexPort, 1, Device::kIndexData,
      [](M m, Offset) -> uint32_t { return m.index_registers_.index(); },
      [](M m, Offset, unsigned, uint32_t v) { m.index_registers_.WriteIndex(Byte(v)); }));
  devices_.Add(Ports(
      IndexDataRegisters::kDataPort, 1, Device::kIndexData,
      [](M m, Offset) -> uint32_t { return m.index_registers_.ReadData(); },
      [](M m, Offset, unsigned, uint32_t v) {
        m.index_registers_.WriteData(Byte(v), m.clock_.ns);
      }));
  devices_.Add(Ports(
      kPciData, 4, Device::kPci,
      [](M m, Offset lane) -> uint32_t { return m.pci_.ReadData(static_cast<unsigned>(lane)); },
      [](M m, Offset lane, unsigned, uint32_t v) {
        m.pci_.WriteData(static_cast<unsigned>(lane), Byte(v));
      }));

  // Memory windows, none over another. The legacy segments take a write inside them whole, so
  // that a locked one leaves one record.
  devices_.Add(Window(
      LegacySegments::kBase, LegacySegments::kSize, Device::kLegacySegments,
      [](M m, Offset at) -> uint32_t { return m.legacy_segments_.Read(at); },
      [](M m, Offset at, unsigned width, uint32_t v) {
        m.legacy_segments_.Write(at, width, v, m.clock_.ns);
      },
      ClaimWidth::kBytesWholeWrites));
  if (pci_window_) {
    devices_.Add(Window(
        PciBus::kWindowBase, PciBus::kWindowSize, Device::kPci,
        [](M m, Offset at) -> uint32_t { return m.pci_.ReadWindow(static_cast<uint32_t>(at)); },
        [](M m, Offset at, unsigned, uint32_t v) {
          m.pci_.WriteWindow(static_cast<uint32_t>(at), Byte(v));
        }));
  }
  devices_.Add(Window(
      StrapRegisters::kBase, StrapRegisters::kCount, Device::kStraps,
      [](M m, Offset at) -> uint32_t { return m.straps_.Read(static_cast<unsigned>(at)); },
      [](M m, Offset at, unsigned, uint32_t v) {
        m.straps_.Write(static_cast<unsigned>(at), Byte(v));
      }));
  // The register that names the timer's port: a write that moves the timer claims again.
  devices_.Add(Window(
      PmTimer::kRegisterAddress, PmTimer::kRegisterSize, Device::kPmTimer,
      [](M m, Offset at) -> uint32_t {
        return m.pm_timer_.ReadRegister(static_cast<unsigned>(at));
      },
      [](M m, Offset at, unsigned, uint32_t v) {
        const uint16_t before = m.pm_timer_.port();
        m.pm_timer_.WriteRegister(static_cast<unsigned>(at), Byte(v));
        if (m.pm_timer_.port() != before) m.ClaimDevices();
      }));
  // Read-only flash: writes are taken (and logged by the machine), not applied.
  devices_.Add(Window(
      ProductDataFlash::kBase, ProductDataFlash::kSize, Device::kFlash,
      [](M m, Offset at) -> uint32_t { return m.flash_.Read(at); },
      [](M, Offset, unsigned, uint32_t) {}));

  // The fast paths of In8, In32 and the wait answers, as the table has them.
  const Claim* status = devices_.Find(AddressSpace::kPort, ec_command_port_, 1, false);
  ec_status_port_ = status != nullptr && status->device == Device::kEc ? ec_command_port_ : kNoPort;
  const Claim* counter = devices_.Find(AddressSpace::kPort, timer, 4, false);
  timer_doubleword_port_ =
      counter != nullptr && counter->device == Device::kPmTimer && counter->IsDoubleword()
          ? timer
          : kNoPort;
}

}  // namespace sim
