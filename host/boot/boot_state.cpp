#include "boot/boot_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace sim {
namespace {

constexpr const char* kVariablesFile = "variables.bin";
constexpr const char* kCmosFile = "cmos.bin";
constexpr const char* kSeededFile = "seeded";

void WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    throw std::runtime_error("cannot write " + temp.string());
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write " + temp.string());
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    throw std::runtime_error("cannot flush " + temp.string());
  }
  std::filesystem::rename(temp, path);
}

}  // namespace

BootState BootState::Load(const std::filesystem::path& dir) {
  BootState state;
  if (std::filesystem::exists(dir / kVariablesFile)) {
    state.variables.Load(dir / kVariablesFile);
  }
  state.variables_seeded = std::filesystem::exists(dir / kSeededFile);
  if (std::filesystem::exists(dir / kCmosFile)) {
    std::ifstream in(dir / kCmosFile, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (bytes.size() != 256) {
      throw std::runtime_error((dir / kCmosFile).string() + ": CMOS image must be 256 bytes, has " +
                               std::to_string(bytes.size()));
    }
    state.cmos = std::move(bytes);
  }
  return state;
}

void BootState::Save(const std::filesystem::path& dir) const {
  std::filesystem::create_directories(dir);
  variables.Save(dir / kVariablesFile);
  if (cmos) {
    WriteFileAtomically(dir / kCmosFile, *cmos);
  }
  if (variables_seeded) {
    WriteFileAtomically(dir / kSeededFile, {});
  }
}

}  // namespace sim
