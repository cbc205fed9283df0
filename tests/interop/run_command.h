// Runs a shell command of a real tool (dmidecode, iasl) and hands back what it printed.
#pragma once

#include <array>
#include <cstdio>
#include <string>

namespace interop {

// Standard output of `command`; `status` receives pclose's status.
inline std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  *status = pclose(pipe);
  return out;
}

}  // namespace interop
