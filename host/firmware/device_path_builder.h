// Binary device paths from the node lists of a profile. The host builds them itself; the
// driver's text renderer is never used to make or check them.
#pragma once

#include <cstdint>
#include <vector>

#include "profile/profile.h"

namespace sim {

// The path's bytes: every node in order, then the end node (type 0x7F, subtype 0xFF) when the
// path has one, else four zero bytes.
std::vector<uint8_t> BuildDevicePath(const profile::DevicePath& path);

// The usual place of a disk of the kind: the chipset's SATA controller (PCI 0x11 function 0)
// behind the PCI root bridge, then a SATA or ATAPI node.
profile::DevicePath DefaultDiskPath(profile::Disk::Kind kind);

}  // namespace sim
