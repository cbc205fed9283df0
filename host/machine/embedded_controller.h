// The embedded controller as the ACPI EC interface shows it: a status register (read from the
// command port), an input buffer that software fills through the command or the data port, an
// output buffer read through the data port, and 256 bytes of RAM reached with the read (0x80)
// and write (0x81) commands. The EC takes an input byte only after `answer_delay_polls` status
// reads (IBF stays set until then) and puts an answer in the output buffer after as many
// more. Faults from the profile make it drop answers, keep IBF set, fail one transaction or die
// after a number of transactions. Every transaction (from a command write to its end) is logged.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/bounded_log.h"
#include "profile/profile.h"
#include "machine/sim_clock.h"
#include "machine/smart_battery.h"

namespace sim {

enum class EcTransactionKind : uint8_t { kRead, kWrite, kOther };

struct EcTransaction {
  uint64_t time_ns = 0;  // when the command byte was written
  uint64_t end_ns = 0;   // after its last access (a status poll, a data byte)
  EcTransactionKind kind = EcTransactionKind::kOther;
  uint8_t command = 0;
  bool has_offset = false;
  uint8_t offset = 0;
  bool has_value = false;
  uint8_t value = 0;          // the byte read or written
  uint64_t status_polls = 0;  // status reads while it was open
  uint32_t attempt = 1;       // 2 and up: a restart of an unfinished transaction
  bool completed = false;
  bool fault = false;  // failed on purpose (fail_transaction)
};

class EmbeddedController {
 public:
  static constexpr uint8_t kOutputFull = 0x01, kInputFull = 0x02, kCommandFlag = 0x08,
                           kBurstFlag = 0x10;
  static constexpr uint8_t kReadCommand = 0x80, kWriteCommand = 0x81, kBurstEnable = 0x82,
                           kBurstDisable = 0x83, kQuery = 0x84;
  // What one port access costs the machine (its I/O cycle), for the end of a transaction.
  static constexpr uint64_t kAccessNs = 1000;
  static constexpr uint8_t kBurstAcknowledge = 0x90;

  EmbeddedController(const SimClock& clock, const profile::EmbeddedController& ec,
                     const profile::Battery& battery);

  bool present() const { return present_; }

  // The command/status port and the data port. Inline: a status register is polled in a loop.
  uint8_t ReadStatus() {
    if (has_current_ && !current_.completed) {
      ++current_.status_polls;
      current_.end_ns = clock_.ns + kAccessNs;
    }
    Step();
    return static_cast<uint8_t>((output_full_ ? kOutputFull : 0) | (input_full_ ? kInputFull : 0) |
                                (command_flag_ ? kCommandFlag : 0) | (burst_ ? kBurstFlag : 0));
  }
  // The next status polls seen together, for a wait answered whole: how many of them only count
  // towards the EC's progress, the status staying what the last poll read (UINT64_MAX when nothing
  // is pending: a stopped EC, an input buffer stuck full, an idle interface).
  uint64_t QuietPolls() const {
    uint64_t quiet = UINT64_MAX;
    if (TakesInput()) quiet = delay_polls_ - std::min(input_polls_, delay_polls_);
    if (answer_pending_)
      quiet = std::min<uint64_t>(quiet, delay_polls_ - std::min(answer_polls_, delay_polls_));
    return quiet;
  }
  // `count` of those polls at once (at most QuietPolls()), the clock standing after the last.
  void SkipQuietPolls(uint64_t count) {
    if (has_current_ && !current_.completed) {
      current_.status_polls += count;
      current_.end_ns = clock_.ns;
    }
    if (TakesInput()) input_polls_ += static_cast<uint32_t>(count);
    if (answer_pending_) answer_polls_ += static_cast<uint32_t>(count);
  }
  void WriteCommand(uint8_t command);
  uint8_t ReadData();
  void WriteData(uint8_t value);

  // RAM as the EC itself sees it (the report, tests, boot overrides).
  const EcRam& ram() const { return ram_; }
  void SetRam(uint8_t offset, uint8_t value) { ram_[offset] = value; }
  SmartBattery& battery() { return battery_; }
  const SmartBattery& battery() const { return battery_; }

  // Every transaction so far, the open one included (bounded: the first few thousand).
  std::vector<EcTransaction> Transactions() const;
  uint64_t transaction_count() const { return log_.total() + (has_current_ ? 1 : 0); }
  bool stopped() const { return stopped_; }

 private:
  enum class Phase : uint8_t { kIdle, kReadOffset, kWriteOffset, kWriteValue };

  // The EC firmware's progress, which this model ties to status polls: a waiting input byte is
  // taken once it has waited the delay, then a pending answer appears once it has too.
  bool TakesInput() const { return input_full_ && !faults_.input_stuck_full && !stopped_; }
  void Step() {
    if (TakesInput()) {
      if (input_polls_ >= delay_polls_) {
        TakeInput();
      } else {
        ++input_polls_;
      }
    }
    if (answer_pending_) {
      if (answer_polls_ >= delay_polls_) {
        answer_pending_ = false;
        output_byte_ = answer_byte_;
        output_full_ = true;
      } else {
        ++answer_polls_;
      }
    }
  }
  void TakeInput();
  void BeginCommand(uint8_t command);
  void TakeData(uint8_t value);
  void SetOffset(uint8_t offset);
  void Answer(uint8_t value);
  void Complete();
  uint8_t ReadRam(uint8_t offset);
  void WriteRam(uint8_t offset, uint8_t value);

  const SimClock& clock_;
  bool present_;
  uint32_t delay_polls_;
  profile::EcFaults faults_;
  EcRam ram_{};
  SmartBattery battery_;

  // Interface state.
  bool input_full_ = false;
  bool input_is_command_ = false;
  uint8_t input_byte_ = 0;
  uint32_t input_polls_ = 0;
  bool output_full_ = false;
  uint8_t output_byte_ = 0;
  bool answer_pending_ = false;
  uint8_t answer_byte_ = 0;
  uint32_t answer_polls_ = 0;
  bool command_flag_ = false;
  bool burst_ = false;

  // EC firmware state.
  Phase phase_ = Phase::kIdle;
  uint8_t offset_ = 0;
  uint64_t commands_taken_ = 0;
  bool failing_ = false;  // the transaction in progress is the one to fail
  bool stopped_ = false;

  // The log.
  bool has_current_ = false;
  EcTransaction current_;
  bool has_previous_ = false;
  EcTransaction previous_;
  BoundedLog<EcTransaction> log_;
};

}  // namespace sim
