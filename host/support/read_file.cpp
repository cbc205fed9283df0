#include "support/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what, int err = 0) {
  throw FileError(file, err != 0 ? what + ": " + std::strerror(err) : what);
}

// What a path that is not a regular file is instead, in the words of the error.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder, not a file";
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  return "is not a regular file";
}

}  // namespace

void CheckRegularFile(const std::filesystem::path& file) {
  struct stat status;
  if (stat(file.c_str(), &status) != 0) Fail(file, "cannot open", errno);
  if (!S_ISREG(status.st_mode)) Fail(file, KindOf(status.st_mode));
}

namespace {

// Only regular files are read. The path is looked at before it is opened, so that a named pipe
// is never opened (an open for reading waits for a writer); the open itself does not wait
// either, and what was opened is checked again, in case the path was replaced in between.
int OpenRegular(const std::filesystem::path& file, uint64_t* size) {
  CheckRegularFile(file);
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(file, "cannot open", errno);
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    int err = errno;
    close(fd);
    Fail(file, "cannot read", err);
  }
  if (!S_ISREG(opened.st_mode)) {
    close(fd);
    Fail(file, KindOf(opened.st_mode));
  }
  *size = static_cast<uint64_t>(opened.st_size);
  return fd;
}

[[noreturn]] void TooLarge(const std::filesystem::path& file, size_t max_bytes) {
  Fail(file, "larger than " + std::to_string(max_bytes) + " bytes, more than it can hold");
}

template <typename Buffer>
Buffer ReadBounded(const std::filesystem::path& file, size_t max_bytes) {
  // The size the file has now: a larger one is refused unread, and the buffer is taken once. The
  // read below still stops at the bound, for a file that grows while it is read.
  uint64_t size = 0;
  int fd = OpenRegular(file, &size);
  if (size > max_bytes) {
    close(fd);
    TooLarge(file, max_bytes);
  }
  Buffer bytes;
  bytes.reserve(static_cast<size_t>(size));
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
      TooLarge(file, max_bytes);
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
