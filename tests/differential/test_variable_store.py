"""The variable-store reader and writer on a small flash image built here."""

import os
import struct
import sys
import unittest
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "differential"))
import variable_store as vs  # noqa: E402

GUID = uuid.UUID("8be4df61-93ca-11d2-aa0d-00e098032b8c")


def flash(store_size=0x400):
    img = bytearray(b"\xFF" * 0x1000)
    img[0:0x48] = bytes(0x48)
    img[0x28:0x2C] = b"_FVH"
    struct.pack_into("<H", img, 0x30, 0x48)
    img[0x48:0x48 + 28] = vs.AUTHENTICATED_FORMAT.bytes_le + struct.pack("<IBBHI", store_size, 0x5A, 0xFE, 0, 0)
    return bytes(img)


class VariableStoreTest(unittest.TestCase):
    def test_appended_variables_read_back(self):
        img = vs.append(flash(), [("Setup", GUID, 7, b"\x01\x02\x03"), ("Odd", GUID, 3, b"")])
        live = vs.live_variables(img, vs.flash_store_offset(img))
        self.assertEqual(live, {("Setup", GUID): (7, b"\x01\x02\x03"), ("Odd", GUID): (3, b"")})
        again = vs.append(img, [("Next", GUID, 7, b"\xAA")])  # after the last record, aligned
        self.assertEqual(vs.live_variables(again, 0x48)[("Next", GUID)], (7, b"\xAA"))

    def test_record_states(self):
        img = bytearray(vs.append(flash(), [("A", GUID, 7, b"old"), ("A", GUID, 7, b"new"),
                                            ("B", GUID, 7, b"gone"), ("C", GUID, 7, b"moving")]))
        recs, _ = vs.records(img, 0x48)
        img[recs[0]["offset"] + 2] = vs.ADDED & vs.IN_DELETED_TRANSITION  # replaced by the next
        img[recs[2]["offset"] + 2] = vs.ADDED & 0xFD                      # deleted
        img[recs[3]["offset"] + 2] = vs.ADDED & vs.IN_DELETED_TRANSITION  # nothing replaces it
        live = vs.live_variables(bytes(img), 0x48)
        self.assertEqual(live, {("A", GUID): (7, b"new"), ("C", GUID): (7, b"moving")})

    def test_bad_stores_are_refused(self):
        img = bytearray(vs.append(flash(), [("A", GUID, 7, b"x")]))
        struct.pack_into("<I", img, 0x48 + 28 + 40, 0x10000)  # a data size past the store
        with self.assertRaises(vs.StoreError):
            vs.records(bytes(img), 0x48)
        with self.assertRaises(vs.StoreError):  # no room
            vs.append(flash(store_size=0x60), [("Big", GUID, 7, bytes(64))])
        dirty = bytearray(flash())
        dirty[0x48 + 28 + 100] = 0
        with self.assertRaises(vs.StoreError):  # free space that is not erased
            vs.append(bytes(dirty), [("A", GUID, 7, bytes(100))])
        with self.assertRaises(vs.StoreError):
            vs.flash_store_offset(bytes(0x100))

    def test_stores_found_in_a_ram_image(self):
        store = flash()[0x48:0x48 + 0x400]
        ram = bytes(0x333) + store + bytes(0x100) + vs.AUTHENTICATED_FORMAT.bytes_le + bytes(40)
        self.assertEqual(vs.find_stores(ram), [0x333])


if __name__ == "__main__":
    unittest.main()
