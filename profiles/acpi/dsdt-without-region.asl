/*
 * A DSDT of an earlier board of the family, from before the platform NVS area existed: it has
 * no EXBU region, only its own EC region.
 */
DefinitionBlock ("", "DSDT", 2, "NBOOK", "K46DSDT", 0x00000012)
{
    Name (_S5, Package (0x04) { 0x05, 0x05, Zero, Zero })

    Scope (_SB)
    {
        Device (PCI0)
        {
            Name (_HID, EisaId ("PNP0A08"))
            Name (_UID, Zero)
        }

        Device (EC0)
        {
            Name (_HID, EisaId ("PNP0C09"))
            OperationRegion (ERAM, EmbeddedControl, Zero, 0xFF)
            Field (ERAM, ByteAcc, NoLock, Preserve)
            {
                Offset (0x69),
                BATP,   8
            }
            Method (_STA, 0, NotSerialized)
            {
                Return (0x0F)
            }
        }
    }
}
