#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "profile/acpi_source.h"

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

// The lines of iasl's output that say what is wrong.
std::string Problems(const std::string& output) {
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
  return kept.empty() ? output : kept;
}

}  // namespace

Bytes CompileAsl(const std::string& asl, const std::string& name, const std::string& options) {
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
  std::ifstream aml(dir.path() / "dsdt.aml", std::ios::binary);
  if (status != 0 || !aml) {
    throw std::runtime_error("iasl could not compile " + name + ":\n" + Problems(output));
  }
  return Bytes(std::istreambuf_iterator<char>(aml), std::istreambuf_iterator<char>());
}

}  // namespace profile
