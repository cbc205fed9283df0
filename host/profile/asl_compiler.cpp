#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "profile/acpi_source.h"
#include "support/read_file.h"

namespace profile {
namespace {

// A scratch folder that is removed with everything in it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pd-asl-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot create a scratch folder for iasl");
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The lines of iasl's output that say what is wrong, with the scratch copy's path replaced by the
// name of the source it was made from.
std::string Problems(const std::string& output, const std::string& scratch,
                     const std::string& name) {
  std::string kept;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (line.find("Error") != std::string::npos || line.find(".asl") != std::string::npos) {
      kept += line + "\n";
    }
    start = end + 1;
  }
  if (kept.empty()) kept = output;
  for (size_t at = kept.find(scratch); at != std::string::npos; at = kept.find(scratch, at)) {
    kept.replace(at, scratch.size(), name);
    at += name.size();
  }
  return kept;
}

// iasl reads a source holding any byte that is neither printable ASCII nor white space as a
// binary table to disassemble, and then writes no AML: such a byte is refused with its place.
void CheckAsciiSource(const std::string& asl, const std::string& name) {
  size_t line = 1, column = 1;
  for (const char c : asl) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x7E || (byte < 0x20 && (byte < 0x09 || byte > 0x0D))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", byte);
      throw std::runtime_error(name + ": line " + std::to_string(line) + ", column " +
                               std::to_string(column) + ": byte " + hex +
                               " is not ASCII text; ASL source must be ASCII");
    }
    if (byte == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// The AML iasl wrote, no larger than the source could make.
constexpr size_t kMaxAmlBytes = 4 << 20;

}  // namespace

Bytes CompileAsl(const std::string& asl, const std::string& name, const std::string& options) {
  CheckAsciiSource(asl, name);
  ScratchDir dir;
  const std::filesystem::path source = dir.path() / "dsdt.asl";
  std::ofstream(source) << asl;
  const std::string command = "iasl " + options + " -p '" + (dir.path() / "dsdt").string() + "' '" +
                              source.string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run iasl");
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
  const std::filesystem::path aml = dir.path() / "dsdt.aml";
  std::error_code error;
  if (status != 0 || !std::filesystem::is_regular_file(aml, error)) {
    throw std::runtime_error("iasl could not compile " + name + ":\n" +
                             Problems(output, source.string(), name));
  }
  return sim::ReadFileBounded(aml, kMaxAmlBytes);
}

}  // namespace profile
