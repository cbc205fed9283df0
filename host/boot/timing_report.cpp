// The report's timing section: what each callback and hook cost the machine (simulated firmware
// time: the driver's delays, polls and transactions) and the host, and the boot's moments, EC
// transactions and delays along simulated time, for the timing table and the timeline.
#include "boot/json_object.h"
#include "boot/report_builder.h"
#include "machine/machine.h"

namespace sim {
namespace {

using nlohmann::json;

// Keeps the records in trace order, on which the timeline relies when it joins consecutive hooks
// of one list into runs.
json CallsPart(const ReportInputs& in) {
  json calls = JsonArray(in.trace.records().size());
  for (const TraceRecord& r : in.trace.records()) {
    const bool hook = r.kind == TraceRecord::kHook;
    JsonObject item;
    // Members are added in alphabetical order, here and in the other parts. That is why the two
    // that only hooks have, "index" and "list", are added in between under their own conditions
    // and not together.
    item.Add("depth", r.depth).Add("host_ns", r.host_ns);
    if (hook) item.Add("index", r.index);
    item.Add("kind", hook ? "hook" : "callback");
    if (hook) item.Add("list", r.list);
    item.Add("moment", r.moment)
        .Add("name", r.name)
        .Add("returned", r.returned)
        .Add("sim_ns", r.sim_end_ns - r.sim_start_ns)
        .Add("sim_start_ns", r.sim_start_ns)
        .Add("tpl", r.tpl);
    calls.push_back(item.Take());
  }
  return calls;
}

json MomentsPart(const ReportInputs& in) {
  json moments = JsonArray(in.trace.moments().size());
  for (const MomentSpan& m : in.trace.moments()) {
    moments.push_back(JsonObject()
                          .Add("name", m.name)
                          .Add("sim_ns", m.sim_end_ns - m.sim_start_ns)
                          .Add("sim_start_ns", m.sim_start_ns)
                          .Take());
  }
  return moments;
}

json EcPart(const ReportInputs& in) {
  // The transactions are held in a local vector, so the size passed on and the loop refer to the
  // same set.
  const std::vector<EcTransaction> log = in.board.ec().Transactions();
  json transactions = JsonArray(log.size());
  for (const EcTransaction& t : log) {
    transactions.push_back(JsonObject()
                               .Add("command", HexByte(t.command))
                               .Add("completed", t.completed)
                               .Add("sim_ns", t.end_ns - t.time_ns)
                               .Add("sim_start_ns", t.time_ns)
                               .Take());
  }
  return transactions;
}

json DelaysPart(const ReportInputs& in) {
  json delays = JsonArray(in.board.delays().records().size());
  for (const DelaySpan& d : in.board.delays().records()) {
    delays.push_back(JsonObject()
                         .Add("reads", d.reads)
                         .Add("sim_ns", d.end_ns - d.start_ns)
                         .Add("sim_start_ns", d.start_ns)
                         .Add("source", d.kind == DelaySpan::kPmTimer ? "pm-timer" : "port-80")
                         .Take());
  }
  return delays;
}

}  // namespace

// The member names are the keys by which the timeline looks its data up; it draws a renamed list
// as empty, without an error.
json TimingSection(const ReportInputs& in) {
  return JsonObject()
      .Add("calls", CallsPart(in))
      .Add("delays", DelaysPart(in))
      .Add("ec_transactions", EcPart(in))
      .Add("host_ns", in.host_ns)
      .Add("moments", MomentsPart(in))
      .Add("sim_ns", in.spent_ns)
      .Take();
}

}  // namespace sim
