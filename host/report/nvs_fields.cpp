/*
 * Names the byte ranges of the platform NVS area for the report, as a constant table without
 * logic.
 */
#include "report/nvs_fields.h"

namespace sim {

// Rows ascend by offset and do not overlap: filler's 37 bytes from 0x0BD end just before
// filler_end at 0x0E2. Gaps such as 0x0B1 to 0x0B4 belong to no row.
const std::vector<NvsField> kNvsFields = {
    {"setup_option_89", 0x099, 1, false},      {"setup_option_40", 0x09B, 1, false},
    {"reserved_09c", 0x09C, 1, false},         {"wlan_vendor_id", 0x09D, 2, false},
    {"wlan_device_id", 0x09F, 2, false},       {"wlan_subsystem_vendor_id", 0x0A1, 2, false},
    {"wlan_subsystem_id", 0x0A3, 2, false},    {"bluetooth_vendor_id", 0x0A5, 2, false},
    {"bluetooth_product_id", 0x0A7, 2, false}, {"aux_usb_vendor_id", 0x0A9, 2, false},
    {"aux_usb_product_id", 0x0AB, 2, false},   {"wimax_vendor_id", 0x0AD, 2, false},
    {"wimax_product_id", 0x0AF, 2, false},     {"memory_above_4g", 0x0B5, 1, false},
    {"platform_ready", 0x0B6, 1, false},       {"product_bcd", 0x0B7, 4, true},
    {"cmos_72_copy", 0x0BC, 1, false},         {"filler", 0x0BD, 37, true},
    {"filler_end", 0x0E2, 1, false},           {"board_subsystem_byte", 0x0E4, 1, false},
    {"platform_record_byte", 0x400, 4, false},
};

}  // namespace sim
