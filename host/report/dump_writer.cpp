/*
 * Turns one boot record into a set of files in a single folder. WriteBootFiles creates the folder,
 * writes the report and timeline, then the binary images, and skips optional parts that the record
 * lacks. An SMBIOS failure is returned as text, while the other write failures leave as exceptions
 * and end the run of files.
 */
#include "report/dump_writer.h"

#include <fstream>
#include <sstream>

#include "firmware/atomic_file.h"
#include "report/report_json.h"
#include "report/timeline_svg.h"

namespace sim {
namespace {

// Binary mode keeps 0x0A bytes from being translated on platforms that do so. A failed open also
// leaves the stream in a failed state, so the one check after the write covers both.
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::trunc);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace

std::optional<std::string> WriteBootFiles(const BootRecord& r, const DumpPlace& place,
                                          const JsonOptions& options) {
  std::filesystem::create_directories(place.dir);
  // With `numbered` set, boot 2 gives "boot2-report.json", so several boots can share a folder.
  auto path = [&](const std::string& name) {
    return place.dir / (place.numbered ? "boot" + std::to_string(r.boot) + "-" + name : name);
  };
  // The report first, so that it is there whatever a dump below runs into.
  WriteText(path("report.json"), ReportJson(r, options) + "\n");
  std::ostringstream svg;
  WriteTimelineSvg(r, svg, options.timing);
  WriteText(path("timeline.svg"), svg.str());
  std::optional<std::string> refusal;
  try {
    WriteFileAtomically(path("smbios.bin"), SmbiosDumpBytes(r.smbios, r.smbios_entry_point));
  } catch (const std::runtime_error& e) {
    refusal = place.smbios_input + ": " + path("smbios.bin").string() + " not written: " + e.what();
  }
  WriteBytes(path("cmos.bin"), r.cmos_image);
  WriteBytes(path("ec-ram.bin"), r.ec.ram);
  if (r.acpi.dsdt && !r.acpi.dsdt->after.empty()) WriteBytes(path("dsdt.aml"), r.acpi.dsdt->after);
  // File numbers start at 1: the first FACS becomes facs1.bin.
  for (size_t i = 0; i < r.acpi.facs.size(); ++i) {
    WriteBytes(path("facs" + std::to_string(i + 1) + ".bin"), r.acpi.facs[i].bytes);
  }
  if (r.acpi.nvs_area) WriteBytes(path("nvs.bin"), *r.acpi.nvs_area);
  return refusal;
}

}  // namespace sim
