"""Firmware variable stores in the layout of OVMF's variable flash and its in-memory stores: a
store header (its format GUID, size, format 0x5A, state 0xFE), then 4-byte-aligned records of
a 60-byte header (start 0x55AA, state, attributes, monotonic count, time stamp, public-key
index, name size, data size, vendor GUID), the UCS-2 name with its zero and the data. Only
records in the added state are live, except that one in deletion transition counts while no
added record of its name replaces it. Reading and appending; nothing outside the store is
read or written."""

import struct
import uuid

AUTHENTICATED_FORMAT = uuid.UUID("aaf32c78-947b-439a-a180-2e144ec37792")
PLAIN_FORMAT = uuid.UUID("ddcf3616-3275-4164-98b6-fe85707ffe7d")
STORE_HEADER = 28
RECORD_HEADER = 60
START_ID = 0x55AA
ADDED = 0x3F
IN_DELETED_TRANSITION = 0xFE
NON_VOLATILE = 0x1


class StoreError(Exception):
    pass


def _align4(value):
    return (value + 3) & ~3


def store_at(blob, offset):
    """(size, is_store) of a store header at `offset`."""
    if offset < 0 or offset + STORE_HEADER > len(blob):
        return 0, False
    fmt = uuid.UUID(bytes_le=bytes(blob[offset:offset + 16]))
    size, form, state = struct.unpack_from("<IBB", blob, offset + 16)
    ok = fmt == AUTHENTICATED_FORMAT and form == 0x5A and state == 0xFE
    ok = ok and STORE_HEADER <= size <= len(blob) - offset
    return size, ok


def records(blob, offset):
    """Every record of the store at `offset`, in order, as dicts; the offset of the first free byte."""
    size, ok = store_at(blob, offset)
    if not ok:
        raise StoreError(f"no variable store at 0x{offset:X}")
    end, at, found = offset + size, offset + STORE_HEADER, []
    at = _align4(at)
    while at + RECORD_HEADER <= end:
        start, state, _, attributes = struct.unpack_from("<HBBI", blob, at)
        if start != START_ID:
            break
        name_size, data_size = struct.unpack_from("<II", blob, at + 36)
        guid = uuid.UUID(bytes_le=bytes(blob[at + 44:at + 60]))
        name_at = at + RECORD_HEADER
        data_at = name_at + name_size
        if data_at + data_size > end or name_size % 2:
            raise StoreError(f"variable record at 0x{at:X} runs past its store")
        name = bytes(blob[name_at:data_at]).decode("utf-16-le", "replace").split("\0", 1)[0]
        found.append({"offset": at, "state": state, "attributes": attributes, "name": name,
                      "guid": guid, "data": bytes(blob[data_at:data_at + data_size])})
        at = _align4(data_at + data_size)
    return found, at


def live_variables(blob, offset):
    """{(name, guid): (attributes, data)} of the store's live records."""
    recs, _ = records(blob, offset)
    live = {}
    for rec in recs:
        key = (rec["name"], rec["guid"])
        if rec["state"] == ADDED:
            live[key] = (rec["attributes"], rec["data"], True)
        elif rec["state"] == ADDED & IN_DELETED_TRANSITION and not live.get(key, (0, 0, False))[2]:
            live[key] = (rec["attributes"], rec["data"], False)
    return {key: value[:2] for key, value in live.items()}


def find_stores(blob):
    """The offsets of every store header in `blob` (a RAM image holds several)."""
    needle = AUTHENTICATED_FORMAT.bytes_le
    offsets, at = [], blob.find(needle)
    while at >= 0:
        if store_at(blob, at)[1]:
            offsets.append(at)
        at = blob.find(needle, at + 1)
    return offsets


def flash_store_offset(flash):
    """The store in a variable flash image: right after the firmware volume's header."""
    if len(flash) < 0x40 or flash[0x28:0x2C] != b"_FVH":
        raise StoreError("not a firmware volume: no _FVH signature at 0x28")
    header_length = struct.unpack_from("<H", flash, 0x30)[0]
    if not store_at(flash, header_length)[1]:
        raise StoreError(f"no variable store after the volume header at 0x{header_length:X}")
    return header_length


def encode_record(name, guid, attributes, data):
    encoded = (name + "\0").encode("utf-16-le")
    header = struct.pack("<HBBIQ16sIII16s", START_ID, ADDED, 0, attributes, 0, bytes(16), 0,
                         len(encoded), len(data), guid.bytes_le)
    return header + encoded + bytes(data)


def append(flash, variables):
    """A copy of the flash image with the variables [(name, guid, attributes, data)] added after
    the store's last record."""
    out = bytearray(flash)
    offset = flash_store_offset(out)
    size, _ = store_at(out, offset)
    _, at = records(out, offset)
    for name, guid, attributes, data in variables:
        record = encode_record(name, guid, attributes, data)
        if at + len(record) > offset + size:
            raise StoreError(f"variable {name} does not fit in the store")
        if any(b != 0xFF for b in out[at:at + len(record)]):
            raise StoreError(f"the store's free space at 0x{at:X} is not erased")
        out[at:at + len(record)] = record
        at = _align4(at + len(record))
    return bytes(out)
