// The driver's core routines on the simulated platform: the firmware context of driver_static
// points at a fresh firmware for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/sim_platform.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }

  void Start(std::vector<profile::Variable> variables) {
    platform.reset();
    machine.variables = std::move(variables);
    platform = std::make_unique<testing_support::SimPlatform>(machine);
    fw = &platform->firmware();
  }

  profile::Profile machine;
  std::unique_ptr<testing_support::SimPlatform> platform;
  sim::Firmware* fw = nullptr;
};

}  // namespace coretest
