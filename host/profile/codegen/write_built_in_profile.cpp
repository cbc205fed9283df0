// Build step: parses the built-in profile text and writes the C++ source of DefaultProfile(),
// which returns that machine without parsing anything at run time.
#include <exception>
#include <fstream>
#include <iostream>

#include "codegen/profile_cpp_writer.h"

int main(int argc, char** argv) {
  // Exactly one argument is accepted. A usage error returns 64, while a failure to parse or write
  // returns 2.
  if (argc != 2) {
    std::cerr << "usage: write_built_in_profile OUTPUT.cpp\n";
    return 64;
  }
  try {
    // Parsing and conversion finish before the output is opened, because opening truncates it: a
    // parse error that throws here leaves an existing file untouched.
    const std::string machine = profile::ProfileAsCpp(profile::ParseDefaultProfileText());
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated at build time from profiles/default.toml by write_built_in_profile:\n"
           "// the built-in machine as its text parses.\n"
           "#include <utility>\n"
           "#include <vector>\n\n"
           "#include \"profile/profile.h\"\n\n"
           "namespace profile {\n"
           "namespace {\n\n"
        << profile::ProfileCppHelpers()
        << "\n}  // namespace\n\n"
           "Profile DefaultProfile() {\n"
           "  return "
        << machine << ";\n}\n\n}  // namespace profile\n";
    // Closing flushes the buffered text, so the check below also catches a write that fails at the
    // end, such as on a full disk. A failed open shows up in the same check, since the stream
    // doesn't throw by default.
    out.close();
    if (!out) {
      std::cerr << "write_built_in_profile: cannot write " << argv[1] << "\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << "write_built_in_profile: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
