/*
 * Plays the controller's side of its command and data ports. A byte the host writes waits in the
 * input buffer until TakeInput passes it on; phase_ then says whether a data byte is an offset or
 * a value, and Answer queues a reply for the host. Beside this, current_ records the running
 * transaction, which moves to the log when the next command is written. The profile's faults cut
 * in at set points to lose answers, drop writes or stop the controller.
 */
#include "machine/embedded_controller.h"

#include <algorithm>

namespace sim {

namespace {

EcTransactionKind KindOf(uint8_t command) {
  switch (command) {
    case EmbeddedController::kReadCommand:
      return EcTransactionKind::kRead;
    case EmbeddedController::kWriteCommand:
      return EcTransactionKind::kWrite;
    default:
      return EcTransactionKind::kOther;
  }
}

}  // namespace

EmbeddedController::EmbeddedController(const SimClock& clock, const profile::EmbeddedController& ec,
                                       const profile::Battery& battery)
    : clock_(clock),
      present_(ec.present),
      delay_polls_(ec.answer_delay_polls),
      faults_(ec.faults),
      battery_(battery) {
  std::copy_n(ec.ram.begin(), std::min(ec.ram.size(), ram_.size()), ram_.begin());
  // Follows the copy, so the battery starts on RAM that already holds the profile's bytes.
  battery_.PowerOn(ram_);
  input_full_ = faults_.input_stuck_full;
}

void EmbeddedController::WriteCommand(uint8_t command) {
  // The previous transaction is closed here whether or not it completed; an incomplete one is what
  // marks the new command as a possible retry.
  if (has_current_) {
    log_.Add(current_);
    previous_ = current_;
    has_previous_ = true;
  }
  current_ = EcTransaction{};
  current_.time_ns = clock_.ns;
  current_.end_ns = clock_.ns + kAccessNs;
  current_.kind = KindOf(command);
  current_.command = command;
  // Counts a retry when the same command was given up before its offset. If the offset had been
  // sent, SetOffset decides, since the new offset is not known yet.
  if (has_previous_ && !previous_.completed && previous_.command == command &&
      !previous_.has_offset) {
    current_.attempt = previous_.attempt + 1;
  }
  has_current_ = true;
  input_full_ = true;
  input_is_command_ = true;
  input_byte_ = command;
  input_polls_ = 0;
  command_flag_ = true;
}

void EmbeddedController::WriteData(uint8_t value) {
  if (has_current_ && !current_.completed) current_.end_ns = clock_.ns + kAccessNs;
  input_full_ = true;
  input_is_command_ = false;
  input_byte_ = value;
  input_polls_ = 0;
  command_flag_ = false;
}

uint8_t EmbeddedController::ReadData() {
  if (output_full_) {
    if (has_current_ && !current_.completed) current_.end_ns = clock_.ns + kAccessNs;
    output_full_ = false;
    // A read transaction completes when the host fetches the answer, not when the controller gives
    // it. A write is left out: a byte fetched during it is no answer to it, and TakeData completes
    // it.
    if (has_current_ && !current_.completed && current_.kind != EcTransactionKind::kWrite) {
      current_.has_value = true;
      current_.value = output_byte_;
      Complete();
    }
  }
  return output_byte_;  // a read with OBF clear gives the stale byte, as hardware does
}

void EmbeddedController::TakeInput() {
  // With a limit of 3, three commands are taken and the fourth stays in the input buffer. Data
  // bytes are not held back by this test, so the third command can still finish.
  if (input_is_command_ && faults_.stop_after_transactions != 0 &&
      commands_taken_ >= faults_.stop_after_transactions) {
    stopped_ = true;  // from now on IBF stays set
    return;
  }
  input_full_ = false;
  if (input_is_command_) {
    BeginCommand(input_byte_);
  } else {
    TakeData(input_byte_);
  }
}

void EmbeddedController::BeginCommand(uint8_t command) {
  ++commands_taken_;
  // Commands count from 1, and 0 turns the fault off. The flag holds until the next command is
  // taken, so it covers the data bytes of this one.
  failing_ = faults_.fail_transaction != 0 && commands_taken_ == faults_.fail_transaction;
  if (failing_ && has_current_) current_.fault = true;
  // A new command abandons the one before it: an answer not yet delivered is dropped, and a data
  // byte still due would no longer be taken as its offset or value.
  answer_pending_ = false;
  phase_ = Phase::kIdle;
  switch (command) {
    case kReadCommand:
      phase_ = Phase::kReadOffset;
      break;
    case kWriteCommand:
      phase_ = Phase::kWriteOffset;
      break;
    case kBurstEnable:
      burst_ = true;
      Answer(kBurstAcknowledge);
      break;
    case kQuery:
      Answer(0);  // no event pending
      break;
    case kBurstDisable:
      burst_ = false;
      Complete();
      break;
    default:  // commands the firmware acts on without an answer
      Complete();
      break;
  }
}

void EmbeddedController::TakeData(uint8_t value) {
  switch (phase_) {
    case Phase::kReadOffset:
      SetOffset(value);
      phase_ = Phase::kIdle;
      // The RAM is read before Answer can drop the value, so a read of the request register
      // reaches the battery even when its answer is lost.
      Answer(ReadRam(value));
      break;
    case Phase::kWriteOffset:
      SetOffset(value);
      phase_ = Phase::kWriteValue;
      break;
    case Phase::kWriteValue:
      phase_ = Phase::kIdle;
      if (has_current_) {
        current_.has_value = true;
        current_.value = value;
      }
      // A failing write is logged with its value but leaves the RAM unchanged and stays
      // incomplete, so the same write sent again counts as a further attempt.
      if (!failing_) {
        WriteRam(offset_, value);
        Complete();
      }
      break;
    case Phase::kIdle:
      break;  // a stray byte: the EC ignores it
  }
}

void EmbeddedController::SetOffset(uint8_t offset) {
  offset_ = offset;
  if (!has_current_) return;
  current_.has_offset = true;
  current_.offset = offset;
  if (has_previous_ && !previous_.completed && previous_.command == current_.command &&
      previous_.has_offset) {
    // After an unanswered first read of offset 0x10, another of 0x10 is attempt 2, while one of
    // 0x11 starts again at 1.
    current_.attempt = previous_.offset == offset ? previous_.attempt + 1 : 1;
  }
}

void EmbeddedController::Answer(uint8_t value) {
  if (faults_.never_output_full || failing_) return;  // the answer is lost
  answer_pending_ = true;
  answer_byte_ = value;
  answer_polls_ = 0;
}

void EmbeddedController::Complete() {
  if (has_current_) current_.completed = true;
}

uint8_t EmbeddedController::ReadRam(uint8_t offset) {
  // Called before the fetch, so the byte returned is the one in ram_ after the battery has had its
  // turn.
  if (offset == SmartBattery::kRequestRegister) battery_.OnRequestRead(ram_);
  return ram_[offset];
}

void EmbeddedController::WriteRam(uint8_t offset, uint8_t value) {
  ram_[offset] = value;
  if (offset == SmartBattery::kRequestRegister) battery_.StartRequest(value, clock_.ns);
}

std::vector<EcTransaction> EmbeddedController::Transactions() const {
  std::vector<EcTransaction> transactions = log_.records();
  // The running transaction is not in the log yet; it is added last, even when the log is full,
  // and may be incomplete.
  if (has_current_) transactions.push_back(current_);
  return transactions;
}

}  // namespace sim
