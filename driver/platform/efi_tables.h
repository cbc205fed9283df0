// The system table, boot services and runtime services as the firmware lays them out.
// Slots the driver never calls are kept as opaque pointers so that every offset stays right.
#pragma once

#include "platform/efi_base.h"

// The 24 bytes (8 + 4 * 4) that open the system, boot services and runtime services tables. Under
// the UEFI specification CRC32 covers HeaderSize bytes with the CRC32 field itself counted as
// zero, so code that replaces a pointer in one of these tables has to zero the field, recalculate
// the checksum and store it.
struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
static_assert(sizeof(EFI_TABLE_HEADER) == 24, "table header");

// A 16-byte GUID and an 8-byte pointer, with no padding. The system table's array is walked with
// this 24-byte stride, so a wrong size would misread the second entry onward.
struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  VOID* VendorTable;
};
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24, "configuration table entry");

// A data pointer is as wide as a function pointer here, so the slot keeps its 8 bytes. It cannot
// be called until a typed signature takes its place.
typedef VOID* EFI_OPAQUE_SERVICE;

// Returns the previous level, which must be handed to RestoreTPL; nested raises are undone in
// reverse order.
typedef EFI_TPL(EFIAPI* EFI_RAISE_TPL)(EFI_TPL NewTpl);
typedef VOID(EFIAPI* EFI_RESTORE_TPL)(EFI_TPL OldTpl);
// The pool memory placed in Buffer belongs to the caller until it is passed to FreePool.
typedef EFI_STATUS(EFIAPI* EFI_ALLOCATE_POOL)(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID** Buffer);
typedef EFI_STATUS(EFIAPI* EFI_FREE_POOL)(VOID* Buffer);
typedef EFI_STATUS(EFIAPI* EFI_CREATE_EVENT)(UINT32 Type, EFI_TPL NotifyTpl,
                                             EFI_EVENT_NOTIFY NotifyFunction, VOID* NotifyContext,
                                             EFI_EVENT* Event);
typedef EFI_STATUS(EFIAPI* EFI_SIGNAL_EVENT)(EFI_EVENT Event);
typedef EFI_STATUS(EFIAPI* EFI_CLOSE_EVENT)(EFI_EVENT Event);
typedef EFI_STATUS(EFIAPI* EFI_CHECK_EVENT)(EFI_EVENT Event);
// Handle is read and written: if it points to a null handle, the firmware creates a new one and
// stores it there. The firmware keeps the Interface pointer itself, so the object behind it must
// outlive the installation.
typedef EFI_STATUS(EFIAPI* EFI_INSTALL_PROTOCOL_INTERFACE)(EFI_HANDLE* Handle,
                                                           const EFI_GUID* Protocol,
                                                           EFI_INTERFACE_TYPE InterfaceType,
                                                           VOID* Interface);
// Takes the handle by value, and Interface must be the same pointer that was installed, because it
// identifies the instance to remove.
typedef EFI_STATUS(EFIAPI* EFI_UNINSTALL_PROTOCOL_INTERFACE)(EFI_HANDLE Handle,
                                                             const EFI_GUID* Protocol,
                                                             VOID* Interface);
typedef EFI_STATUS(EFIAPI* EFI_REINSTALL_PROTOCOL_INTERFACE)(EFI_HANDLE Handle,
                                                             const EFI_GUID* Protocol,
                                                             VOID* OldInterface,
                                                             VOID* NewInterface);
// The returned interface still belongs to whoever installed it, so the caller does not free it.
typedef EFI_STATUS(EFIAPI* EFI_HANDLE_PROTOCOL)(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                                VOID** Interface);
// Event is signalled for later installations of Protocol, not for instances that already exist, so
// a caller that needs both also has to look once itself. Registration receives a key that the
// locate services accept to find the new instances.
typedef EFI_STATUS(EFIAPI* EFI_REGISTER_PROTOCOL_NOTIFY)(const EFI_GUID* Protocol, EFI_EVENT Event,
                                                         VOID** Registration);
// BufferSize counts bytes, not handles: capacity on input, size needed or used on output.
typedef EFI_STATUS(EFIAPI* EFI_LOCATE_HANDLE)(EFI_LOCATE_SEARCH_TYPE SearchType,
                                              const EFI_GUID* Protocol, VOID* SearchKey,
                                              UINTN* BufferSize, EFI_HANDLE* Buffer);
// The table is stored by pointer, so its memory must stay allocated. A GUID that is already
// present has its pointer replaced, and a null Table removes the entry.
typedef EFI_STATUS(EFIAPI* EFI_INSTALL_CONFIGURATION_TABLE)(const EFI_GUID* Guid, VOID* Table);
typedef EFI_STATUS(EFIAPI* EFI_STALL)(UINTN Microseconds);
// Unlike LocateHandle, this counts handles rather than bytes and allocates the array itself; the
// caller releases it with FreePool.
typedef EFI_STATUS(EFIAPI* EFI_LOCATE_HANDLE_BUFFER)(EFI_LOCATE_SEARCH_TYPE SearchType,
                                                     const EFI_GUID* Protocol, VOID* SearchKey,
                                                     UINTN* NoHandles, EFI_HANDLE** Buffer);
typedef EFI_STATUS(EFIAPI* EFI_LOCATE_PROTOCOL)(const EFI_GUID* Protocol, VOID* Registration,
                                                VOID** Interface);
typedef EFI_STATUS(EFIAPI* EFI_CALCULATE_CRC32)(const VOID* Data, UINTN DataSize, UINT32* Crc32);
typedef VOID(EFIAPI* EFI_COPY_MEM)(VOID* Destination, const VOID* Source, UINTN Length);
// Size comes before Value, the reverse of the C library's memset.
typedef VOID(EFIAPI* EFI_SET_MEM)(VOID* Buffer, UINTN Size, UINT8 Value);
typedef EFI_STATUS(EFIAPI* EFI_CREATE_EVENT_EX)(UINT32 Type, EFI_TPL NotifyTpl,
                                                EFI_EVENT_NOTIFY NotifyFunction,
                                                const VOID* NotifyContext,
                                                const EFI_GUID* EventGroup, EFI_EVENT* Event);

// The firmware fills this table, so a member's position is its meaning: slots may be given a type
// but not moved, added or dropped in the middle.
struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  EFI_RAISE_TPL RaiseTPL;
  EFI_RESTORE_TPL RestoreTPL;
  EFI_OPAQUE_SERVICE AllocatePages;
  EFI_OPAQUE_SERVICE FreePages;
  EFI_OPAQUE_SERVICE GetMemoryMap;
  EFI_ALLOCATE_POOL AllocatePool;
  EFI_FREE_POOL FreePool;
  EFI_CREATE_EVENT CreateEvent;
  EFI_OPAQUE_SERVICE SetTimer;
  EFI_OPAQUE_SERVICE WaitForEvent;
  EFI_SIGNAL_EVENT SignalEvent;
  EFI_CLOSE_EVENT CloseEvent;
  EFI_CHECK_EVENT CheckEvent;
  EFI_INSTALL_PROTOCOL_INTERFACE InstallProtocolInterface;
  EFI_REINSTALL_PROTOCOL_INTERFACE ReinstallProtocolInterface;
  EFI_UNINSTALL_PROTOCOL_INTERFACE UninstallProtocolInterface;
  EFI_HANDLE_PROTOCOL HandleProtocol;
  // Holds offset 160, which keeps RegisterProtocolNotify at 168.
  VOID* Reserved;
  EFI_REGISTER_PROTOCOL_NOTIFY RegisterProtocolNotify;
  EFI_LOCATE_HANDLE LocateHandle;
  EFI_OPAQUE_SERVICE LocateDevicePath;
  EFI_INSTALL_CONFIGURATION_TABLE InstallConfigurationTable;
  EFI_OPAQUE_SERVICE LoadImage;
  EFI_OPAQUE_SERVICE StartImage;
  EFI_OPAQUE_SERVICE Exit;
  EFI_OPAQUE_SERVICE UnloadImage;
  EFI_OPAQUE_SERVICE ExitBootServices;
  EFI_OPAQUE_SERVICE GetNextMonotonicCount;
  EFI_STALL Stall;
  EFI_OPAQUE_SERVICE SetWatchdogTimer;
  EFI_OPAQUE_SERVICE ConnectController;
  EFI_OPAQUE_SERVICE DisconnectController;
  EFI_OPAQUE_SERVICE OpenProtocol;
  EFI_OPAQUE_SERVICE CloseProtocol;
  EFI_OPAQUE_SERVICE OpenProtocolInformation;
  EFI_OPAQUE_SERVICE ProtocolsPerHandle;
  EFI_LOCATE_HANDLE_BUFFER LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL LocateProtocol;
  EFI_OPAQUE_SERVICE InstallMultipleProtocolInterfaces;
  EFI_OPAQUE_SERVICE UninstallMultipleProtocolInterfaces;
  EFI_CALCULATE_CRC32 CalculateCrc32;
  EFI_COPY_MEM CopyMem;
  EFI_SET_MEM SetMem;
  EFI_CREATE_EVENT_EX CreateEventEx;
};
// These checks catch a lost or extra slot at build time instead of as a call to the wrong service.
// An offset is 24 plus 8 for each slot before it: AllocatePool has five before it, so 24 + 5 * 8 =
// 64.
static_assert(offsetof(EFI_BOOT_SERVICES, RaiseTPL) == 24, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, AllocatePool) == 64, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, FreePool) == 72, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEvent) == 80, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, SignalEvent) == 104, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 112, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, InstallProtocolInterface) == 128, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 152, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, RegisterProtocolNotify) == 168, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, InstallConfigurationTable) == 192, "boot services");
static_assert(offsetof(EFI_BOOT_SERVICES, Stall) == 248, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, LocateHandleBuffer) == 312, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 320, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, CalculateCrc32) == 344, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, CopyMem) == 352, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, SetMem) == 360, "boot services layout");
static_assert(offsetof(EFI_BOOT_SERVICES, CreateEventEx) == 368, "boot services layout");
static_assert(sizeof(EFI_BOOT_SERVICES) == 376, "boot services size");

// DataSize is the buffer's capacity on input and the variable's size on output; a variable larger
// than the buffer yields an error and no data. Attributes may be null, as in ReadFeatureByteMask.
typedef EFI_STATUS(EFIAPI* EFI_GET_VARIABLE)(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                             UINT32* Attributes, UINTN* DataSize, VOID* Data);
// Enumeration starts with an empty name, and each call needs the name and GUID returned by the one
// before. VariableNameSize is in bytes, so a CHAR16 counts as two.
typedef EFI_STATUS(EFIAPI* EFI_GET_NEXT_VARIABLE_NAME)(UINTN* VariableNameSize,
                                                       CHAR16* VariableName, EFI_GUID* VendorGuid);
// A DataSize of 0 deletes the variable, unless the append attribute is set.
typedef EFI_STATUS(EFIAPI* EFI_SET_VARIABLE)(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                                             UINT32 Attributes, UINTN DataSize, const VOID* Data);

// Fourteen 8-byte slots after the header: 24 + 14 * 8 = 136. Position matters here just as in the
// boot services table.
struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  EFI_OPAQUE_SERVICE GetTime;
  EFI_OPAQUE_SERVICE SetTime;
  EFI_OPAQUE_SERVICE GetWakeupTime;
  EFI_OPAQUE_SERVICE SetWakeupTime;
  EFI_OPAQUE_SERVICE SetVirtualAddressMap;
  EFI_OPAQUE_SERVICE ConvertPointer;
  EFI_GET_VARIABLE GetVariable;
  EFI_GET_NEXT_VARIABLE_NAME GetNextVariableName;
  EFI_SET_VARIABLE SetVariable;
  EFI_OPAQUE_SERVICE GetNextHighMonotonicCount;
  EFI_OPAQUE_SERVICE ResetSystem;
  EFI_OPAQUE_SERVICE UpdateCapsule;
  EFI_OPAQUE_SERVICE QueryCapsuleCapabilities;
  EFI_OPAQUE_SERVICE QueryVariableInfo;
};
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetVariable) == 72, "runtime services layout");
static_assert(offsetof(EFI_RUNTIME_SERVICES, GetNextVariableName) == 80, "runtime services");
static_assert(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 88, "runtime services layout");
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136, "runtime services size");

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16* FirmwareVendor;
  // Four bytes at offset 32; the compiler pads four more so that the next handle starts at 40.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  VOID* ConIn;
  EFI_HANDLE ConsoleOutHandle;
  VOID* ConOut;
  EFI_HANDLE StandardErrorHandle;
  VOID* StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  UINTN NumberOfTableEntries;
  // Points to the first of NumberOfTableEntries consecutive entries. Installing a table may move
  // the array, so read both members afresh rather than keeping copies.
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
static_assert(offsetof(EFI_SYSTEM_TABLE, FirmwareRevision) == 32, "system table layout");
static_assert(offsetof(EFI_SYSTEM_TABLE, ConOut) == 64, "system table layout");
static_assert(offsetof(EFI_SYSTEM_TABLE, RuntimeServices) == 88, "system table layout");
static_assert(offsetof(EFI_SYSTEM_TABLE, BootServices) == 96, "system table layout");
static_assert(offsetof(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 104, "system table layout");
static_assert(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 112, "system table layout");
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120, "system table size");

// The signatures read as text in memory because the lowest byte is stored first: 0x49 is 'I', then
// 0x42 is 'B'.
constexpr UINT64 EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249ULL;      // "IBI SYST"
constexpr UINT64 EFI_BOOT_SERVICES_SIGNATURE = 0x56524553544f4f42ULL;     // "BOOTSERV"
constexpr UINT64 EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544e5552ULL;  // "RUNTSERV"

// If a driver's entry point returns an error the firmware unloads its image, so nothing may still
// refer to its code or data by then.
typedef EFI_STATUS(EFIAPI* EFI_IMAGE_ENTRY_POINT)(EFI_HANDLE ImageHandle,
                                                  EFI_SYSTEM_TABLE* SystemTable);
