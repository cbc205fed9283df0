"""What QEMU is given for a profile, and what of a profile QEMU cannot be given. The profile's
facts come from `profile-facts` (the simulator's own loader). A profile is taken only when every
part of it is something this OVMF machine can be: the refusals name each part that is not."""

import struct
import uuid

import variable_store

GLOBAL_GUID = uuid.UUID("8be4df61-93ca-11d2-aa0d-00e098032b8c")
ADAPTER_GUID = uuid.UUID("6a1b7c2d-3e4f-4a5b-8c9d-0e1f2a3b4c5d")        # names OVMF refuses
ADAPTER_TEST_GUID = uuid.UUID("7a3c6e52-9b41-4d0f-a8e3-51c2d94b06f7")   # "TestDsdt"
# The names the adapter keeps under ADAPTER_GUID instead of the UEFI global variable GUID.
ADAPTED_NAMES = ("OEMDeviceStatus", "BTModuleID", "ComboBTModuleID", "WiMAXModuleID",
                 "SetupDefault", "PlatformLangDefault", "TimeOutDefault")
# The SMBIOS types QEMU builds itself for this machine, after the structures it is given.
QEMU_BUILT_TYPES = (4, 16, 17, 19, 32, 127)
NV_BS_RT = 0x7
NV_BS = 0x3
PRODUCT_DATA_FIRST = 0x41000   # the flash image offsets of the two product-data blocks
PRODUCT_DATA_SECOND = 0x42000
BLOCK = 0x1000
# The machine OVMF and the adapter are, as the profile must say it.
OVMF_MACHINE = {
    "straps": 0, "pm_timer_port": 0, "ec_present": False, "battery_present": False,
    "pci_functions": 0, "hobs": 0, "hob_list_end": True, "disks": 0, "spd": 0, "faults": 0,
    "boot_overrides": 0, "legacy_boot": False, "smbios_dump": "",
    "decoding": {"cmos_upper_bank": False, "pci_window": False, "unassigned_memory": 0},
    "uefi_global_names_only": True, "shadow_block_lock": True, "ready_to_boot_signals": 2,
    "protocols_before": ["smbios", "s3-save-state", "legacy-region", "acpi-support",
                         "platform-data", "platform-record"],
    "protocols_after": ["acpi-ready", "{45965BCF-74DC-4E65-97DE-356378193AD1}"],
    "platform_record": {"record": True, "byte_14": 0x51},
    "facs": [0], "tables": ["fadt1", "facs1", "dsdt"],
    "fadts": [{"length": 244, "version": 0x3E, "firmware_ctrl": 1, "x_firmware_ctrl": 0}],
}
WHY = {
    "straps": "non-zero board straps (QEMU's strap registers read 0)",
    "pm_timer_port": "a PM timer at a port (the register reads 0 in QEMU)",
    "ec_present": "an EC (QEMU has none)",
    "battery_present": "a battery (QEMU has no EC to relay one)",
    "pci_functions": "PCI functions (QEMU's q35 has its own; the driver's window is unassigned there)",
    "hobs": "HOBs (OVMF hands over its own list)",
    "hob_list_end": "a HOB list without its end",
    "disks": "disks (OVMF's disk information has its own private data)",
    "spd": "SPD EEPROMs (OVMF has no SMBus host controller protocol)",
    "faults": "injected firmware faults",
    "boot_overrides": "per-boot changes (one boot is compared)",
    "legacy_boot": "a legacy boot (OVMF has none)",
    "smbios_dump": "an SMBIOS dump file (give the structures)",
    "decoding": "machine decoding other than q35's (no upper CMOS bank, the window unassigned, reads 0)",
    "uefi_global_names_only": "variable-name rules other than OVMF's",
    "shadow_block_lock": "a legacy-region lock other than the chipset's 64 KiB F segment",
    "ready_to_boot_signals": "a number of ready-to-boot signals other than OVMF's two",
    "protocols_before": "protocols before the driver other than OVMF's and the adapter's",
    "protocols_after": "protocols after the driver other than the adapter's",
    "platform_record": "a platform record other than the adapter's",
    "facs": "FACS copies other than OVMF's one",
    "tables": "an ACPI table list other than OVMF's",
    "fadts": "FADTs other than OVMF's one",
}


def adapter_platform_data():
    text = b"OVMF platform data"
    return (text + bytes(range(1, 109 - len(text) + 1))).hex().upper()


def _usb_args(devices, refusals):
    args, ports, controller = [], set(), None
    for i, device in enumerate(devices):
        nodes = device["path"]["nodes"]
        shape = [n["node"] for n in nodes]
        where = f"USB device {i}"
        if (device["vendor"], device["product"]) != (0x0627, 0x0001):
            refusals.append(f"{where}: idVendor 0x{device['vendor']:04X} idProduct "
                            f"0x{device['product']:04X} (QEMU's USB keyboard is 0627:0001)")
            continue
        if device["descriptor_fails"] or not device["path"]["end"] or shape != ["acpi", "pci", "usb"]:
            refusals.append(f"{where}: a device path other than Acpi(PNP0A03)/Pci/Usb, or a failing descriptor")
            continue
        hid, uid, _ = nodes[0]["values"]
        pci_device, pci_function, _ = nodes[1]["values"]
        port, interface, _ = nodes[2]["values"]
        if (hid, uid) != (0x0A0341D0, 0) or interface != 0 or port > 3 or port in ports or \
                pci_device == 0 or pci_device == 5 or pci_device > 31 or pci_function > 7 or \
                (controller not in (None, (pci_device, pci_function))):
            refusals.append(f"{where}: a place QEMU's one xHCI controller cannot give")
            continue
        if controller is None:
            controller = (pci_device, pci_function)
            args += ["-device", f"qemu-xhci,id=xhci,bus=pcie.0,addr=0x{pci_device:x}.{pci_function},p2=4,p3=0"]
        ports.add(port)
        # QEMU counts the root ports from 1, the device path from 0.
        args += ["-device", f"usb-kbd,bus=xhci.0,port={port + 1}"]
    return args


def _smbios_files(structures, refusals):
    files, seen_built = [], False
    for i, text in enumerate(structures):
        blob = bytes.fromhex(text)
        if blob[0] in QEMU_BUILT_TYPES:
            seen_built = True
        elif seen_built:
            refusals.append(f"SMBIOS structure {i} (type {blob[0]}) after QEMU's own structures "
                            "(QEMU puts the ones it is given first)")
        else:
            files.append(blob)
    return files


def _variables(facts, refusals):
    out = []
    for v in facts["variables"]:
        guid, attributes = uuid.UUID(v["guid"].strip("{}")), v["attributes"]
        if attributes & 0x1 == 0:
            refusals.append(f"variable {v['name']}: volatile (the flash copy keeps non-volatile ones only)")
            continue
        if attributes & ~0x7:
            refusals.append(f"variable {v['name']}: attributes 0x{attributes:X} beyond NV+BS+RT")
            continue
        if guid == GLOBAL_GUID and v["name"] not in ADAPTED_NAMES:
            refusals.append(f"variable {v['name']} under the UEFI global variable GUID (OVMF "
                            "keeps its own boot options and keys there)")
            continue
        if guid == GLOBAL_GUID:
            guid = ADAPTER_GUID
        out.append((v["name"], guid, attributes, bytes.fromhex(v["data"])))
    return out


def driver_option(description, file_name):
    """A Driver#### load option: active, the description, the image on the FAT drive (a virtio
    disk at PCI 0:5.0, QEMU's fixed partition layout of a folder drive)."""
    def node(kind, sub, body):
        return struct.pack("<BBH", kind, sub, 4 + len(body)) + body
    path = (node(2, 1, struct.pack("<II", 0x0A0341D0, 0))            # Acpi(PNP0A03,0)
            + node(1, 1, bytes([0, 5]))                                 # Pci(0x5,0x0)
            + node(4, 1, struct.pack("<IQQ16sBB", 1, 0x3F, 0xFBFC1,     # HD(1,MBR,...)
                                     struct.pack("<I", 0xBE1AFDFA) + bytes(12), 1, 1))
            + node(4, 4, ("\\" + file_name + "\0").encode("utf-16-le"))
            + node(0x7F, 0xFF, b""))
    title = (description + "\0").encode("utf-16-le")
    return struct.pack("<IH", 1, len(path)) + title + path


def build(facts, vars_template):
    """(refusals, inputs): inputs hold the flash image, the SMBIOS files and the extra QEMU arguments."""
    refusals = []
    for key, want in OVMF_MACHINE.items():
        if facts[key] != want:
            refusals.append(WHY[key])
    if facts["platform_data"] != adapter_platform_data():
        refusals.append("platform data other than the adapter's")
    if any(b != "0" for b in facts["cmos"]):
        refusals.append("CMOS contents (QEMU's RTC keeps its own)")
    first = bytes.fromhex(facts["product_data_first"])
    if first != vars_template[PRODUCT_DATA_FIRST:PRODUCT_DATA_FIRST + BLOCK]:
        refusals.append("a first product-data block other than OVMF's fault-tolerant-write header")
    usb_args = _usb_args(facts["usb"], refusals)
    smbios = _smbios_files(facts["smbios_structures"], refusals)
    variables = _variables(facts, refusals)
    if refusals:
        return refusals, None
    variables += [
        ("TestDsdt", ADAPTER_TEST_GUID, NV_BS, bytes.fromhex(facts["dsdt"])),
        ("Driver0000", GLOBAL_GUID, NV_BS_RT, driver_option("platform adapter", "platform_adapter.efi")),
        ("Driver0001", GLOBAL_GUID, NV_BS_RT, driver_option("platform driver", "platform_driver.efi")),
        ("DriverOrder", GLOBAL_GUID, NV_BS_RT, struct.pack("<HH", 0, 1)),
    ]
    flash = bytearray(variable_store.append(vars_template, variables))
    flash[PRODUCT_DATA_SECOND:PRODUCT_DATA_SECOND + BLOCK] = bytes.fromhex(facts["product_data_second"])
    return [], {"flash": bytes(flash), "smbios": smbios, "args": usb_args}
