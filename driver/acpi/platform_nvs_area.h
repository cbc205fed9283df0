// The platform NVS area: 4 KiB of ACPI NVS memory below 4 GiB that the DSDT's control methods
// see as the system-memory operation region EXBU. It is allocated once at start-up, cleared when
// the ACPI tables are ready and filled at ready-to-boot. Fields are packed without alignment,
// multi-byte fields little-endian; every byte not named here stays zero.
#pragma once

#include "platform/efi_base.h"

constexpr UINTN PLATFORM_NVS_AREA_SIZE = 0x1000;

// Field offsets from the start of the area.
constexpr UINT32 NVS_SETUP_OPTION_89 = 0x099;           // 1: "Setup" byte 89 nonzero
constexpr UINT32 NVS_SETUP_OPTION_40 = 0x09B;           // 1: "Setup" byte 40 nonzero
constexpr UINT32 NVS_RESERVED_ZERO = 0x09C;             // always 0
constexpr UINT32 NVS_WLAN_VENDOR_ID = 0x09D;            // 16 bits
constexpr UINT32 NVS_WLAN_DEVICE_ID = 0x09F;            // 16 bits
constexpr UINT32 NVS_WLAN_SUBSYSTEM_VENDOR_ID = 0x0A1;  // 16 bits
constexpr UINT32 NVS_WLAN_SUBSYSTEM_ID = 0x0A3;         // 16 bits
constexpr UINT32 NVS_BLUETOOTH_VENDOR_ID = 0x0A5;       // 16 bits, the combo module's when found
constexpr UINT32 NVS_BLUETOOTH_PRODUCT_ID = 0x0A7;      // 16 bits
constexpr UINT32 NVS_AUX_USB_VENDOR_ID = 0x0A9;         // 16 bits
constexpr UINT32 NVS_AUX_USB_PRODUCT_ID = 0x0AB;        // 16 bits
constexpr UINT32 NVS_WIMAX_VENDOR_ID = 0x0AD;           // 16 bits
constexpr UINT32 NVS_WIMAX_PRODUCT_ID = 0x0AF;          // 16 bits
constexpr UINT32 NVS_MEMORY_ABOVE_4G = 0x0B5;           // 1: more than 4096 MB installed
constexpr UINT32 NVS_PLATFORM_READY = 0x0B6;            // 1
constexpr UINT32 NVS_PRODUCT_BCD_0 = 0x0B7;  // product data BCD bytes 0 to 3, or 0x20 0 0 0
constexpr UINT32 NVS_PRODUCT_BCD_1 = 0x0B8;
constexpr UINT32 NVS_PRODUCT_BCD_2 = 0x0B9;
constexpr UINT32 NVS_PRODUCT_BCD_3 = 0x0BA;
constexpr UINT32 NVS_CMOS_72_COPY = 0x0BC;          // lower-bank CMOS byte 0x72
constexpr UINT32 NVS_FILLER = 0x0BD;                // 0xFF in each byte
constexpr UINT32 NVS_FILLER_LENGTH = 37;            // 0x0BD to 0x0E1
constexpr UINT32 NVS_FILLER_END = 0x0E2;            // 0
constexpr UINT32 NVS_BOARD_SUBSYSTEM_BYTE = 0x0E4;  // bits 16 to 23 of the board subsystem ID
constexpr UINT32 NVS_PLATFORM_RECORD_BYTE = 0x400;  // 32 bits: platform record byte 0x14

// Start-up hook: allocates the area and publishes its address in "GNVS_PTR".
EFI_STATUS AllocatePlatformNvsArea(VOID* ImageHandle, VOID* SystemTable);

// The area, or null when it could not be had below 4 GiB.
UINT8* GetPlatformNvsArea(VOID);
