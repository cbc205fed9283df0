// The report's timing section: what each callback and hook cost the machine (simulated firmware
// time: the driver's delays, polls and transactions) and the host, and the boot's moments, EC
// transactions and delays along simulated time, for the timing table and the timeline.
#include "boot/report_builder.h"
#include "machine/machine.h"

namespace sim {
namespace {

using nlohmann::json;

json CallsPart(const ReportInputs& in) {
  json calls = json::array();
  for (const TraceRecord& r : in.trace.records()) {
    json item = {{"kind", r.kind == TraceRecord::kHook ? "hook" : "callback"},
                 {"moment", r.moment},
                 {"name", r.name},
                 {"tpl", r.tpl},
                 {"depth", r.depth},
                 {"sim_start_ns", r.sim_start_ns},
                 {"sim_ns", r.sim_end_ns - r.sim_start_ns},
                 {"host_ns", r.host_ns},
                 {"returned", r.returned}};
    if (r.kind == TraceRecord::kHook) {
      item["list"] = r.list;
      item["index"] = r.index;
    }
    calls.push_back(std::move(item));
  }
  return calls;
}

json MomentsPart(const ReportInputs& in) {
  json moments = json::array();
  for (const MomentSpan& m : in.trace.moments()) {
    moments.push_back({{"name", m.name},
                       {"sim_start_ns", m.sim_start_ns},
                       {"sim_ns", m.sim_end_ns - m.sim_start_ns}});
  }
  return moments;
}

json EcPart(const ReportInputs& in) {
  json transactions = json::array();
  for (const EcTransaction& t : in.board.ec().Transactions()) {
    transactions.push_back({{"command", HexByte(t.command)},
                            {"sim_start_ns", t.time_ns},
                            {"sim_ns", t.end_ns - t.time_ns},
                            {"completed", t.completed}});
  }
  return transactions;
}

json DelaysPart(const ReportInputs& in) {
  json delays = json::array();
  for (const DelaySpan& d : in.board.delays().records()) {
    delays.push_back({{"source", d.kind == DelaySpan::kPmTimer ? "pm-timer" : "port-80"},
                      {"sim_start_ns", d.start_ns},
                      {"sim_ns", d.end_ns - d.start_ns},
                      {"reads", d.reads}});
  }
  return delays;
}

}  // namespace

json TimingSection(const ReportInputs& in) {
  return {{"sim_ns", in.spent_ns},         {"host_ns", in.host_ns},
          {"calls", CallsPart(in)},        {"moments", MomentsPart(in)},
          {"ec_transactions", EcPart(in)}, {"delays", DelaysPart(in)}};
}

}  // namespace sim
