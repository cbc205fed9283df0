#include "profile/nvar_store.h"

namespace profile {
namespace {

// Bytes 6 to 10: the offset of a later copy of the record (none), the attributes (ASCII name,
// data present) and the index of the variable's GUID in the store's GUID list.
constexpr uint8_t kUnreadHeader[5] = {0xFF, 0xFF, 0xFF, 0x83, 0x00};

}  // namespace

Bytes BuildNvarStore(const std::vector<NvarRecord>& records) {
  Bytes store;
  for (const NvarRecord& record : records) {
    if (record.raw) {
      store.insert(store.end(), record.raw->begin(), record.raw->end());
      continue;
    }
    const size_t length = 11 + record.name.size() + 1 + record.data.size();
    const uint16_t size = record.size.value_or(static_cast<uint16_t>(length));
    store.insert(store.end(),
                 {'N', 'V', 'A', 'R', static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8)});
    store.insert(store.end(), std::begin(kUnreadHeader), std::end(kUnreadHeader));
    store.insert(store.end(), record.name.begin(), record.name.end());
    store.push_back(0);
    store.insert(store.end(), record.data.begin(), record.data.end());
  }
  return store;
}

}  // namespace profile
