// Crash-safe whole-file writes for the host platform's state files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sim {

// Writes a temporary file in the target's folder, flushes it to disk and renames it over the
// target, so that the target holds either the old or the new bytes, never a part. Throws
// std::runtime_error naming the file. (PD_CRASH_AT_WRITE_POINT in the environment kills the
// process at a chosen step of a write, for crash-safety tests.)
void WriteFileAtomically(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

}  // namespace sim
