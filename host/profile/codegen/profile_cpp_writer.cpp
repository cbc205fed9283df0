/*
 * Turns a parsed Profile into the text of one C++ expression by walking the structure and
 * appending to a single string stream. Overload resolution drives the walk: Field writes a
 * member's name and hands its value to the Put for that type, and a Put for an aggregate calls
 * Struct, whose body calls Field again, down to numbers and strings. The stream and a stack of
 * comma flags are shared by all of these calls, so each call must append its text exactly where it
 * belongs in the output. A second function supplies the helper template that the written lists
 * rely on.
 */
#include "codegen/profile_cpp_writer.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <type_traits>
#include <vector>

namespace profile {
namespace {

// Every aggregate is written with designated initializers, so that the compiler checks each
// member's name and order; a member not written keeps its default, which the carried machine's
// test against a fresh parse would show.
class CppWriter {
 public:
  // str() copies the text and leaves it in the stream, so a Put made after this would append to
  // the same expression.
  std::string Take() { return out_.str(); }

  void Put(bool v) { out_ << (v ? "true" : "false"); }
  // A stream prints a uint8_t as a character, so the value is widened first: 65 is written as 65,
  // not as A.
  void Put(uint8_t v) { out_ << unsigned{v}; }
  void Put(uint16_t v) { out_ << unsigned{v}; }
  // The suffix keeps the literal unsigned at any size: 0xFFFFFFFF is written as 4294967295u.
  void Put(uint32_t v) { out_ << v << "u"; }
  void Put(int v) { out_ << v; }

  // Octal escapes for every byte that is not plain printable text: unlike \x they end after
  // three digits, so the next character can never extend them.
  void Put(const std::string& s) {
    // The size is written as a second argument because the constructor that takes only a pointer
    // stops at the first zero byte: the bytes 00 41 become std::string("\000A", 2).
    out_ << "std::string(\"";
    for (const char c : s) {
      // char may be signed. Without the cast a byte such as 0xE9 would be negative, and %03o would
      // need far more than three digits for it.
      const auto byte = static_cast<unsigned char>(c);
      // A quote or a backslash would change where the literal ends or what it says, and two
      // question marks in a row can start a trigraph, so these three are escaped although they are
      // printable.
      if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
        out_ << c;
      } else {
        // Room for the backslash, three digits and the terminator; the largest byte, 0xFF, gives
        // \377.
        char escape[5];
        std::snprintf(escape, sizeof escape, "\\%03o", byte);
        out_ << escape;
      }
    }
    out_ << "\", " << s.size() << ")";
  }
  void Put(const std::u16string& s) {
    // Code units are written as decimal numbers in braces, which selects the initializer-list
    // constructor: {3, 65} is a string of two units, not three copies of one. No escaping is
    // needed for any unit.
    out_ << "std::u16string{";
    List(s, [this](char16_t c) { out_ << unsigned{c}; });
    out_ << "}";
  }
  void Put(const Bytes& bytes) {
    out_ << "Bytes{";
    for (size_t i = 0; i < bytes.size(); ++i) {
      // A line break replaces the plain separator before every 32nd byte (index 32, 64 and so on),
      // which keeps the lines of large blobs bounded. Index 0 is tested first because 0 % 32 is 0
      // too.
      out_ << (i == 0 ? "" : i % 32 == 0 ? ",\n" : ",") << unsigned{bytes[i]};
    }
    out_ << "}";
  }
  void Put(const EFI_GUID& g) {
    // The inner braces are for the eight-byte array Data4; its bytes are widened like any uint8_t
    // so that they print as numbers.
    out_ << "EFI_GUID{" << g.Data1 << "u, " << g.Data2 << ", " << g.Data3 << ", {";
    List(g.Data4, [this](uint8_t b) { out_ << unsigned{b}; });
    out_ << "}}";
  }
  // An enum needs its type spelled out by the caller, since the name can't be obtained from the
  // value. The value goes out as a number, so no table of enumerator names has to be kept in step
  // with the enum.
  template <typename Enum>
  requires std::is_enum_v<Enum>
  void Put(Enum v, const char* type) {
    out_ << "static_cast<" << type << ">(" << static_cast<int>(v) << ")";
  }
  // An empty optional stays distinct from one that holds a default value. A filled one is written
  // as the bare value, which converts to the optional where the member is initialized.
  template <typename T>
  void Put(const std::optional<T>& v) {
    if (!v) {
      out_ << "std::nullopt";
    } else {
      Put(*v);
    }
  }
  // A list of aggregates is made by VectorOf, which moves each element into place: a braced
  // list would copy every element (and the bytes it holds) out of its initializer list.
  template <typename T>
  void Put(const std::vector<T>& items) {
    // VectorOf takes its element type from its first argument, so it can't be called for an empty
    // list, which is written as {}. Numbers gain nothing from moving and stay in braces. Elements
    // passed to VectorOf must be written with their type name, as Struct and the string overloads
    // do.
    const bool moved = std::is_class_v<T> && !items.empty();
    out_ << (moved ? "VectorOf(" : "{");
    List(items, [this](const T& item) { Put(item); });
    out_ << (moved ? ")" : "}");
  }
  // Iteration follows ascending keys, so equal maps give identical text. {16: 1, 17: 2} is written
  // as {{16, 1}, {17, 2}}.
  void Put(const std::map<uint8_t, uint8_t>& pairs) {
    out_ << "{";
    List(pairs, [this](const auto& pair) {
      out_ << "{" << unsigned{pair.first} << ", " << unsigned{pair.second} << "}";
    });
    out_ << "}";
  }

  void Put(const PciDevice& d) {
    Struct("PciDevice", [&] {
      Field("bus", d.bus);
      Field("device", d.device);
      Field("function", d.function);
      Field("config", d.config);
    });
  }
  void Put(const RealTimeClock& r) {
    Struct("RealTimeClock", [&] {
      Field("seconds", r.seconds);
      Field("minutes", r.minutes);
      Field("hours", r.hours);
      Field("day_of_week", r.day_of_week);
      Field("day", r.day);
      Field("month", r.month);
      Field("year", r.year);
    });
  }
  void Put(const PmTimer& t) {
    Struct("PmTimer", [&] {
      Field("port", t.port);
      Field("width", t.width);
      Field("stuck", t.stuck);
    });
  }
  void Put(const Battery& b) {
    Struct("Battery", [&] {
      Field("present", b.present);
      Field("serial_number", b.serial_number);
      Field("manufacture_date", b.manufacture_date);
      Field("specification_info", b.specification_info);
      Field("manufacturer_name", b.manufacturer_name);
      Field("device_name", b.device_name);
      Field("device_chemistry", b.device_chemistry);
      Field("design_capacity", b.design_capacity);
      Field("design_voltage", b.design_voltage);
      Field("block_count_override", b.block_count_override);
      Field("answer_delay_polls", b.answer_delay_polls);
    });
  }
  void Put(const EcFaults& f) {
    Struct("EcFaults", [&] {
      Field("never_output_full", f.never_output_full);
      Field("input_stuck_full", f.input_stuck_full);
      Field("fail_transaction", f.fail_transaction);
      Field("stop_after_transactions", f.stop_after_transactions);
    });
  }
  void Put(const EmbeddedController& ec) {
    Struct("EmbeddedController", [&] {
      Field("present", ec.present);
      Field("ram", ec.ram);
      Field("answer_delay_polls", ec.answer_delay_polls);
      Field("faults", ec.faults);
      Field("battery", ec.battery);
    });
  }
  void Put(const Origin& o) {
    Struct("Origin", [&] {
      Field("file", o.file);
      Field("key", o.key);
      Field("line", o.line);
    });
  }
  void Put(const Variable& v) {
    Struct("Variable", [&] {
      Field("name", v.name);
      Field("guid", v.guid);
      Field("attributes", v.attributes);
      Field("data", v.data);
      Field("origin", v.origin);
    });
  }
  void Put(const Hob& h) {
    Struct("Hob", [&] {
      Field("type", h.type);
      Field("name", h.name);
      Field("data", h.data);
      Field("raw", h.raw);
    });
  }
  void Put(const ProtocolInstall& p) {
    Struct("ProtocolInstall", [&] {
      Field("kind", p.kind);
      Field("guid", p.guid);
    });
  }
  void Put(const DevicePathNode& n) {
    Struct("DevicePathNode", [&] {
      Field("kind", n.kind, "profile::DevicePathNode::Kind");
      // The values member is written by hand: no Put overload is meant for it, so its name, braces
      // and elements are produced separately here. Name still has to come first, because it
      // settles the comma before the member.
      Name("values");
      out_ << "{";
      List(n.values, [this](uint32_t v) { Put(v); });
      out_ << "}";
      Field("raw", n.raw);
    });
  }
  void Put(const DevicePath& p) {
    Struct("DevicePath", [&] {
      Field("nodes", p.nodes);
      Field("end", p.end);
    });
  }
  void Put(const UsbDevice& u) {
    Struct("UsbDevice", [&] {
      Field("vendor", u.vendor);
      Field("product", u.product);
      Field("path", u.path);
      Field("descriptor_fails", u.descriptor_fails);
    });
  }
  void Put(const Disk& d) {
    Struct("Disk", [&] {
      Field("kind", d.kind, "profile::Disk::Kind");
      Field("path", d.path);
      Field("serial", d.serial);
      Field("device_kind", d.device_kind);
      Field("record", d.record);
    });
  }
  void Put(const SpdEeprom& s) {
    Struct("SpdEeprom", [&] {
      Field("address", s.address);
      Field("bytes", s.bytes);
      Field("fail_read_at", s.fail_read_at);
    });
  }
  void Put(const PlatformRecord& r) {
    Struct("PlatformRecord", [&] {
      Field("record", r.record);
      Field("byte_14", r.byte_14);
    });
  }
  void Put(const FirmwareFaults& f) {
    Struct("FirmwareFaults", [&] {
      Field("fail_allocation", f.fail_allocation);
      Field("fail_set_variable", f.fail_set_variable);
      Field("fail_create_event", f.fail_create_event);
      Field("fail_protocol_call", f.fail_protocol_call);
    });
  }
  void Put(const AcpiFadt& f) {
    Struct("AcpiFadt", [&] {
      Field("length", f.length);
      Field("version", f.version);
      Field("firmware_ctrl", f.firmware_ctrl);
      Field("x_firmware_ctrl", f.x_firmware_ctrl);
    });
  }
  void Put(const Acpi& a) {
    Struct("Acpi", [&] {
      Field("dsdt", a.dsdt);
      Field("dsdt_source", a.dsdt_source);
      Field("decoys", a.decoys);
      Field("root_prefix", a.root_prefix);
      Field("fadts", a.fadts);
      Field("facs", a.facs);
      Field("tables", a.tables);
      Field("platform_data", a.platform_data);
    });
  }
  void Put(const Decoding& d) {
    Struct("Decoding", [&] {
      Field("cmos_upper_bank", d.cmos_upper_bank);
      Field("pci_window", d.pci_window);
      Field("unassigned_memory", d.unassigned_memory);
    });
  }
  void Put(const FirmwareRules& r) {
    Struct("FirmwareRules", [&] {
      Field("uefi_global_names_only", r.uefi_global_names_only);
      Field("global_name_exceptions", r.global_name_exceptions);
      Field("legacy_lock", r.legacy_lock, "profile::FirmwareRules::LegacyLock");
    });
  }
  void Put(const BootOverride& o) {
    // battery and faults are written through the optional overload, so a boot that leaves one of
    // them alone carries std::nullopt rather than a set of default values.
    Struct("BootOverride", [&] {
      Field("boot", o.boot);
      Field("ec_ram", o.ec_ram);
      Field("battery", o.battery);
      Field("faults", o.faults);
    });
  }
  // The root of the walk. A member added to Profile needs a Field here at its declared position,
  // and a member of a new type also needs a Put overload; designated initializers are not accepted
  // out of declaration order.
  void Put(const Profile& p) {
    Struct("Profile", [&] {
      Field("name", p.name);
      Field("source", p.source);
      Field("straps", p.straps);
      Field("cmos", p.cmos);
      Field("rtc", p.rtc);
      Field("pm_timer", p.pm_timer);
      Field("product_data_first", p.product_data_first);
      Field("product_data_second", p.product_data_second);
      Field("pci_devices", p.pci_devices);
      Field("ec", p.ec);
      Field("decoding", p.decoding);
      Field("firmware", p.firmware);
      Field("variables", p.variables);
      Field("smbios_structures", p.smbios_structures);
      Field("smbios_dump", p.smbios_dump);
      Field("hobs", p.hobs);
      Field("hob_list_end", p.hob_list_end);
      Field("usb_devices", p.usb_devices);
      Field("disks", p.disks);
      Field("spd", p.spd);
      Field("platform_record", p.platform_record);
      Field("protocols_before", p.protocols_before);
      Field("protocols_after", p.protocols_after);
      Field("ready_to_boot_signals", p.ready_to_boot_signals);
      Field("legacy_boot", p.legacy_boot);
      Field("faults", p.faults);
      Field("acpi", p.acpi);
      Field("boot_overrides", p.boot_overrides);
    });
  }

 private:
  // Each open aggregate has its own flag on first_, telling whether a member has been written yet.
  // Pushing before the body and popping after it lets aggregates nest: when an inner one closes,
  // the outer flag is again on top and already false, so the next outer member gets its comma. An
  // empty body would give just the type and {}.
  template <typename Body>
  void Struct(const char* type, Body body) {
    out_ << "profile::" << type << "{";
    first_.push_back(true);
    body();
    first_.pop_back();
    out_ << "}";
  }
  void Name(const char* name) {
    // The separator is written before a member, never after one, so no trailing comma has to be
    // removed: the first member gives "\n.port = " and the next ",\n.width = ". It reads the top
    // flag, so it may be called only inside a Struct body.
    out_ << (first_.back() ? "\n" : ",\n") << "." << name << " = ";
    first_.back() = false;
  }
  // Extra carries the type name that the enum overload of Put requires; for other members it is
  // empty and Put gets the value alone.
  template <typename T, typename... Extra>
  void Field(const char* name, const T& value, Extra... extra) {
    Name(name);
    Put(value, extra...);
  }
  // Writes separators only, so the caller supplies the brackets. An empty range writes nothing,
  // and one item gets no comma.
  template <typename Items, typename Each>
  void List(const Items& items, Each each) {
    bool first = true;
    for (const auto& item : items) {
      out_ << (first ? "" : ", ");
      each(item);
      first = false;
    }
  }

  std::ostringstream out_;
  std::vector<bool> first_;
};

}  // namespace

// The helper takes its arguments as temporaries and moves each into the vector. Reserving the full
// count first avoids reallocation while they are added, and the comma fold runs left to right, so
// the elements keep their written order. All must have the type of the first one. The text
// includes no headers itself: its user must include <utility> and <vector>.
std::string ProfileCppHelpers() {
  return "// Its elements moved into place, not copied out of an initializer list.\n"
         "template <typename First, typename... Rest>\n"
         "std::vector<First> VectorOf(First&& first, Rest&&... rest) {\n"
         "  std::vector<First> items;\n"
         "  items.reserve(1 + sizeof...(rest));\n"
         "  items.push_back(std::move(first));\n"
         "  (items.push_back(std::move(rest)), ...);\n"
         "  return items;\n"
         "}\n";
}

// A new writer for each call keeps the stream and the flag stack empty at the start. The result
// has no semicolon, so the caller can place it after a return.
std::string ProfileAsCpp(const Profile& machine) {
  CppWriter writer;
  writer.Put(machine);
  return writer.Take();
}

}  // namespace profile
