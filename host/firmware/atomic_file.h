// Whole-file reads and crash-safe whole-file writes for the host platform's state files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sim {

// Throws std::runtime_error naming the file when it cannot be read.
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& file);
// Writes a temporary file in the target's folder, flushes it to disk and renames it over the
// target, so that the target holds either the old or the new bytes, never a part. Throws
// std::runtime_error naming the file.
void WriteFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace sim
