// Reads a whole profile: TOML syntax first, then an optional base profile (`include`), then
// every section on top of it. A Profile is returned only when all of it is valid.
#include <fstream>
#include <sstream>

#include "profile/sections.h"
#include "profile/toml_text_guard.h"
#include "support/read_file.h"

namespace profile {
namespace {

// The limit counts the files in the include chain, the outermost one among them when it is a file
// on disk. Such a profile can therefore stand on seven nested bases, and text from elsewhere on
// eight.
constexpr size_t kMaxIncludeDepth = 8;

struct Section {
  const char* key;
  void (*apply)(const Source&, const toml::node&, Profile&);
};

// In this order, so that [[boot_override]] batteries start from the finished [ec.battery].
constexpr Section kSections[] = {
    {"machine", ApplyMachine},
    {"cmos", ApplyCmos},
    {"rtc", ApplyRtc},
    {"pm_timer", ApplyPmTimer},
    {"product_data", ApplyProductData},
    {"ec", ApplyEc},
    {"pci", ApplyPci},
    {"variables", ApplyVariables},
    {"hobs", ApplyHobs},
    {"hob_list", ApplyHobList},
    {"smbios", ApplySmbios},
    {"spd", ApplySpd},
    {"usb", ApplyUsb},
    {"disks", ApplyDisks},
    {"platform_record", ApplyPlatformRecord},
    {"acpi", ApplyAcpi},
    {"protocols", ApplyProtocols},
    {"boot", ApplyBoot},
    {"faults", ApplyFaults},
    {"firmware", ApplyFirmwareRules},
    {"boot_override", ApplyBootOverrides},
};

// CheckTomlText has to run before the parser, which must not meet the characters it refuses. Both
// report failures as ProfileError under "(syntax)", so callers handle one exception type.
toml::table ParseToml(std::string_view text, const Source& source) {
  CheckTomlText(text, source);
  try {
    return toml::parse(text, source.name);
  } catch (const toml::parse_error& error) {
    std::ostringstream what;
    what << "TOML syntax error at line " << error.source().begin.line << ", column "
         << error.source().begin.column << ": " << error.description();
    throw ProfileError(source.name, "(syntax)", what.str());
  }
}

// A profile is a small text file; anything larger (or a device that never ends) is refused.
constexpr size_t kMaxProfileBytes = 4 << 20;

// Turns a FileError into a ProfileError that names the file itself. `key` tells what asked for the
// file: "include" for a base, empty for the file given to LoadProfile.
std::string ReadFile(const std::filesystem::path& file, const std::string& key) {
  try {
    return sim::ReadTextFileBounded(file, kMaxProfileBytes);
  } catch (const sim::FileError& e) {
    throw ProfileError(file.string(), key, e.problem());
  }
}

// Declared ahead because Build and BuildBase call each other, one round per include level.
Profile Build(std::string_view text, const Source& source,
              std::vector<std::filesystem::path>& chain);

Profile BuildBase(const Source& source, const toml::node& node,
                  std::vector<std::filesystem::path>& chain) {
  const std::string name = NodeString(source, "include", node);
  // A relative name starts from the including profile's folder, so "base.toml" in p/x.toml gives
  // p/base.toml. An absolute name replaces the folder.
  const std::filesystem::path file = (source.folder / name).lexically_normal();
  std::error_code error;
  if (std::filesystem::exists(file, error)) {
    try {
      sim::CheckRegularFile(file);
    } catch (const sim::FileError& e) {
      Fail(source, "include", e.what(), &node);
    }
  }
  // A missing file can set `error` too, so that one code is filtered out and "cannot open" is kept
  // for other failures.
  if (!std::filesystem::is_regular_file(file, error)) {
    Fail(source, "include",
         error && error != std::errc::no_such_file_or_directory
             ? "cannot open " + file.string() + ": " + error.message()
             : "no such file: " + file.string(),
         &node);
  }
  // Compares the files themselves, not their spelling, so a cycle through a link or another
  // relative path is found as well.
  for (const auto& outer : chain) {
    if (std::filesystem::equivalent(outer, file, error)) {
      Fail(source, "include", "include cycle", &node);
    }
  }
  if (chain.size() >= kMaxIncludeDepth) Fail(source, "include", "includes nest too deep", &node);
  // The file is on the chain only while its own includes are resolved. A throw skips the pop,
  // which does no harm because it abandons the whole load.
  chain.push_back(file);
  Profile base = Build(ReadFile(file, "include"), Source{file.string(), file.parent_path()}, chain);
  chain.pop_back();
  return base;
}

void ApplySections(TableReader& root, const Source& source, Profile& profile) {
  for (const Section& section : kSections) {
    if (const toml::node* node = root.Take(section.key)) section.apply(source, *node, profile);
  }
  // Has to follow the loop: a top-level key that neither kSections nor the caller has taken by now
  // is refused.
  root.Finish();
}

Profile Build(std::string_view text, const Source& source,
              std::vector<std::filesystem::path>& chain) {
  const toml::table document = ParseToml(text, source);
  TableReader root(source, document, "");
  Profile profile;
  // The base replaces the defaults before any section runs, so this document's values win over
  // inherited ones. Taking the key also keeps Finish from refusing it.
  if (const toml::node* include = root.Take("include"))
    profile = BuildBase(source, *include, chain);
  ApplySections(root, source, profile);
  // Set last, because a base has left its own name here.
  profile.source = source.name;
  return profile;
}

}  // namespace

Profile ParseProfile(std::string_view toml_text, std::string source_name) {
  const std::filesystem::path folder = std::filesystem::path(source_name).parent_path();
  std::vector<std::filesystem::path> chain;
  std::error_code error;
  // Puts the outermost file on the chain so that a base including it again is a cycle. A name that
  // is no file, such as "<built-in>", leaves the chain empty.
  if (std::filesystem::is_regular_file(source_name, error)) chain.push_back(source_name);
  return Build(toml_text, Source{std::move(source_name), folder}, chain);
}

// Works on the caller's profile in place: when a later section throws, changes made by earlier
// ones remain in it.
void ApplyProfileText(Profile& profile, std::string_view toml_text, const std::string& source_name,
                      const std::filesystem::path& folder) {
  const Source source{source_name, folder};
  const toml::table document = ParseToml(toml_text, source);
  TableReader root(source, document, "");
  if (root.Has("include")) Fail(source, "include", "not allowed here: the base is given");
  ApplySections(root, source, profile);
}

Profile LoadProfile(const std::filesystem::path& file) {
  return ParseProfile(ReadFile(file, ""), file.string());
}

Profile ParseDefaultProfileText() {
  return ParseProfile(DefaultProfileText(), "<built-in>");
}

}  // namespace profile
