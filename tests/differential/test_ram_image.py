"""The RAM-image walk on a small image built here: RSDP, RSDT, FADT, FACS, DSDT with its EXBU
region, and an SMBIOS 2.x entry point with its table; and images whose values point outside."""

import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "differential"))
import ram_image  # noqa: E402


def fix_checksum(blob, at, length, field):
    blob[at + field] = 0
    blob[at + field] = (-sum(blob[at:at + length])) & 0xFF


def table(signature, body):
    data = bytearray(signature + struct.pack("<I", 36 + len(body)) + bytes(28) + body)
    fix_checksum(data, 0, len(data), 9)
    return data


def image(dsdt_body=None, smbios_length=None):
    img = bytearray(0x100000)
    rsdp = bytearray(b"RSD PTR " + bytes(1) + b"OEMID " + bytes([0]) + struct.pack("<I", 0x1000))
    img[0xE0000:0xE0014] = rsdp
    fix_checksum(img, 0xE0000, 20, 8)
    img[0x1000:0x1000 + 40] = table(b"RSDT", struct.pack("<I", 0x2000))
    fadt_body = bytearray(244 - 36)
    struct.pack_into("<II", fadt_body, 0, 0x3000, 0x4000)
    img[0x2000:0x2000 + 244] = table(b"FACP", fadt_body)
    img[0x3000:0x3000 + 64] = b"FACS" + struct.pack("<II", 64, 0x4FBA2947) + bytes(52)
    if dsdt_body is None:
        dsdt_body = b"\x5B\x80EXBU\x00\x0C" + struct.pack("<I", 0x0F7E8018) + b"\x0B\x00\x10"
    dsdt = table(b"DSDT", dsdt_body)
    img[0x4000:0x4000 + len(dsdt)] = dsdt
    structures = (b"\x01\x08\x01\x00\x01\x02\x00\x00Maker\0Model\0\0" + b"\x7F\x04\xFF\xFE\0\0")
    img[0x5000:0x5000 + len(structures)] = structures
    ep = bytearray(31)
    ep[0:4], ep[5], ep[16:21] = b"_SM_", 31, b"_DMI_"
    struct.pack_into("<HIH", ep, 22, smbios_length or len(structures), 0x5000, 2)
    fix_checksum(ep, 16, 15, 5)
    fix_checksum(ep, 0, 31, 4)
    img[0xF0000:0xF0000 + 31] = ep
    return img


class RamImageTest(unittest.TestCase):
    def test_walks_every_table_of_a_whole_image(self):
        img = image()
        (address, fadt), = ram_image.find_tables(img, b"FACP")
        self.assertEqual(address, 0x2000)
        pointers = ram_image.fadt_pointers(fadt)
        self.assertEqual((pointers["firmware_ctrl"], pointers["dsdt"], pointers["x_dsdt"]), (0x3000, 0x4000, 0))
        self.assertEqual(ram_image.read_facs(img, 0x3000)[8:12], struct.pack("<I", 0x4FBA2947))
        region = ram_image.find_operation_region(ram_image.read_table(img, 0x4000, b"DSDT"))
        self.assertEqual((region["offset"], region["length"], region["offset_width"]), (0x0F7E8018, 0x1000, 4))
        kind, _, address, smbios = ram_image.find_smbios(img)
        self.assertEqual((kind, address), ("2", 0x5000))
        self.assertEqual([(k, h) for k, h, _ in ram_image.split_structures(smbios)], [(1, 1), (127, 0xFEFF)])

    def test_region_forms(self):
        cases = [  # (AML after the header, offset, length)
            (b"\x5B\x80\\EXBU\x00\x0A\x10\x0A\x20", 0x10, 0x20),          # root prefix, byte terms
            (b"\x5B\x80EXBU\x00\x00\x0B\x00\x10", 0, 0x1000),             # Zero as the offset
            (b"EXBU\x5B\x80EXBU\x00\x0C\x00\x00\x00\x40\x01", 0x40000000, 1),  # a name before it
        ]
        for aml, offset, length in cases:
            with self.subTest(aml=aml):
                region = ram_image.find_operation_region(table(b"DSDT", aml))
                self.assertEqual((region["offset"], region["length"]), (offset, length))
        self.assertIsNone(ram_image.find_operation_region(table(b"DSDT", b"EXBU")))
        with self.assertRaises(ram_image.ImageError):  # a method call as the offset
            ram_image.find_operation_region(table(b"DSDT", b"\x5B\x80EXBU\x00\x70"))

    def test_values_pointing_outside_are_refused(self):
        img = image()
        struct.pack_into("<I", img, 0x4004, 0x200000)  # the DSDT says it is 2 MiB long
        with self.assertRaises(ram_image.ImageError):
            ram_image.read_table(img, 0x4000, b"DSDT")
        with self.assertRaises(ram_image.ImageError):
            ram_image.read_facs(img, 0xFFFFC)
        kind, _, _, smbios = ram_image.find_smbios(image(smbios_length=10))
        with self.assertRaises(ram_image.ImageError):  # a structure cut by the table's length
            ram_image.split_structures(smbios)

    def test_a_wrong_checksum_hides_an_anchor(self):
        img = image()
        img[0xE0000 + 8] ^= 1
        with self.assertRaises(ram_image.ImageError):
            ram_image.find_rsdp(img)
        img = image()
        img[0xF0000 + 4] ^= 1
        with self.assertRaises(ram_image.ImageError):
            ram_image.find_smbios(img)


if __name__ == "__main__":
    unittest.main()
