// Small fixed-function ports: the POST-code port 0x80 (reads only cost time), the software-SMI
// command port 0xB2, and the chipset's index/data pair 0xC00/0xC01 in front of a 256-byte
// register file.
#pragma once

#include <array>
#include <cstdint>

#include "machine/bounded_log.h"

namespace sim {

struct PostCode {
  uint64_t time_ns = 0;
  uint8_t value = 0;
};

struct SwSmi {
  uint64_t time_ns = 0;
  uint8_t value = 0;
};

struct IndexedWrite {
  uint64_t time_ns = 0;
  uint8_t index = 0;
  uint8_t value = 0;
};

class PostCodePort {
 public:
  static constexpr uint16_t kPort = 0x80;
  // Reads give the last code written.
  uint8_t Read() const { return last_; }
  void Write(uint8_t value, uint64_t time_ns) {
    last_ = value;
    codes_.Add({time_ns, value});
  }
  const BoundedLog<PostCode>& codes() const { return codes_; }

 private:
  uint8_t last_ = 0;
  BoundedLog<PostCode> codes_;
};

class SwSmiPort {
 public:
  static constexpr uint16_t kPort = 0xB2;
  uint8_t Read() const { return last_; }
  void Write(uint8_t value, uint64_t time_ns) {
    last_ = value;
    smis_.Add({time_ns, value});
  }
  const BoundedLog<SwSmi>& smis() const { return smis_; }

 private:
  uint8_t last_ = 0;
  BoundedLog<SwSmi> smis_;
};

class IndexDataRegisters {
 public:
  static constexpr uint16_t kIndexPort = 0xC00, kDataPort = 0xC01;
  uint8_t index() const { return index_; }
  void WriteIndex(uint8_t index) { index_ = index; }
  uint8_t ReadData() const { return registers_[index_]; }
  void WriteData(uint8_t value, uint64_t time_ns) {
    registers_[index_] = value;
    writes_.Add({time_ns, index_, value});
  }
  uint8_t Register(uint8_t index) const { return registers_[index]; }
  const BoundedLog<IndexedWrite>& writes() const { return writes_; }

 private:
  uint8_t index_ = 0;
  std::array<uint8_t, 256> registers_{};
  BoundedLog<IndexedWrite> writes_;
};

}  // namespace sim
