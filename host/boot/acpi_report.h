// What the operating system would see of the ACPI customisation after a boot: the NVS area and
// "GNVS_PTR", the region declaration in the DSDT, the DSDT checksum, the configuration digest
// and each FACS HardwareSignature.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim {

class Firmware;
struct ReportInputs;

// The address "GNVS_PTR" holds, when it is there and 4 bytes long.
std::optional<uint32_t> PublishedNvsAddress(Firmware& firmware);
// The 4096 bytes of the NVS area at the published address, when a live ACPI NVS pool block of
// that size starts there.
std::optional<std::vector<uint8_t>> NvsAreaBytes(Firmware& firmware);
// The DSDT as it is now; empty when the tables have none.
std::vector<uint8_t> CurrentDsdt(Firmware& firmware);

nlohmann::json AcpiSection(const ReportInputs& in);

}  // namespace sim
