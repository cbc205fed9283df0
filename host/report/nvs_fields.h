// What the report shows of the platform NVS area and the DSDT that declares it.
#pragma once

#include <cstdint>
#include <vector>

#include "report/json_out.h"

namespace sim {

// A field of an area that is not all zero (or a byte of no field: "unnamed"), in table order
// and then by offset; `bytes` points into the area.
struct NvsFieldBytes {
  const char* name;
  uint32_t offset;
  uint32_t width;
  const uint8_t* bytes;
};
std::vector<NvsFieldBytes> NonZeroNvsFields(const Bytes& area);

// The digest's CRC-32 as the report shows it.
std::string DigestCrcText(const std::vector<DigestItem>& items);
// The DSDT's EXBU region as the report's "region" member (null without one).
void DsdtRegionJson(const BootRecord& r, JsonOut& out);

// The declaration of EXBU in a DSDT body, as an OperationRegion: 5B 80, an optional '\', the
// name. Returns its offset in the table, or -1.
long FindExbuDeclaration(const Bytes& dsdt);

}  // namespace sim
