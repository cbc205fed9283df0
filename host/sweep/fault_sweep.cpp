/*
 * Boots the machine once without faults to count the calls of each kind, then once more for each
 * counted call with the fault set at that call, and collects what went wrong. Each faulted boot
 * runs in a forked child, so a crash or a hang ends that child and not the sweep. The child sends
 * its verdict through one pipe and its standard error through another; the parent drains both,
 * reaps the child and settles on one problem text. An empty text means that nothing was found.
 */
#include "sweep/fault_sweep.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include "boot/boot_runner.h"
#include "boot/boot_session.h"
#include "firmware/firmware.h"
#include "machine/machine.h"

namespace sim {
namespace {

// The kinds in the order they are swept, with the profile field each one sets.
struct KindInfo {
  const char* name;
  Faults::Kind firmware_kind;  // kKindCount: the EC's transactions
};
// The order here is the order of the counts, the fault points and the findings. Each name must be
// one that ApplyFault knows, since it throws for others.
constexpr KindInfo kKinds[] = {
    {Faults::KindName(Faults::kAllocation), Faults::kAllocation},
    {Faults::KindName(Faults::kSetVariable), Faults::kSetVariable},
    {Faults::KindName(Faults::kCreateEvent), Faults::kCreateEvent},
    {Faults::KindName(Faults::kProtocolCall), Faults::kProtocolCall},
    {"ec-transaction", Faults::kKindCount},
};

// Counts each kind's calls in the clean boot.
struct CallCounter : BootInspector {
  std::vector<std::pair<std::string, uint32_t>> calls;
  void AfterBoot(Firmware& firmware, Machine& machine) override {
    for (const KindInfo& kind : kKinds) {
      uint64_t n = kind.firmware_kind == Faults::kKindCount
                       ? machine.ec().transaction_count()
                       : firmware.faults().calls(kind.firmware_kind);
      // A kind that was never called is kept with a count of 0, and then yields no fault points.
      calls.emplace_back(kind.name, static_cast<uint32_t>(n));
    }
  }
};

std::string PoolText(const PoolRecord& b) {
  return "{\"address\":\"" + HexByte(b.address, 8) + "\",\"owner\":\"" + b.owner +
         "\",\"size\":" + std::to_string(b.size) + ",\"type\":\"" + b.type + "\"}";
}

// What a finished boot's record says is wrong; empty when nothing is.
std::string ReportProblems(const BootRecord& record) {
  // Both problems can appear, joined by "; ". Only the first leak and the first bad free are
  // quoted, which keeps the text short.
  std::string problems;
  if (!record.leaks.empty()) {
    problems += "leak: " + std::to_string(record.leaks.size()) + " pool block(s), first " +
                PoolText(record.leaks[0]);
  }
  if (!record.bad_frees.empty()) {
    if (!problems.empty()) problems += "; ";
    const BadFreeRecord& f = record.bad_frees[0];
    problems += "bad free: {\"address\":\"" + HexByte(f.address, 8) + "\",\"by\":\"" + f.by + "\"}";
  }
  return problems;
}

// One faulted boot in this (child) process; its verdict goes to `out`, then the process ends.
[[noreturn]] void BootInChild(DriverModule& module, profile::Profile machine,
                              const FaultPoint& point, unsigned timeout, int out) {
  // SIGALRM's default action kills the child, and Judge reads that signal as a hang. A forked
  // process inherits no pending alarm, so each child has its own full time; 0 sets no alarm.
  alarm(timeout);
  ApplyFault(machine, point);
  std::string verdict;
  try {
    BootState state;
    verdict = ReportProblems(RunOneBoot(module, machine, 1, state));
  } catch (const std::exception& e) {
    // An exception still ends in exit status 0, so Judge returns this text instead of a bare
    // status.
    verdict = std::string("the host failed: ") + e.what();
  }
  // The parent reads this pipe only after standard error has ended, so the verdict must fit in the
  // pipe's buffer, or each side would wait for the other.
  if (write(out, verdict.data(), verdict.size()) < 0) _exit(3);
  // Skips the exit handlers and the flushing of stdio buffers copied from the parent at the fork.
  _exit(0);
}

struct Child {
  pid_t pid = 0;
  int verdict = -1;  // read end of the verdict pipe
  int errors = -1;   // read end of the child's standard error
  FaultPoint point;
};

// Closes `fd` when done. The end comes only once all copies of the write end are closed.
std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

// The first line of a sanitizer's report, which names the fault.
std::string FirstSanitizerLine(const std::string& errors) {
  // The marks are tried in this order, not by their place in the text: an AddressSanitizer error
  // wins over a "runtime error:" printed before it.
  for (const char* mark : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
    if (auto at = errors.find(mark); at != std::string::npos) {
      size_t start = errors.rfind('\n', at);
      start = start == std::string::npos ? 0 : start + 1;
      return errors.substr(start, errors.find('\n', at) - start);
    }
  }
  return "";
}

// The child's standard error is drained while it runs, so a long report cannot block it.
std::string Judge(Child& child, unsigned timeout) {
  std::string errors;
  pollfd fd{child.errors, POLLIN, 0};
  for (;;) {
    // Waits without a limit of its own; the child's alarm is what bounds it.
    int ready = poll(&fd, 1, -1);
    if (ready < 0 && errno == EINTR) continue;
    char chunk[4096];
    ssize_t n = read(child.errors, chunk, sizeof chunk);
    if (n <= 0) break;
    // Past 1 MiB the output is still read but dropped, so the child can go on writing.
    if (errors.size() < (1 << 20)) errors.append(chunk, static_cast<size_t>(n));
  }
  close(child.errors);
  const std::string verdict = ReadAll(child.verdict);
  int status = 0;
  waitpid(child.pid, &status, 0);
  // Looked at before the status, because a sanitizer may end the process by a signal or a nonzero
  // status, which would say less than its report.
  const std::string sanitizer = FirstSanitizerLine(errors);
  if (!sanitizer.empty()) return "sanitizer report: " + sanitizer;
  if (WIFSIGNALED(status)) {
    if (WTERMSIG(status) == SIGALRM) {
      return "hang: still running after " + std::to_string(timeout) + " s";
    }
    return "crash: signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  if (WEXITSTATUS(status) != 0) {
    return "the boot ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  return verdict;
}

Child Start(DriverModule& module, const profile::Profile& machine, const FaultPoint& point,
            unsigned timeout) {
  int verdict[2], errors[2];
  if (pipe2(verdict, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("fault sweep: cannot make a pipe: ") +
                             std::strerror(errno));
  }
  pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error(std::string("fault sweep: cannot fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    close(verdict[0]);
    close(errors[0]);
    // From here the sanitizer's reports and other error output reach Judge through the pipe.
    dup2(errors[1], STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    // Never returns, so the child cannot fall through into the parent's code below.
    BootInChild(module, machine, point, timeout, verdict[1]);
  }
  // Must happen before the next fork: a later child would inherit the write ends, and Judge would
  // see no end of this child's output until that one had exited too.
  close(verdict[1]);
  close(errors[1]);
  return Child{pid, verdict[0], errors[0], point};
}

}  // namespace

void ApplyFault(profile::Profile& machine, const FaultPoint& point) {
  profile::FirmwareFaults& f = machine.faults;
  if (point.kind == "allocation")
    f.fail_allocation = point.nth;
  else if (point.kind == "set-variable")
    f.fail_set_variable = point.nth;
  else if (point.kind == "create-event")
    f.fail_create_event = point.nth;
  else if (point.kind == "protocol-call")
    f.fail_protocol_call = point.nth;
  else if (point.kind == "ec-transaction")
    machine.ec.faults.fail_transaction = point.nth;
  else
    throw std::invalid_argument("unknown fault kind " + point.kind);
}

FaultSweepResult RunFaultSweep(const profile::Profile& machine, const FaultSweepOptions& options) {
  DriverModule module(options.module_path.empty() ? DefaultDriverModulePath()
                                                  : options.module_path);
  FaultSweepResult result;
  {
    profile::Profile clean = machine;
    clean.faults = {};
    clean.ec.faults.fail_transaction = 0;
    CallCounter counter;
    BootState state;
    const std::string problems = ReportProblems(RunOneBoot(module, clean, 1, state, &counter));
    // A problem that needs no fault would be blamed on the fault points, so the sweep stops before
    // it forks anything.
    if (!problems.empty()) {
      throw std::runtime_error("the clean boot already has a problem: " + problems);
    }
    result.calls = counter.calls;
  }
  std::vector<FaultPoint> points;
  for (const auto& [kind, count] : result.calls) {
    // Calls count from 1: 2 allocations, 0 variable writes and 1 event give allocation 1,
    // allocation 2 and create-event 1.
    for (uint32_t n = 1; n <= count; ++n) points.push_back({kind, n});
  }
  // Each child is forked from the one process that loaded the module and built the profile.
  std::vector<Child> running;
  size_t next = 0;
  // With 0 no child would start, and the loop below would take the front of an empty list.
  const unsigned jobs = options.jobs == 0 ? 1 : options.jobs;
  while (next < points.size() || !running.empty()) {
    while (next < points.size() && running.size() < jobs) {
      running.push_back(Start(module, machine, points[next++], options.timeout_seconds));
    }
    // The oldest child is judged first even if a later one has finished, so findings come in the
    // order of the points. Its slot is refilled only after that.
    Child child = running.front();
    running.erase(running.begin());
    std::string problem = Judge(child, options.timeout_seconds);
    ++result.boots;
    if (!problem.empty()) result.findings.push_back({child.point, problem});
    if (options.progress) options.progress(result.boots, points.size(), child.point);
  }
  return result;
}

}  // namespace sim
