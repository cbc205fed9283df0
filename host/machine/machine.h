// The simulated machine behind the architecture seam: the port bus, the memory-mapped devices
// and simulated time. Built from a profile for one boot; the seam (arch_host.cpp) reaches the
// machine set with SetCurrent.
//
// Time: every I/O access costs 1 us (an LPC cycle) and every memory-mapped access 100 ns (an
// uncached read or posted write on the chipset's bus). An access happens at the time before its
// cost is added.
//
// Decoding: every device claims its ports and memory windows in one table (device_map.h), filled
// by ClaimDevices (machine_claims.cpp), whose order is the precedence where claims overlap. Port
// accesses wider than a byte are split into byte accesses of consecutive ports, the way an 8-bit
// device sees them, except where a claim takes the whole doubleword (the PCI address register at
// 0xCF8, the PM timer's counter). Unclaimed ports read all ones; memory that nothing decodes reads
// the profile's unassigned-memory byte (all ones unless set), and the PCI configuration window
// can be left undecoded (a chipset whose window lies elsewhere).
#pragma once

#include <cstdint>
#include <vector>

#include "machine/bounded_log.h"
#include "machine/cmos.h"
#include "machine/device_map.h"
#include "machine/embedded_controller.h"
#include "machine/legacy_segments.h"
#include "machine/legacy_ports.h"
#include "machine/pci_bus.h"
#include "machine/pm_timer.h"
#include "machine/port_trace.h"
#include "machine/product_data_flash.h"
#include "profile/profile.h"
#include "machine/sim_clock.h"
#include "machine/strap_registers.h"

namespace sim {

// A busy-wait delay seen from outside: a run of back-to-back reads of the PM timer or of the
// delay port 0x80.
struct DelaySpan {
  enum Kind : uint8_t { kPmTimer, kPort80 } kind = kPmTimer;
  uint64_t start_ns = 0;
  uint64_t end_ns = 0;  // after the last read
  uint64_t reads = 0;
};

// A delay on the PM timer as the driver's loop makes it (ArchPmTimerDelay): one reading, then
// readings until the differences between consecutive ones (in difference_mask) sum to ticks that
// convert, as ticks * multiplier / divisor, to more than `microseconds`, or until stuck_readings
// differences of 0 in a row.
struct TimerDelay {
  uint16_t port = 0;
  uint32_t difference_mask = 0;
  uint32_t stuck_readings = 0;
  uint64_t microseconds = 0;
  uint64_t multiplier = 0;
  uint64_t divisor = 0;
};

struct TimerDelayEnd {
  uint64_t elapsed_ticks = 0;
  bool stuck = false;
};

struct MemoryAccess {
  uint64_t time_ns = 0;
  uint64_t address = 0;
  uint32_t value = 0;
  uint8_t width = 1;
  bool write = false;
};

class Machine {
 public:
  static constexpr uint64_t kIoCostNs = 1000;
  static constexpr uint64_t kMmioCostNs = 100;
  static constexpr uint8_t kEcPortSelectIndex = 0xE9;
  static constexpr uint16_t kPciAddressPort = 0xCF8;
  static constexpr uint8_t kUnclaimedPort = 0xFF;  // what a port that nothing decodes reads

  // Applies the profile's overrides for `boot_number`.
  explicit Machine(const profile::Profile& profile, int boot_number = 1);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  // The architecture seam. Reading the EC's status register and the PM timer, what polling and
  // delay loops do millions of times, is inline where the device table gives those ports to
  // them; every other port goes through the table.
  uint8_t In8(uint16_t port) {
    const uint8_t value = IsEcStatusRead(port) ? ReadEcStatus() : PortRead(port);
    TraceIo(port, 1, false, value);
    return value;
  }
  uint16_t In16(uint16_t port);
  uint32_t In32(uint16_t port) {
    const uint32_t value =
        IsPmTimerDoubleword(port) ? ReadPmTimerDoubleword() : PortReadWide(port, 4);
    TraceIo(port, 4, false, value);
    return value;
  }
  void Out8(uint16_t port, uint8_t value);
  void Out16(uint16_t port, uint16_t value);
  void Out32(uint16_t port, uint32_t value);
  uint8_t Read8(uint64_t address);
  uint16_t Read16(uint64_t address);
  uint32_t Read32(uint64_t address);
  void Write8(uint64_t address, uint8_t value);
  void Write16(uint64_t address, uint16_t value);
  void Write32(uint64_t address, uint32_t value);

  // Whole waits (wait_answers.cpp), answered from the device models when nothing can change the
  // outcome: every read the driver's loop would make is counted, traced and timed as that loop
  // would have it. Where a device could change the outcome they return false, having read
  // nothing, and the loop runs. Off with set_answer_waits(false), or for the machines made
  // after SetAnswerWaitsByDefault(false), which PD_SIM_WAIT_LOOPS=1 in the environment implies.
  bool WaitPortBits(uint16_t port, uint8_t mask, uint8_t wanted, uint32_t max_reads, uint8_t* last);
  bool PmTimerDelay(const TimerDelay& delay, TimerDelayEnd* end);
  void set_answer_waits(bool answer) { answer_waits_ = answer; }
  bool answer_waits() const { return answer_waits_; }
  // How many of each were answered (the rest were declined).
  uint64_t answered_status_waits() const { return answered_status_waits_; }
  uint64_t answered_timer_delays() const { return answered_timer_delays_; }
  static void SetAnswerWaitsByDefault(bool answer);

  // Simulated time.
  uint64_t TimeNs() const { return clock_.ns; }
  void Advance(uint64_t ns) { clock_.ns += ns; }

  // Devices.
  Cmos& cmos() { return cmos_; }
  EmbeddedController& ec() { return ec_; }
  PciBus& pci() { return pci_; }
  LegacySegments& legacy_segments() { return legacy_segments_; }
  PmTimer& pm_timer() { return pm_timer_; }
  StrapRegisters& straps() { return straps_; }
  ProductDataFlash& flash() { return flash_; }
  IndexDataRegisters& index_registers() { return index_registers_; }
  const PostCodePort& post_codes() const { return post_; }
  const Cmos& cmos() const { return cmos_; }
  const EmbeddedController& ec() const { return ec_; }
  const PciBus& pci() const { return pci_; }
  const LegacySegments& legacy_segments() const { return legacy_segments_; }
  const PmTimer& pm_timer() const { return pm_timer_; }
  const StrapRegisters& straps() const { return straps_; }
  const ProductDataFlash& flash() const { return flash_; }
  const IndexDataRegisters& index_registers() const { return index_registers_; }

  // The EC's port pair, chosen from CMOS byte 0xE9 at power-on (and again by LoadCmos).
  uint16_t ec_command_port() const { return ec_command_port_; }
  uint16_t ec_data_port() const { return ec_data_port_; }
  // Who answers which address, in the order that decides it.
  const DeviceMap& devices() const { return devices_; }

  // CMOS state between boots; LoadCmos belongs before the boot starts, like a power-on.
  std::vector<uint8_t> CmosBytes() const { return cmos_.Bytes(); }
  void LoadCmos(const std::vector<uint8_t>& bytes);

  const PortTrace& port_trace() const { return trace_; }
  const std::vector<SwSmi>& sw_smis() const { return sw_smi_.smis().records(); }
  const BoundedLog<DelaySpan>& delays() const { return delays_; }
  const BoundedLog<MemoryAccess>& unmapped_accesses() const { return unmapped_; }
  // Reads through the PCI express configuration window.
  const BoundedLog<MemoryAccess>& pci_window_reads() const { return pci_window_reads_; }

  // Halting: ArchDeadLoop calls the handler (which must not return to the driver).
  void SetHaltHandler(void (*handler)(void* ctx), void* ctx);
  void Halt();
  uint32_t halt_count() const { return halts_; }

  static Machine* Current();
  static void SetCurrent(Machine* machine);

 private:
  void SelectEcPorts();
  // Fills the device table from the devices as they stand, and the fast paths derived from it.
  void ClaimDevices();
  uint8_t PortRead(uint16_t port);
  void PortWrite(uint16_t port, uint8_t value);
  uint32_t PortReadWide(uint16_t port, unsigned width);
  void PortWriteWide(uint16_t port, unsigned width, uint32_t value);
  void TraceIo(uint16_t port, unsigned width, bool write, uint32_t value) {
    trace_.Record(clock_.ns, value, port, static_cast<uint8_t>(width), write);
    clock_.ns += kIoCostNs;
  }

  // Whether a byte read of `port` reaches the EC's status register (all ones with no EC), and a
  // doubleword read the PM timer's counter: what the device table says, kept as one port each.
  bool IsEcStatusRead(uint16_t port) const { return port == ec_status_port_; }
  bool IsPmTimerDoubleword(uint16_t port) const { return port == timer_doubleword_port_; }
  uint8_t ReadEcStatus() { return ec_.present() ? ec_.ReadStatus() : kUnclaimedPort; }
  // The four bytes of the PM timer's counter at one moment, read once.
  uint32_t ReadPmTimerDoubleword() {
    NoteDelayRead(DelaySpan::kPmTimer);
    return pm_timer_.CounterAt(clock_.ns);
  }

  // Reads of one delay source a few accesses apart belong to one delay.
  void NoteDelayRead(DelaySpan::Kind kind) {
    constexpr uint64_t kSameDelayGapNs = 4 * kIoCostNs;
    DelaySpan* last = last_delay_;
    if (last != nullptr && last->kind == kind && clock_.ns <= last->end_ns + kSameDelayGapNs) {
      last->end_ns = clock_.ns + kIoCostNs;
      ++last->reads;
      return;
    }
    StartDelay(kind);
  }
  void StartDelay(DelaySpan::Kind kind);

  // `count` reads of one port one I/O cycle apart from now, the i-th reading value_at(i).
  template <typename ValueAt>
  void TraceReadRun(uint16_t port, uint8_t width, uint64_t count, ValueAt value_at) {
    trace_.RecordRun(clock_.ns, kIoCostNs, count, port, width, false, value_at);
    clock_.ns += count * kIoCostNs;
  }
  bool AnswersTimerDelay(const TimerDelay& delay) const;

  uint32_t MemoryRead(uint64_t address, unsigned width);
  void MemoryWrite(uint64_t address, unsigned width, uint32_t value);

  SimClock clock_;
  PortTrace trace_;
  Cmos cmos_;
  EmbeddedController ec_;
  PciBus pci_;
  PmTimer pm_timer_;
  StrapRegisters straps_;
  ProductDataFlash flash_;
  LegacySegments legacy_segments_;
  PostCodePort post_;
  SwSmiPort sw_smi_;
  IndexDataRegisters index_registers_;
  DeviceMap devices_;
  // Derived from devices_ by ClaimDevices; kNoPort when the table gives the port to another.
  static constexpr uint32_t kNoPort = 0x10000;
  uint32_t ec_status_port_ = kNoPort;
  uint32_t timer_doubleword_port_ = kNoPort;
  BoundedLog<MemoryAccess> unmapped_;
  BoundedLog<DelaySpan> delays_;
  DelaySpan* last_delay_ = nullptr;  // the latest record delays_ keeps, which a read may extend
  BoundedLog<MemoryAccess> pci_window_reads_;
  bool pci_window_ = true;
  uint8_t unassigned_memory_ = 0xFF;
  uint16_t ec_command_port_ = 0x6C;
  uint16_t ec_data_port_ = 0x68;
  void (*halt_handler_)(void*) = nullptr;
  void* halt_context_ = nullptr;
  uint32_t halts_ = 0;
  bool answer_waits_ = true;
  uint64_t answered_status_waits_ = 0;
  uint64_t answered_timer_delays_ = 0;
};

}  // namespace sim
