#include "support/read_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int err = 0) {
  throw FileError(file, err != 0 ? what + ": " + std::strerror(err) : what);
}

template <typename Buffer>
Buffer ReadBounded(const std::filesystem::path& file, size_t max_bytes) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) Fail(file, "is a folder, not a file");
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(file, "cannot open", errno);
  Buffer bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      Fail(file, "cannot read", err);
    }
    if (n == 0) break;
    if (static_cast<size_t>(n) > max_bytes - bytes.size()) {
      close(fd);
      Fail(file, "larger than " + std::to_string(max_bytes) + " bytes, more than it can hold");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  close(fd);
  return bytes;
}

}  // namespace

std::vector<uint8_t> ReadFileBounded(const std::filesystem::path& file, size_t max_bytes) {
  return ReadBounded<std::vector<uint8_t>>(file, max_bytes);
}

std::string ReadTextFileBounded(const std::filesystem::path& file, size_t max_bytes) {
  return ReadBounded<std::string>(file, max_bytes);
}

}  // namespace sim
