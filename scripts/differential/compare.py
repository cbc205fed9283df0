"""The comparison of one machine: OVMF's outputs (from the RAM image and the variable flash copy)
against the simulator's (its report and dump files), as rows of output, OVMF, simulator and
verdict. A difference is "expected" only where an allow-list entry says why."""

import json
import os
import struct
import subprocess
import tempfile
import uuid
import zlib

import ram_image
import variable_store
from qemu_inputs import ADAPTED_NAMES, ADAPTER_GUID, GLOBAL_GUID

# Outputs no OVMF boot can show: listed, never silently left out.
NOT_COMPARED = [
    ("EC transactions and EC RAM", "QEMU has no EC"),
    ("the battery and its record", "QEMU has no EC to relay a battery"),
    ("SPD reads", "OVMF has no SMBus host controller protocol"),
    ("disk identity", "OVMF's disk information instances have their own private data"),
    ("the S3 resume script", "OVMF has no boot-script-save protocol, and no view of its own script"),
    ("hook order and timing", "OVMF shows no trace of the driver's hooks"),
    ("CMOS changes", "QEMU's RTC CMOS is not in the RAM image"),
    ("software SMIs", "QEMU keeps no record of writes to port 0xB2"),
    ("port I/O and PCI accesses", "not traced in QEMU"),
    ("pool left allocated", "OVMF does not report it"),
]
# Why a difference is expected, by output.
EXPECTED = {
    "variable GNVS_PTR": "a pointer: where each firmware's pool put the NVS area",
    "DSDT EXBU region offset": "a pointer: the NVS area's address",
}
ADAPTED_WHY = "the adapter keeps this name under its own GUID {6A1B7C2D-...}, the simulator under the global one"


def show(value):
    if value is None:
        return "absent"
    if isinstance(value, (bytes, bytearray)):
        if len(value) <= 12:
            return value.hex().upper() or "(empty)"
        return f"{len(value)} bytes, crc {zlib.crc32(value):08X}"
    text = str(value)
    if len(text) > 40:  # long texts shortened, a checksum of the whole kept
        return f"{text[:24]}... (crc {zlib.crc32(text.encode()):08X})"
    return text


class Table:
    def __init__(self):
        self.rows = []

    def add(self, output, ovmf, sim, expected_why=None, note=""):
        """`expected_why` explains a difference of the values; `note` says how OVMF's value was
        found and explains nothing."""
        if ovmf == sim:
            verdict, why = "same", note
        elif expected_why:
            verdict, why = "expected", expected_why
        else:
            verdict, why = "differs", ""
        self.rows.append({"output": output, "ovmf": show(ovmf), "simulator": show(sim),
                          "verdict": verdict, "why": why})


def _smbios_rows(table, image, sim_dir):
    _, _, _, ovmf_table = ram_image.find_smbios(image)
    sim_dump = open(os.path.join(sim_dir, "smbios.bin"), "rb").read()
    ovmf = {(k, h): b for k, h, b in ram_image.split_structures(ovmf_table)}
    sim = {(k, h): b for k, h, b in ram_image.split_structures(sim_dump[32:])}
    table.add("SMBIOS structure order", " ".join(f"{k}/{h:04X}" for k, h in ovmf),
              " ".join(f"{k}/{h:04X}" for k, h in sim))
    for key in sorted(set(ovmf) | set(sim), key=lambda kh: (kh[1], kh[0])):
        table.add(f"SMBIOS type {key[0]} handle 0x{key[1]:04X}", ovmf.get(key), sim.get(key))


def dump_file(kind, entry_point, table):
    """A `dmidecode --dump-bin` file: the entry point at 0 naming its table at 32."""
    ep = bytearray(entry_point)
    if kind == "2":
        struct.pack_into("<I", ep, 24, 32)
        ep[21] = 0
        ep[21] = (-sum(ep[16:31])) & 0xFF
        ep[4] = 0
        ep[4] = (-sum(ep[:ep[5]])) & 0xFF
    else:
        struct.pack_into("<Q", ep, 16, 32)
        ep[5] = 0
        ep[5] = (-sum(ep[:ep[6]])) & 0xFF
    return bytes(ep[:32]).ljust(32, b"\0") + table


def dmidecode_reading(dump):
    """dmidecode's decoding of a dump, from the first structure on (the header names the file)."""
    with tempfile.NamedTemporaryFile(suffix=".bin") as f:
        f.write(dump)
        f.flush()
        out = subprocess.run(["dmidecode", "--from-dump", f.name], capture_output=True,
                             text=True, check=True).stdout
    lines = out.splitlines()
    first = next((i for i, line in enumerate(lines) if line.startswith("Handle ")), len(lines))
    return "\n".join(lines[first:]).encode()


def _dmidecode_rows(table, image, sim_dir):
    kind, entry_point, _, ovmf_table = ram_image.find_smbios(image)
    ovmf = dmidecode_reading(dump_file(kind, entry_point, ovmf_table))
    sim = dmidecode_reading(open(os.path.join(sim_dir, "smbios.bin"), "rb").read())
    table.add("dmidecode's reading of the SMBIOS table", ovmf, sim)


def _acpi_rows(table, image, sim_dir, report):
    fadts = ram_image.find_tables(image, b"FACP")
    if not fadts:
        raise ram_image.ImageError("no FADT in the root table")
    pointers = ram_image.fadt_pointers(fadts[0][1])
    facs = ram_image.read_facs(image, pointers["firmware_ctrl"] or pointers["x_firmware_ctrl"])
    sim_facs = open(os.path.join(sim_dir, "facs1.bin"), "rb").read()
    table.add("FACS HardwareSignature", facs[8:12][::-1], sim_facs[8:12][::-1])
    dsdt = ram_image.read_table(image, pointers["x_dsdt"] or pointers["dsdt"], b"DSDT")
    sim_dsdt = open(os.path.join(sim_dir, "dsdt.aml"), "rb").read()
    region, sim_region = ram_image.find_operation_region(dsdt), ram_image.find_operation_region(sim_dsdt)
    table.add("DSDT EXBU region length", region and region["length"], sim_region and sim_region["length"])
    table.add("DSDT EXBU region offset", region and f"0x{region['offset']:X}",
              sim_region and f"0x{sim_region['offset']:X}", EXPECTED["DSDT EXBU region offset"])
    table.add("DSDT sums to zero", sum(dsdt) & 0xFF == 0, sum(sim_dsdt) & 0xFF == 0)

    def masked(aml, where):
        out = bytearray(aml)
        out[9] = 0
        if where:
            out[where["offset_at"]:where["offset_at"] + where["offset_width"]] = bytes(where["offset_width"])
        return bytes(out)
    table.add("DSDT bytes (region offset and checksum aside)", masked(dsdt, region), masked(sim_dsdt, sim_region))
    sim_nvs = open(os.path.join(sim_dir, "nvs.bin"), "rb").read()
    nvs = None
    if region and region["offset"] + len(sim_nvs) <= len(image):
        nvs = bytes(image[region["offset"]:region["offset"] + region["length"]])
    table.add("NVS area (at the EXBU region)", nvs, sim_nvs)


def _guid(text):
    return uuid.UUID(text.strip("{}"))


def _variable_rows(table, image, flash, report):
    ovmf = variable_store.live_variables(flash, variable_store.flash_store_offset(flash))
    for offset in variable_store.find_stores(image):
        try:
            found = variable_store.live_variables(image, offset)
        except variable_store.StoreError:
            continue
        if found and all(attributes & variable_store.NON_VOLATILE == 0 for attributes, _ in found.values()):
            ovmf.update(found)  # the volatile store
    sim = {(v["name"], _guid(v["guid"])): (int(v["attributes"], 16), bytes.fromhex(v["data"]))
           for v in report["variable_store"]}
    written = {(w["name"], _guid(w["guid"])) for w in report["variables"]}
    guids = {g for _, g in written | set(sim)} - {GLOBAL_GUID}
    keys = set(sim) | written | {k for k in ovmf if k[1] in guids}
    for name, guid in sorted(keys, key=lambda k: (k[0], str(k[1]))):
        ovmf_key, note = (name, guid), ""
        if guid == GLOBAL_GUID and name in ADAPTED_NAMES:
            ovmf_key, note = (name, ADAPTER_GUID), ADAPTED_WHY
        label = f"variable {name}"
        o, s = ovmf.get(ovmf_key), sim.get((name, guid))
        table.add(label + " attributes", o and f"0x{o[0]:02X}", s and f"0x{s[0]:02X}")
        table.add(label, o and o[1], s and s[1], EXPECTED.get(label), note)


def compare(image, flash, sim_dir):
    report = json.load(open(os.path.join(sim_dir, "report.json")))
    table = Table()
    sections = (("SMBIOS", lambda: _smbios_rows(table, image, sim_dir)),
                ("dmidecode", lambda: _dmidecode_rows(table, image, sim_dir)),
                ("ACPI", lambda: _acpi_rows(table, image, sim_dir, report)),
                ("variables", lambda: _variable_rows(table, image, flash, report)))
    for what, rows in sections:
        try:
            rows()
        except (ram_image.ImageError, variable_store.StoreError, OSError,
                subprocess.CalledProcessError) as error:
            table.rows.append({"output": what, "ovmf": "unreadable", "simulator": "",
                               "verdict": "differs", "why": str(error)})
    sim_area = bytes.fromhex(report["legacy_area"]["top_hex"])
    table.add("legacy area 0xFFFC0..0xFFFFF", bytes(image[0xFFFC0:0x100000]), sim_area)
    return table.rows
