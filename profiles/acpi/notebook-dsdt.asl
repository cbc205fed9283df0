/*
 * DSDT of the notebook family: the platform NVS area EXBU that the firmware fills at
 * ready-to-boot, and the control methods that read it. The region's offset and length are
 * placeholders that the platform driver replaces in the compiled table with the area's address
 * and 0x1000; they must stay a DWordConst and a WordConst.
 */
DefinitionBlock ("", "DSDT", 2, "NBOOK", "K47DSDT", 0x00000046)
{
    // decoys
    OperationRegion (EXBU, SystemMemory, 0x55AA55AA, 0x55AA)
    Field (EXBU, AnyAcc, NoLock, Preserve)
    {
        Offset (0x99),
        SB89,   8,      // "Setup" byte 89 set
        Offset (0x9B),
        SB40,   8,      // "Setup" byte 40 set
        RSV0,   8,
        WLVD,   16,     // WLAN vendor, device, subsystem vendor, subsystem
        WLDD,   16,
        WLSV,   16,
        WLSS,   16,
        BTVD,   16,     // Bluetooth (or combo Bluetooth) idVendor, idProduct
        BTPD,   16,
        AUVD,   16,     // auxiliary USB module idVendor, idProduct
        AUPD,   16,
        WMVD,   16,     // WiMAX idVendor, idProduct
        WMPD,   16,
        Offset (0xB5),
        M4GB,   8,      // more than 4 GiB installed
        PRDY,   8,      // platform programmed
        PBC0,   8,      // product data BCD bytes
        PBC1,   8,
        PBC2,   8,
        PBC3,   8,
        Offset (0xBC),
        CM72,   8,      // CMOS byte 0x72
        FILL,   296,    // 37 bytes of 0xFF
        FEND,   8,
        Offset (0xE4),
        BSID,   8,      // board subsystem ID byte
        Offset (0x400),
        PREC,   32      // platform record byte
    }

    Name (_S0, Package (0x04) { Zero, Zero, Zero, Zero })
    Name (_S3, Package (0x04) { 0x03, 0x03, Zero, Zero })
    Name (_S5, Package (0x04) { 0x05, 0x05, Zero, Zero })

    Scope (_SB)
    {
        Device (PCI0)
        {
            Name (_HID, EisaId ("PNP0A08"))
            Name (_CID, EisaId ("PNP0A03"))
            Name (_UID, Zero)

            Device (WLAN)
            {
                Name (_ADR, 0x00030001)
                Method (_STA, 0, NotSerialized)
                {
                    If ((WLVD == Zero) || (WLVD == 0xFFFF))
                    {
                        Return (Zero)
                    }
                    Return (0x0F)
                }
            }
        }

        Device (RADI)
        {
            Name (_HID, "NBK0001")
            Method (BTID, 0, NotSerialized)
            {
                Return ((BTVD << 0x10) | BTPD)
            }
            Method (WMID, 0, NotSerialized)
            {
                Return ((WMVD << 0x10) | WMPD)
            }
            Method (_STA, 0, NotSerialized)
            {
                If (PRDY)
                {
                    Return (0x0F)
                }
                Return (Zero)
            }
        }

        Method (MEM4, 0, NotSerialized)
        {
            Return (M4GB)
        }
    }
}
