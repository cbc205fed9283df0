// The smart-battery readers on arbitrary answers: EC RAM (presence bits, design values, whatever
// surrounds the data window), the battery's words and texts of any length and bytes, a block
// count the EC may overstate, and an EC slow to clear its request register. The input picks the
// record's request code (one field or all of them) and one more register read; every read goes
// into a buffer exactly as large as the caller's, and the record's texts must stay terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "hw/battery.h"
#include "support/input_layouts.h"
#include "support/sim_platform.h"

namespace {

std::unique_ptr<uint8_t[]> Exact(size_t size) {
  auto buffer = std::make_unique<uint8_t[]>(size);
  std::memset(buffer.get(), 0, size);
  return buffer;
}

bool Terminated(const CHAR16* text) {
  for (size_t i = 0; i < 40; ++i) {
    if (text[i] == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::BatteryInput input = fuzzing::DecodeBatteryInput(data, size);
  profile::Profile machine;
  machine.ec.ram = input.ram;
  machine.ec.battery = input.battery;
  machine.pm_timer.port = 0;  // delays count port 0x80 reads: the same waits at half the reads
  testing_support::SimPlatform platform(machine);

  auto record = std::make_unique<BATTERY_INFO_RECORD>();
  record->Request = input.request;
  FillBatteryInfoRecord(record.get());
  for (const CHAR16* text : {record->SerialDateText, record->ManufacturerName, record->DeviceName,
                             record->DeviceChemistry, record->SpecificationText}) {
    if (!Terminated(text)) __builtin_trap();
  }
  SmartBatteryRead(0, input.extra_register, input.extra_access % 4, Exact(32).get());
  return 0;
}
