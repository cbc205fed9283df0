#include "firmware/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sim {

namespace {

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

// Crash-safety tests set PD_CRASH_AT_WRITE_POINT=N: the Nth point below that this process
// passes kills it outright, as a power cut or kill -9 would at that moment.
void CrashPoint() {
  static const long target = [] {
    const char* text = std::getenv("PD_CRASH_AT_WRITE_POINT");
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
  }();
  static long passed = 0;
  if (target > 0 && ++passed == target) {
    raise(SIGKILL);
  }
}

void WriteSome(int fd, const uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

// Written in two halves, so that a kill can also leave a half-written file.
void WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  const size_t half = bytes.size() / 2;
  WriteSome(fd, bytes.data(), half);
  CrashPoint();
  WriteSome(fd, bytes.data() + half, bytes.size() - half);
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::filesystem::path temp = file;
  temp += ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    Fail(temp, std::string("cannot create: ") + std::strerror(errno));
  }
  try {
    CrashPoint();
    WriteAll(fd, bytes);
    CrashPoint();
    if (fsync(fd) != 0) throw std::runtime_error(std::strerror(errno));
  } catch (const std::runtime_error& e) {
    close(fd);
    unlink(temp.c_str());
    Fail(temp, std::string("cannot write: ") + e.what());
  }
  close(fd);
  CrashPoint();
  if (rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    Fail(file, std::string("cannot replace: ") + std::strerror(err));
  }
  // Make the rename itself durable.
  std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  CrashPoint();
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  CrashPoint();
}

}  // namespace sim
