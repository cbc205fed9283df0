// Every call the firmware makes into the driver: the image's entry point and each notify function
// the event dispatcher runs, with the event it ran for, the TPL it ran at, what the host was
// doing at the time and when it began and ended on the machine's clock. This is what the
// firmware dispatched, recorded where it dispatched it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/efi_base.h"

namespace sim {

struct DriverCall {
  static constexpr size_t kEntryPoint = SIZE_MAX;
  size_t event = kEntryPoint;  // index into the event list, or kEntryPoint
  const void* function = nullptr;
  EFI_TPL tpl = 0;
  std::string moment;  // what the host was doing: "entry", "install smbios", "ready-to-boot", ...
  uint64_t sim_start_ns = 0;
  uint64_t sim_end_ns = 0;  // when it returned, or when the boot ended inside it (a halt)
  bool returned = false;
};

// Told as each call begins and returns, while it runs (the boot's trace times what runs inside).
class DriverCallObserver {
 public:
  virtual ~DriverCallObserver() = default;
  virtual void CallBegan(const DriverCall& call) = 0;
  virtual void CallEnded(const DriverCall& call) = 0;
};

class DriverCallLog {
 public:
  explicit DriverCallLog(std::function<uint64_t()> clock) : clock_(std::move(clock)) {}

  void SetMoment(std::string moment) { moment_ = std::move(moment); }
  void SetObserver(DriverCallObserver* observer) { observer_ = observer; }

  // Records the call around `call()`, which calls `function`.
  template <typename Call>
  void Run(size_t event, const void* function, EFI_TPL tpl, Call&& call) {
    const size_t index = Begin(event, function, tpl);
    call();
    End(index);
  }
  // Ends the calls the boot never returned from (it halted inside them) at the current time.
  void Finish();

  const std::vector<DriverCall>& calls() const { return calls_; }

 private:
  size_t Begin(size_t event, const void* function, EFI_TPL tpl);
  void End(size_t index);

  std::function<uint64_t()> clock_;
  DriverCallObserver* observer_ = nullptr;
  std::string moment_;
  std::vector<DriverCall> calls_;
  std::vector<size_t> open_;
};

}  // namespace sim
