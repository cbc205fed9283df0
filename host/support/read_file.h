// Whole-file reads for the host platform's inputs (profiles, dumps, state, the driver module),
// with errors that name the file and never an endless read of a device or a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

// A file that cannot be read: what() is "FILE: problem", problem() the part after the name.
class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& file, std::string problem)
      : std::runtime_error(file.string() + ": " + problem), problem_(std::move(problem)) {}
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

// Reads at most `max_bytes` from `file`, which must be a regular file. Throws FileError when the
// file is missing, unreadable, longer than `max_bytes`, or not a regular file (a folder, a named
// pipe, a device such as /dev/zero, a socket): those are refused at once, never opened for a read
// that could wait or never end. The buffer holds the file once: peak memory is its size plus
// one 64 KiB chunk.
// Throws FileError, in the words ReadFileBounded uses, when `file` is missing or not a regular
// file; opens nothing.
void CheckRegularFile(const std::filesystem::path& file);

std::vector<uint8_t> ReadFileBounded(const std::filesystem::path& file, size_t max_bytes);
std::string ReadTextFileBounded(const std::filesystem::path& file, size_t max_bytes);

}  // namespace sim
