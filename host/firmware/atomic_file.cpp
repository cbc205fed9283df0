#include "firmware/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Fail(file, "cannot open for reading");
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) {
    Fail(file, "read error");
  }
  return bytes;
}

void WriteFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Fail(temp, std::string("cannot create: ") + std::strerror(errno));
  }
  try {
    WriteAll(fd, bytes);
    if (fsync(fd) != 0) throw std::runtime_error(std::strerror(errno));
  } catch (const std::runtime_error& e) {
    close(fd);
    unlink(temp.c_str());
    Fail(temp, std::string("cannot write: ") + e.what());
  }
  close(fd);
  if (rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    Fail(file, std::string("cannot replace: ") + std::strerror(err));
  }
  // Make the rename itself durable.
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

}  // namespace sim
