// Reads a fuzz input front to back; past its end every byte reads 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzing {

class InputCursor {
 public:
  InputCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t Word() {
    uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
  std::string Text() {
    size_t length = Byte();
    std::string text;
    while (length-- > 0 && at_ < size_) text.push_back(static_cast<char>(data_[at_++]));
    return text;
  }
  bool empty() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace fuzzing
