"""What QEMU is given for a profile's facts, and which parts of a profile are refused by name."""

import copy
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "differential"))
import qemu_inputs as qi  # noqa: E402
import test_variable_store  # noqa: E402
import variable_store as vs  # noqa: E402

TEMPLATE = test_variable_store.flash() + b"\xFF" * 0x42000
FTW_HEADER = "AB" * 32 + "FF" * (0x1000 - 32)
TEMPLATE = TEMPLATE[:0x41000] + bytes.fromhex(FTW_HEADER) + TEMPLATE[0x42000:0x43000]
KEYBOARD = {"vendor": 0x0627, "product": 0x0001, "descriptor_fails": False,
            "path": {"end": True, "nodes": [{"node": "acpi", "values": [0x0A0341D0, 0, 0]},
                                            {"node": "pci", "values": [0x12, 0, 0]},
                                            {"node": "usb", "values": [3, 0, 0]}]}}


def facts(**changes):
    base = copy.deepcopy(qi.OVMF_MACHINE)
    base.update(platform_data=qi.adapter_platform_data(), cmos="00" * 256,
                product_data_first=FTW_HEADER, product_data_second="42" * 0x1000, usb=[],
                smbios_structures=["01050100AA0000", "7F04FFFE0000"], dsdt="44534454",
                variables=[{"name": "OEMDeviceStatus", "guid": "{" + str(qi.GLOBAL_GUID) + "}",
                            "attributes": 7, "data": "0001"}])
    base.update(changes)
    return base


class QemuInputsTest(unittest.TestCase):
    def test_an_ovmf_machine_becomes_qemu_inputs(self):
        refusals, inputs = qi.build(facts(usb=[KEYBOARD]), TEMPLATE)
        self.assertEqual(refusals, [])
        self.assertEqual(inputs["smbios"], [bytes.fromhex("01050100AA0000")])  # not QEMU's own 127
        self.assertIn("usb-kbd,bus=xhci.0,port=4", inputs["args"])
        self.assertIn("qemu-xhci,id=xhci,bus=pcie.0,addr=0x12.0,p2=4,p3=0", inputs["args"])
        flash = inputs["flash"]
        self.assertEqual(flash[0x42000:0x43000], b"\x42" * 0x1000)
        live = vs.live_variables(flash, vs.flash_store_offset(flash))
        self.assertEqual(live[("OEMDeviceStatus", qi.ADAPTER_GUID)], (7, b"\x00\x01"))
        self.assertEqual(live[("DriverOrder", qi.GLOBAL_GUID)], (7, struct.pack("<HH", 0, 1)))
        self.assertEqual(live[("TestDsdt", qi.ADAPTER_TEST_GUID)], (3, b"DSDT"))

    def test_what_qemu_cannot_be_given_is_named(self):
        other_device = dict(KEYBOARD, vendor=0x0CF3)
        cases = [  # (facts changed, the words of the refusal)
            ({"ec_present": True}, "an EC"),
            ({"battery_present": True}, "a battery"),
            ({"straps": 3}, "non-zero board straps"),
            ({"spd": 1}, "SPD"),
            ({"disks": 1}, "disks"),
            ({"usb": [other_device]}, "idVendor 0x0CF3"),
            ({"cmos": "01" + "00" * 255}, "CMOS contents"),
            ({"product_data_first": "FF" * 0x1000}, "first product-data block"),
            ({"smbios_structures": ["7F04FFFE0000", "01050100AA0000"]}, "after QEMU's own"),
            ({"variables": [{"name": "V", "guid": "{" + str(qi.ADAPTER_GUID) + "}",
                             "attributes": 6, "data": "00"}]}, "variable V: volatile"),
            ({"variables": [{"name": "PK", "guid": "{" + str(qi.GLOBAL_GUID) + "}",
                             "attributes": 7, "data": "00"}]}, "variable PK under the UEFI global"),
        ]
        for change, words in cases:
            with self.subTest(change=change):
                refusals, inputs = qi.build(facts(**change), TEMPLATE)
                self.assertIsNone(inputs)
                self.assertEqual(len(refusals), 1, refusals)
                self.assertIn(words, refusals[0])


if __name__ == "__main__":
    unittest.main()
