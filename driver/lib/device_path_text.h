// Device path text: a device path rendered node by node into one narrow, zero-terminated text,
// for recognising a device by where it sits ("Acpi(a0341d0, 0)\PCI(12|0)\USB(3,0)\").
#pragma once

#include "platform/efi_device_path.h"

// The longest text one node renders to ("VenMedia(" + GUID + ")\" is 47 characters).
constexpr UINTN DEVICE_PATH_NODE_TEXT_SIZE = 64;
// Room of the whole text, terminator included.
constexpr UINTN DEVICE_PATH_TEXT_SIZE = 512;
// How far a path handed over without its size is walked at most.
constexpr UINTN DEVICE_PATH_MAX_WALK = 0x10000;

// Renders Path into a new pool buffer that the caller frees with FreePool. EFI_UNSUPPORTED
// (nothing stored) for a path that cannot be walked: a node shorter than its header or one that
// runs past Size bytes from Path. A text that would not fit in DEVICE_PATH_TEXT_SIZE ends after
// the last node that fits. EFI_OUT_OF_RESOURCES when the result cannot be allocated.
EFI_STATUS DevicePathToAsciiTextBounded(const EFI_DEVICE_PATH_PROTOCOL* Path, UINTN Size,
                                        CHAR8** Text);
// The same for a path whose size is not known: the walk ends at the end node and reads at most
// DEVICE_PATH_MAX_WALK bytes.
EFI_STATUS DevicePathToAsciiText(const EFI_DEVICE_PATH_PROTOCOL* Path, CHAR8** Text);

// One node of the renderer's type into Output (at least DEVICE_PATH_NODE_TEXT_SIZE bytes):
// the characters written, without the zero byte after them, or -1 when formatting fails.
// Subtypes the renderer does not know, and nodes too short for the fields their text shows,
// give the generic "DevicePath(Type t, SubType s)".
INTN HardwareNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output);
INTN AcpiNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output);
INTN MessagingNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output);
INTN MediaNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output);
INTN GenericNodeToText(const EFI_DEVICE_PATH_PROTOCOL* Node, CHAR8* Output);
