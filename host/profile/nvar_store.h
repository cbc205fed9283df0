// The factory-defaults store "StdDefaults": a packed list of NVAR records, one per variable.
// Each record is "NVAR", its 16-bit size, five bytes the driver does not read, the variable's
// name (ASCII, zero-terminated) and its data.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "profile/profile.h"

namespace profile {

struct NvarRecord {
  std::string name;
  Bytes data;
  std::optional<uint16_t> size;  // the size field as written, when it is not the record's size
  std::optional<Bytes> raw;      // the record's bytes as they stand, instead of the above
};

Bytes BuildNvarStore(const std::vector<NvarRecord>& records);

}  // namespace profile
