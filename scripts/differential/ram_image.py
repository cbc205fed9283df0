"""The firmware's outputs in a RAM image of a booted machine (physical address = file offset):
the ACPI tables reached from the RSDP (XSDT or RSDT, FADT, FACS, DSDT), the DSDT's EXBU
operation region, and the SMBIOS table reached from its entry point. Every address and length
comes from the image and is checked against it before it is read."""

import struct

ACPI_HEADER = 36


class ImageError(Exception):
    pass


def _read(image, address, length, what):
    if address < 0 or length < 0 or address + length > len(image):
        raise ImageError(f"{what} at 0x{address:X}, {length} bytes, lies outside the image")
    return bytes(image[address:address + length])


def _sums_to_zero(data):
    return sum(data) & 0xFF == 0


def _scan(image, anchor, step=16):
    """The offsets of `anchor` at multiples of `step`."""
    at = image.find(anchor)
    while at >= 0:
        if at % step == 0:
            yield at
        at = image.find(anchor, at + 1)


# ---- ACPI ----

def find_rsdp(image):
    """The first RSDP with right checksums: (address, revision, rsdt, xsdt)."""
    for at in _scan(image, b"RSD PTR "):
        if at + 20 > len(image) or not _sums_to_zero(image[at:at + 20]):
            continue
        revision = image[at + 15]
        rsdt = struct.unpack_from("<I", image, at + 16)[0]
        xsdt = 0
        if revision >= 2 and at + 36 <= len(image):
            length = struct.unpack_from("<I", image, at + 20)[0]
            if length < 36 or at + length > len(image) or not _sums_to_zero(image[at:at + length]):
                continue
            xsdt = struct.unpack_from("<Q", image, at + 24)[0]
        return at, revision, rsdt, xsdt
    raise ImageError("no RSDP with a right checksum in the image")


def read_table(image, address, signature=None):
    """The whole ACPI table at `address` (its Length bytes)."""
    header = _read(image, address, ACPI_HEADER, "ACPI table header")
    if signature is not None and header[:4] != signature:
        raise ImageError(f"no {signature.decode()} at 0x{address:X} (found {header[:4]!r})")
    length = struct.unpack_from("<I", header, 4)[0]
    if length < ACPI_HEADER:
        raise ImageError(f"{header[:4]!r} at 0x{address:X} says it is {length} bytes long")
    return _read(image, address, length, header[:4].decode("latin-1"))


def root_entries(image, rsdp):
    _, _, rsdt, xsdt = rsdp
    if xsdt:
        table, width, fmt = read_table(image, xsdt, b"XSDT"), 8, "<Q"
    else:
        table, width, fmt = read_table(image, rsdt, b"RSDT"), 4, "<I"
    body = table[ACPI_HEADER:]
    return [struct.unpack_from(fmt, body, i)[0] for i in range(0, len(body) - width + 1, width)]


def find_tables(image, signature):
    rsdp = find_rsdp(image)
    found = []
    for address in root_entries(image, rsdp):
        if address + 4 <= len(image) and image[address:address + 4] == signature:
            found.append((address, read_table(image, address)))
    return found


def fadt_pointers(fadt):
    """FIRMWARE_CTRL, DSDT, X_FIRMWARE_CTRL and X_DSDT (0 where the table is too short)."""
    def field(offset, fmt):
        size = struct.calcsize(fmt)
        return struct.unpack_from(fmt, fadt, offset)[0] if len(fadt) >= offset + size else 0
    return {"firmware_ctrl": field(36, "<I"), "dsdt": field(40, "<I"),
            "x_firmware_ctrl": field(132, "<Q"), "x_dsdt": field(140, "<Q")}


def read_facs(image, address):
    header = _read(image, address, 8, "FACS")
    if header[:4] != b"FACS":
        raise ImageError(f"no FACS at 0x{address:X}")
    length = struct.unpack_from("<I", header, 4)[0]
    if length < 12:
        raise ImageError(f"the FACS at 0x{address:X} says it is {length} bytes long")
    return _read(image, address, length, "FACS")


# AML: ExtOpPrefix OpRegionOp, a NameString, RegionSpace, RegionOffset, RegionLen.
_INTEGER_PREFIXES = {0x0A: 1, 0x0B: 2, 0x0C: 4, 0x0E: 8}
_CONSTANTS = {0x00: 0, 0x01: 1, 0xFF: 0xFFFFFFFFFFFFFFFF}


def _aml_integer(aml, at):
    """(value, offset of its first value byte, its width, next offset) of an integer term."""
    if at >= len(aml):
        raise ImageError("the operation region ends inside the DSDT's last byte")
    prefix = aml[at]
    if prefix in _CONSTANTS:
        return _CONSTANTS[prefix], at, 0, at + 1
    width = _INTEGER_PREFIXES.get(prefix)
    if width is None or at + 1 + width > len(aml):
        raise ImageError(f"operation region term 0x{prefix:02X} at DSDT offset 0x{at:X} is not a constant integer")
    return int.from_bytes(aml[at + 1:at + 1 + width], "little"), at + 1, width, at + 1 + width


def find_operation_region(aml, name=b"EXBU"):
    """The first OperationRegion declaring `name` (plain or root-prefixed) in the table."""
    for prefix in (b"\x5B\x80" + name, b"\x5B\x80\\" + name):
        at = aml.find(prefix)
        if at >= 0:
            space_at = at + len(prefix)
            if space_at >= len(aml):
                break
            offset, offset_at, offset_width, nxt = _aml_integer(aml, space_at + 1)
            length, length_at, length_width, _ = _aml_integer(aml, nxt)
            return {"at": at, "space": aml[space_at], "offset": offset, "offset_at": offset_at,
                    "offset_width": offset_width, "length": length, "length_at": length_at,
                    "length_width": length_width}
    return None


# ---- SMBIOS ----

def find_smbios(image):
    """The entry point and the structure table: (kind, entry point bytes, table address, table bytes)."""
    for at in _scan(image, b"_SM3_"):
        if at + 24 > len(image):
            continue
        length = image[at + 6]
        if length < 24 or at + length > len(image) or not _sums_to_zero(image[at:at + length]):
            continue
        size, address = struct.unpack_from("<IQ", image, at + 12)
        return "3", bytes(image[at:at + length]), address, _read(image, address, size, "SMBIOS table")
    for at in _scan(image, b"_SM_"):
        if at + 31 > len(image):
            continue
        length = image[at + 5]
        if length < 31 or at + length > len(image) or not _sums_to_zero(image[at:at + length]):
            continue
        size, address = struct.unpack_from("<HI", image, at + 22)
        return "2", bytes(image[at:at + length]), address, _read(image, address, size, "SMBIOS table")
    raise ImageError("no SMBIOS entry point with a right checksum in the image")


def split_structures(table):
    """The table's structures in order: (type, handle, bytes), up to and with type 127."""
    structures, at = [], 0
    while at + 4 <= len(table):
        kind, length, handle = struct.unpack_from("<BBH", table, at)
        if length < 4 or at + length > len(table):
            raise ImageError(f"SMBIOS structure at table offset 0x{at:X} has length {length}")
        end = table.find(b"\0\0", at + length)
        if end < 0:
            raise ImageError(f"SMBIOS structure at table offset 0x{at:X} has no end of its strings")
        structures.append((kind, handle, bytes(table[at:end + 2])))
        at = end + 2
        if kind == 127:
            break
    return structures
