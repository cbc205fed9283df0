// Whole waits answered by the simulated machine against the driver's own loops: the same EC
// traffic and PM-timer delays on two machines, one answering waits and one not, leave the same
// outcomes, port trace, port counts, delay spans, EC transactions and simulated time.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hw/ec.h"
#include "hw/pm_timer.h"
#include "machine/machine.h"
#include "profile/profile.h"

namespace {

constexpr uint16_t kEcCommandPort = 0x6C;  // CMOS 0xE9 reads 0 in a bare profile

struct DeviceCase {
  const char* name;
  std::function<void(profile::Profile&)> edit;
  uint64_t start_ns;  // simulated time before the driver's first access (a wrap ahead)
  bool status_waits_answered;
  bool timer_delays_answered;
};

// The PM timer's counter is 2^bits - 200 ticks from its wrap at this time.
uint64_t NsBeforeWrap(unsigned bits) {
  const uint64_t ticks = (uint64_t{1} << bits) - 200;
  return ticks * sim::kNsPerSecond / sim::PmTimer::kFrequencyHz + 1;
}

const DeviceCase kCases[] = {
    {"EC ready at poll 1", [](profile::Profile&) {}, 0, true, true},
    {"EC ready at poll 3", [](profile::Profile& p) { p.ec.answer_delay_polls = 2; }, 0, true, true},
    {"EC ready at poll 65536", [](profile::Profile& p) { p.ec.answer_delay_polls = 65535; }, 0,
     true, true},
    {"EC never ready", [](profile::Profile& p) { p.ec.answer_delay_polls = 65536; }, 0, true, true},
    {"no EC", [](profile::Profile& p) { p.ec.present = false; }, 0, true, true},
    {"input buffer stuck full", [](profile::Profile& p) { p.ec.faults.input_stuck_full = true; }, 0,
     true, true},
    {"output buffer never full", [](profile::Profile& p) { p.ec.faults.never_output_full = true; },
     0, true, true},
    {"EC stops after two transactions",
     [](profile::Profile& p) { p.ec.faults.stop_after_transactions = 2; }, 0, true, true},
    {"second transaction fails", [](profile::Profile& p) { p.ec.faults.fail_transaction = 2; }, 0,
     true, true},
    {"24-bit timer", [](profile::Profile& p) { p.pm_timer.width = 24; }, 0, true, true},
    {"24-bit timer across its wrap", [](profile::Profile& p) { p.pm_timer.width = 24; },
     NsBeforeWrap(24), true, true},
    {"32-bit timer across its wrap", [](profile::Profile&) {}, NsBeforeWrap(32), true, true},
    {"stuck timer", [](profile::Profile& p) { p.pm_timer.stuck = true; }, 0, true, true},
    {"timer on the EC's command port",
     [](profile::Profile& p) { p.pm_timer.port = kEcCommandPort; }, 0, true, true},
    // With no EC the status reads reach the timer's bytes, which change every poll: the status
    // waits are left to the loop, the delays still answered.
    {"timer on the command port of no EC",
     [](profile::Profile& p) {
       p.pm_timer.port = kEcCommandPort;
       p.ec.present = false;
     },
     0, false, true},
    {"timer on the PCI address port",
     [](profile::Profile& p) { p.pm_timer.port = sim::Machine::kPciAddressPort; }, 0, true, false},
    {"no timer", [](profile::Profile& p) { p.pm_timer.port = 0; }, 0, true, false},
};

// The driver's EC traffic and delays, with every outcome written down.
std::vector<std::string> DriverWork() {
  std::vector<std::string> outcomes;
  UINT8 value = 0;
  outcomes.push_back("write " + std::to_string(EcWriteByte(0x44, 0xA5)));
  outcomes.push_back("read " + std::to_string(EcReadByteEx(0x43, &value)) + " " +
                     std::to_string(value));
  outcomes.push_back("command " + std::to_string(EcIssueCommand(0x9A)));
  for (UINT64 us : {0ull, 1ull, 999ull, 1000ull, 27000ull}) {
    outcomes.push_back("delay " + std::to_string(PmTimerDelay(us)));
  }
  outcomes.push_back("read again " + std::to_string(EcReadByte(0x43)));
  return outcomes;
}

// Everything the report takes from the machine's record of the boot, one line per record.
struct DriverRun {
  std::vector<std::string> lines;
  uint64_t status_waits = 0;  // answered by the machine
  uint64_t timer_delays = 0;
};

DriverRun RunDriver(const profile::Profile& profile, uint64_t start_ns, bool answer_waits) {
  sim::Machine machine(profile);
  machine.set_answer_waits(answer_waits);
  machine.Advance(start_ns);
  sim::Machine::SetCurrent(&machine);
  DriverRun run;
  run.lines = DriverWork();
  sim::Machine::SetCurrent(nullptr);
  run.status_waits = machine.answered_status_waits();
  run.timer_delays = machine.answered_timer_delays();
  auto add = [&run](std::ostringstream& line) { run.lines.push_back(line.str()); };
  std::ostringstream time;
  time << "time " << machine.TimeNs() << " records " << machine.port_trace().records().size()
       << " total " << machine.port_trace().total();
  add(time);
  for (const sim::PortAccess& a : machine.port_trace().records()) {
    std::ostringstream line;
    line << "io " << a.time_ns << " " << a.port << " " << int{a.width} << " " << a.write << " "
         << a.value;
    add(line);
  }
  for (const sim::PortCount& c : machine.port_trace().Summary()) {
    std::ostringstream line;
    line << "port " << c.port << " " << c.reads << " " << c.writes;
    add(line);
  }
  std::ostringstream delays;
  delays << "delays " << machine.delays().total();
  add(delays);
  for (const sim::DelaySpan& d : machine.delays().records()) {
    std::ostringstream line;
    line << "delay " << int{d.kind} << " " << d.start_ns << " " << d.end_ns << " " << d.reads;
    add(line);
  }
  for (const sim::EcTransaction& t : machine.ec().Transactions()) {
    std::ostringstream line;
    line << "ec " << t.time_ns << " " << t.end_ns << " " << int{t.command} << " " << t.has_offset
         << " " << int{t.offset} << " " << t.has_value << " " << int{t.value} << " "
         << t.status_polls << " " << t.attempt << " " << t.completed << " " << t.fault;
    add(line);
  }
  for (unsigned offset = 0; offset < 256; ++offset) {
    std::ostringstream line;
    line << "ram " << offset << " " << int{machine.ec().ram()[offset]};
    add(line);
  }
  return run;
}

TEST(WaitAnswers, ClosedFormLeavesWhatTheLoopsLeave) {
  for (const DeviceCase& c : kCases) {
    SCOPED_TRACE(c.name);
    profile::Profile profile;
    profile.ec.ram[0x43] = 0x5C;
    c.edit(profile);
    const DriverRun loops = RunDriver(profile, c.start_ns, false);
    const DriverRun answered = RunDriver(profile, c.start_ns, true);
    EXPECT_EQ(loops.status_waits + loops.timer_delays, 0u);
    EXPECT_EQ(answered.status_waits != 0, c.status_waits_answered);
    EXPECT_EQ(answered.timer_delays != 0, c.timer_delays_answered);
    ASSERT_EQ(answered.lines.size(), loops.lines.size());
    size_t differing = 0;
    for (size_t i = 0; i < loops.lines.size(); ++i) {
      if (answered.lines[i] == loops.lines[i]) continue;
      if (++differing <= 3)
        ADD_FAILURE() << "answered: " << answered.lines[i] << "\n    loop: " << loops.lines[i];
    }
    EXPECT_EQ(differing, 0u);
  }
}

const DeviceCase& Case(const std::string& name) {
  for (const DeviceCase& c : kCases) {
    if (name == c.name) return c;
  }
  throw std::invalid_argument(name);
}

// The EC cases reach the edges they are named for, as the loop counts them: one poll for room,
// the command, then the polls until the EC takes it (the last wait of a step cannot fail it);
// with no EC there is never room, and each of five attempts runs out.
TEST(WaitAnswers, EcCasesReachTheirEdges) {
  struct Edge {
    const char* name;
    uint64_t polls;
    bool taken;
  };
  const Edge edges[] = {{"EC ready at poll 1", 1 + 1, true},
                        {"EC ready at poll 65536", 1 + 65536, true},
                        {"EC never ready", 1 + 65536, false},
                        {"no EC", 5 * 65536, false}};
  for (const Edge& edge : edges) {
    SCOPED_TRACE(edge.name);
    profile::Profile profile;
    Case(edge.name).edit(profile);
    sim::Machine machine(profile);
    machine.set_answer_waits(false);
    sim::Machine::SetCurrent(&machine);
    EcIssueCommand(0x9A);
    sim::Machine::SetCurrent(nullptr);
    EXPECT_EQ(machine.port_trace().reads(kEcCommandPort), edge.polls);
    const std::vector<sim::EcTransaction> log = machine.ec().Transactions();
    EXPECT_EQ(!log.empty() && log.back().completed, edge.taken);
  }
}

}  // namespace
