// The driver's core routines on the simulated firmware: the firmware context of driver_static
// points at a fresh firmware for every test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/platform/firmware.h"
#include "firmware/firmware.h"

namespace coretest {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override {
    gST = nullptr;
    gBS = nullptr;
    gRT = nullptr;
    gImageHandle = nullptr;
  }

  void Start(sim::VariableStore variables) {
    fw.reset();
    fw = std::make_unique<sim::Firmware>(machine, std::move(variables));
    gImageHandle = fw->ImageHandle();
    gST = fw->SystemTable();
    gBS = gST->BootServices;
    gRT = gST->RuntimeServices;
  }

  profile::Profile machine;
  std::unique_ptr<sim::Firmware> fw;
};

}  // namespace coretest
