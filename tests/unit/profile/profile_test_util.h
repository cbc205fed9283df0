// Helpers shared by the profile tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "profile/profile.h"

namespace profile_test {

// PD_SOURCE_DIR has to be defined by the build; the folder is found from it, so the working
// directory of the test does not matter.
inline std::filesystem::path ProfilesDir() {
  return std::filesystem::path(PD_SOURCE_DIR) / "profiles";
}

// The caller keeps offset + length within the size of bytes, as the iterators are not checked;
// zero bytes are kept in the string.
inline std::string Text(const profile::Bytes& bytes, size_t offset, size_t length) {
  return std::string(bytes.begin() + offset, bytes.begin() + offset + length);
}

inline profile::Bytes Slice(const profile::Bytes& bytes, size_t offset, size_t length) {
  return profile::Bytes(bytes.begin() + offset, bytes.begin() + offset + length);
}

// A scratch folder of profile files, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    // There is a current test only while one runs, so a TempFolder is made inside a test body.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            ("profile_test_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    // The path depends only on test name and process id: a second TempFolder in the same test
    // would empty the first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  std::filesystem::path Write(const std::string& name, const std::string& text) const {
    const auto file = path_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace profile_test
