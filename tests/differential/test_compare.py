"""The comparison of one machine on a small RAM image, flash image and simulator folder built
here: what is the same, what differs, and what the allow-list explains."""

import json
import os
import shutil
import struct
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "differential"))
import compare  # noqa: E402
import ram_image  # noqa: E402
import test_ram_image  # noqa: E402
import test_variable_store  # noqa: E402
import variable_store as vs  # noqa: E402
from qemu_inputs import ADAPTER_GUID, GLOBAL_GUID  # noqa: E402

DRIVER_GUID = uuid.UUID("1bad711c-d451-4241-b1f3-8531815e0c7a")
POINTER_GUID = uuid.UUID("0a602c5b-05a0-40c4-9181-edcd891d0013")


def region_dsdt(offset):
    return b"\x5B\x80EXBU\x00\x0C" + struct.pack("<I", offset) + b"\x0B\x00\x01"


class CompareTest(unittest.TestCase):
    def setUp(self):
        self.sim = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.sim)
        img = test_ram_image.image(dsdt_body=region_dsdt(0x6000))
        img[0x6000:0x6100] = bytes(range(256))
        img[0xFFFC0:0x100000] = b"K47" + bytes(61)
        volatile = vs.append(test_variable_store.flash(), [("GNVS_PTR", POINTER_GUID, 6, b"\x00\x60\x00\x00")])
        img[0x8000:0x8400] = volatile[0x48:0x448]
        self.image = bytes(img)
        self.flash = vs.append(test_variable_store.flash(), [
            ("OptVar", DRIVER_GUID, 7, bytes(6)),
            ("OEMDeviceStatus", ADAPTER_GUID, 7, b"\x01"),
            ("Stray", DRIVER_GUID, 7, b"\x02"),     # written in OVMF only
        ])
        kind, ep, _, table = ram_image.find_smbios(self.image)
        self.write("smbios.bin", compare.dump_file(kind, ep, table))
        self.write("facs1.bin", self.image[0x3000:0x3040])
        self.write("dsdt.aml", test_ram_image.table(b"DSDT", region_dsdt(0x40000470)))
        self.write("nvs.bin", bytes(range(256)))
        self.report = {
            "legacy_area": {"top_hex": ("K47" + "\0" * 61).encode().hex()},
            "variables": [{"name": "GNVS_PTR", "guid": str(POINTER_GUID)},
                          {"name": "OptVar", "guid": str(DRIVER_GUID)}],
            "variable_store": [
                {"name": "GNVS_PTR", "guid": "{%s}" % POINTER_GUID, "attributes": "0x06", "data": "70040040"},
                {"name": "OptVar", "guid": "{%s}" % DRIVER_GUID, "attributes": "0x07", "data": "000000000000"},
                {"name": "OEMDeviceStatus", "guid": "{%s}" % GLOBAL_GUID, "attributes": "0x07", "data": "01"},
            ]}

    def write(self, name, data):
        with open(os.path.join(self.sim, name), "wb") as f:
            f.write(data)

    def verdicts(self):
        self.write("report.json", json.dumps(self.report).encode())
        return {row["output"]: (row["verdict"], row["why"]) for row in
                compare.compare(self.image, self.flash, self.sim)}

    def test_same_expected_and_differing_outputs(self):
        rows = self.verdicts()
        for output in ("SMBIOS type 1 handle 0x0001", "dmidecode's reading of the SMBIOS table",
                       "FACS HardwareSignature", "DSDT EXBU region length", "NVS area (at the EXBU region)",
                       "DSDT bytes (region offset and checksum aside)", "variable OptVar",
                       "legacy area 0xFFFC0..0xFFFFF"):
            self.assertEqual(rows[output][0], "same", output)
        for output in ("variable GNVS_PTR", "DSDT EXBU region offset"):
            self.assertEqual(rows[output][0], "expected", output)
            self.assertIn("pointer", rows[output][1])
        self.assertEqual(rows["variable OEMDeviceStatus"], ("same", compare.ADAPTED_WHY))
        self.assertEqual(rows["variable Stray"][0], "differs")  # OVMF has it, the simulator not

    def test_one_byte_off_is_a_difference(self):
        self.write("nvs.bin", bytes(range(255)) + b"\x00")
        self.report["variable_store"][1]["data"] = "000000000001"
        self.report["variable_store"][2]["data"] = "02"  # the adapter's name explains no data
        rows = self.verdicts()
        for output in ("NVS area (at the EXBU region)", "variable OptVar", "variable OEMDeviceStatus"):
            self.assertEqual(rows[output][0], "differs", output)
        self.assertEqual(rows["FACS HardwareSignature"][0], "same")


if __name__ == "__main__":
    unittest.main()
