// The report's sections on the driver's activity and the simulated machine.
#include "report/json_out.h"

namespace sim {

// Writes the driver's calls and the simulated hardware's activity as JSON: CMOS, ports, PCI,
// software SMIs, the EC, the battery, the straps and the timing. Each section function reads the
// finished boot record and writes one value through JsonOut, without changing the record. Calls
// and EC transactions appear twice, once in their own section and once in TimingJson, where their
// spans are given in nanoseconds. EcKindName turns a transaction's kind into the word that EcJson
// prints.
const char* EcKindName(EcTransactionKind kind) {
  switch (kind) {
    case EcTransactionKind::kRead:
      return "read";
    case EcTransactionKind::kWrite:
      return "write";
    // Takes every kind other than read and write, so a kind added to the enum would also be
    // reported as a command until it gets a case.
    default:
      return "command";
  }
}

void HooksJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const TraceRecord& c : r.calls) {
    out.BeginObject();
    const bool hook = c.kind == TraceRecord::kHook;
    // Index and list belong to hooks only. The flag is tested twice because kind sorts between the
    // two keys.
    if (hook) out.Add("index", c.index);
    out.Add("kind", hook ? "hook" : "callback");
    if (hook) out.Add("list", c.list);
    out.Add("moment", c.moment).Add("name", c.name).Add("tpl", c.tpl);
    out.EndObject();
  }
  out.EndArray();
}

void CmosJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const CmosChange& c : r.cmos) {
    out.BeginObject();
    // The new value precedes the old one, as the keys are in alphabetical order.
    out.Add("after", HexByte(c.after))
        .Add("before", HexByte(c.before))
        .Add("index", HexByte(c.index));
    out.EndObject();
  }
  out.EndArray();
}

void PortIoJson(const BootRecord& r, JsonOut& out) {
  out.BeginObject();
  // The total is a field of the record and is not summed from the ports listed below it.
  out.Add("accesses", r.port_io.accesses).Key("ports");
  out.BeginArray();
  for (const PortCount& p : r.port_io.ports) {
    out.BeginObject();
    out.Add("port", HexByte(p.port, 4)).Add("reads", p.reads).Add("writes", p.writes);
    out.EndObject();
  }
  out.EndArray();
  out.Add("records_dropped", r.port_io.records_dropped);
  out.EndObject();
}

void PciJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const PciAccess& a : r.pci) {
    out.BeginObject();
    // Bus, device and function are cut from the configuration address: 0x8000FA40 gives bus 0,
    // device 31, function 2. The register comes from its own field rather than from the address's
    // low bits. The value gets two hex digits for each byte of width.
    out.Add("access", a.write ? "write" : "read")
        .Add("address", HexByte(a.address, 8))
        .Add("bus", (a.address >> 16) & 0xFF)
        .Add("device", (a.address >> 11) & 0x1F)
        .Add("function", (a.address >> 8) & 0x7)
        .Add("register", HexByte(a.register_offset))
        .Add("value", HexByte(a.value, a.width * 2));
    out.EndObject();
  }
  out.EndArray();
}

void SwSmiJson(const BootRecord& r, JsonOut& out) {
  out.BeginArray();
  for (const SwSmi& s : r.sw_smi) {
    out.BeginObject();
    // Integer division drops the rest: 1999 ns is shown as 1 us.
    out.Add("time_us", s.time_ns / 1000).Add("value", HexByte(s.value));
    out.EndObject();
  }
  out.EndArray();
}

void EcJson(const BootRecord& r, JsonOut& out) {
  const EcRecord& ec = r.ec;
  out.BeginObject();
  out.Add("command_port", HexByte(ec.command_port, 2))
      .Add("data_port", HexByte(ec.data_port, 2))
      .Add("present", ec.present)
      .Add("ram", Hex(ec.ram))
      .Add("transaction_count", ec.transaction_count)
      .Key("transactions");
  out.BeginArray();
  for (const EcTransaction& t : ec.transactions) {
    out.BeginObject();
    out.Add("attempt", t.attempt)
        .Add("command", HexByte(t.command))
        .Add("completed", t.completed)
        .Add("kind", EcKindName(t.kind));
    // Offset and value are written only when their flags are set, so a missing key differs from a
    // recorded zero.
    if (t.has_offset) out.Add("offset", HexByte(t.offset));
    // This is the start time in whole microseconds; TimingJson gives the same start in
    // nanoseconds, with the duration.
    out.Add("polls", t.status_polls).Add("time_us", t.time_ns / 1000);
    if (t.has_value) out.Add("value", HexByte(t.value));
    out.EndObject();
  }
  out.EndArray();
  out.EndObject();
}

void BatteryJson(const BootRecord& r, JsonOut& out) {
  const BatteryModel& b = r.battery;
  out.BeginObject();
  out.Add("chemistry", b.chemistry)
      .Add("device_name", b.device_name)
      .Add("manufacture_date", HexByte(b.manufacture_date, 4))
      .Add("manufacturer", b.manufacturer)
      .Add("present", b.present)
      .Key("requests");
  out.BeginArray();
  for (const BatteryRequest& q : b.requests) {
    out.BeginObject();
    // One object per recorded request, in the record's order; a battery without requests gives [].
    out.Add("completed", q.completed)
        .Add("count", q.count)
        .Add("polls", q.polls)
        .Add("request", HexByte(q.request));
    out.EndObject();
  }
  out.EndArray();
  out.Add("serial_number", b.serial_number);
  out.EndObject();
}

void StrapsJson(const BootRecord& r, JsonOut& out) {
  const StrapRecord& s = r.straps;
  out.BeginObject();
  // Splits the levels into fields: 0x16, binary 10110, gives bit0 = 0, bits1_2 = 3 and bits3_4 =
  // 2.
  out.Add("bit0", s.levels & 1)
      .Add("bits1_2", (s.levels >> 1) & 3)
      .Add("bits3_4", (s.levels >> 3) & 3)
      .Key("decoded");
  out.BeginObject();
  // These come from the record as they are and are not worked out here from the levels, so the
  // report can show a disagreement between the two.
  out.Add("bit0_clear", s.bit0_clear)
      .Add("bit1_equal_bit2", s.bit1_equal_bit2)
      .Add("bit1_not_bit2", s.bit1_not_bit2)
      .Add("bit2_not_bit1", s.bit2_not_bit1)
      .Add("bit3_set", s.bit3_set)
      .Add("bit4_set", s.bit4_set)
      .Add("board_subsystem_id", HexByte(s.board_subsystem_id, 8));
  out.EndObject();
  out.Add("value", HexByte(s.levels));
  out.EndObject();
}

// Where the time went: each callback and hook in simulated time (and host time with
// `options.timing`), the moments, EC transactions and delays along simulated time.
void TimingJson(const BootRecord& r, JsonOut& out, const JsonOptions& options) {
  // The extra options parameter means that this function does not fit SectionWriter and has to be
  // called directly.
  out.BeginObject();
  out.Key("calls");
  out.BeginArray();
  for (const TraceRecord& c : r.calls) {
    const bool hook = c.kind == TraceRecord::kHook;
    out.BeginObject();
    out.Add("depth", c.depth).Add("ec_status_reads", c.ec_status_reads);
    // Host times are off by default; with the option set they appear here for each call and once
    // more below for the whole run.
    if (options.timing) out.Add("host_ns", c.host_ns);
    if (hook) out.Add("index", c.index);
    out.Add("kind", hook ? "hook" : "callback");
    if (hook) out.Add("list", c.list);
    // The duration is end minus start: 5000 to 7500 gives 2500. Nothing is taken off for other
    // calls inside the span, so the sum over all calls can exceed the time that passed.
    out.Add("moment", c.moment)
        .Add("name", c.name)
        .Add("returned", c.returned)
        .Add("sim_ns", c.sim_end_ns - c.sim_start_ns)
        .Add("sim_start_ns", c.sim_start_ns)
        .Add("tpl", c.tpl);
    out.EndObject();
  }
  out.EndArray();
  out.Key("delays");
  out.BeginArray();
  for (const DelaySpan& d : r.delays) {
    out.BeginObject();
    // Any kind other than the PM timer is reported as port-80.
    out.Add("reads", d.reads)
        .Add("sim_ns", d.end_ns - d.start_ns)
        .Add("sim_start_ns", d.start_ns)
        .Add("source", d.kind == DelaySpan::kPmTimer ? "pm-timer" : "port-80");
    out.EndObject();
  }
  out.EndArray();
  out.Key("ec_transactions");
  out.BeginArray();
  for (const EcTransaction& t : r.ec.transactions) {
    out.BeginObject();
    // A transaction's time_ns is its start, so the duration is end_ns minus time_ns.
    out.Add("command", HexByte(t.command))
        .Add("completed", t.completed)
        .Add("sim_ns", t.end_ns - t.time_ns)
        .Add("sim_start_ns", t.time_ns);
    out.EndObject();
  }
  out.EndArray();
  if (options.timing) out.Add("host_ns", r.host_ns);
  out.Key("moments");
  out.BeginArray();
  for (const MomentSpan& m : r.moments) {
    out.BeginObject();
    out.Add("name", m.name)
        .Add("sim_ns", m.sim_end_ns - m.sim_start_ns)
        .Add("sim_start_ns", m.sim_start_ns);
    out.EndObject();
  }
  out.EndArray();
  // The run's total is taken from the record, not added up from the moments.
  out.Add("sim_ns", r.sim_ns);
  out.EndObject();
}

}  // namespace sim
