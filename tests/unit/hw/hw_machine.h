// A simulated machine per test: the test edits the profile, then Boot() builds the machine and
// makes it the one the driver's hardware accesses reach.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "profile/profile.h"

namespace hwtest {

class MachineTest : public ::testing::Test {
 protected:
  sim::Machine& Boot() {
    machine_ = std::make_unique<sim::Machine>(profile_);
    sim::Machine::SetCurrent(machine_.get());
    return *machine_;
  }
  void TearDown() override { sim::Machine::SetCurrent(nullptr); }

  sim::Machine& machine() const { return *machine_; }
  const sim::PortTrace& trace() const { return machine_->port_trace(); }

  // The recorded accesses of one port, in order.
  std::vector<sim::PortAccess> Accesses(uint16_t port, bool write) const {
    std::vector<sim::PortAccess> out;
    for (const sim::PortAccess& access : machine_->port_trace().records()) {
      if (access.port == port && access.write == write) out.push_back(access);
    }
    return out;
  }
  std::vector<uint32_t> WrittenValues(uint16_t port) const {
    std::vector<uint32_t> out;
    for (const sim::PortAccess& access : Accesses(port, true)) out.push_back(access.value);
    return out;
  }

  profile::Profile profile_;

 private:
  std::unique_ptr<sim::Machine> machine_;
};

}  // namespace hwtest
