/*
 * Boots every machine of a family in forked worker processes and gathers the results into one
 * table. RunSweep checks the inputs, loads the driver module, lays out a row per machine and deals
 * the machine numbers to the workers. A worker sends JSON lines through its pipe; the parent polls
 * all pipes, and Drain cuts the bytes into lines that TakeLine files by machine number. When a
 * worker ends with machines unreported, the first of them gets an error and the others go to a new
 * worker. Summarize runs last, once each row holds outputs or an error.
 */
#include "sweep/machine_sweep.h"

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
#include "firmware/firmware.h"
#include "machine/machine.h"

namespace sim {
namespace {

using nlohmann::json;

// One machine in a worker: its line for the parent, {"n": ..., "outputs": [...]} or
// {"n": ..., "error": "..."}.
std::string BootOne(DriverModule& module, const profile::Profile& base, const MachineFamily& family,
                    size_t n) {
  // The number travels with the result, so the parent can file lines from different workers in
  // whatever order they arrive.
  json line = {{"n", n}};
  try {
    const profile::Profile machine = FamilyMachine(base, family, n);
    BootState state;
    const BootRecord record = RunOneBoot(module, machine, 1, state);
    line["outputs"] = ReadOutputs(family, record);
  } catch (const std::exception& e) {
    line["error"] = e.what();
  }
  // dump() without an indent escapes line breaks inside strings, so the newline added here is the
  // only one and can mark the end of the record.
  return line.dump() + "\n";
}

// A pipe may accept only part of the text, so this loops until all is written. A failed write ends
// the worker with status 3, which EndOf turns into text for the parent.
void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) _exit(3);
    done += static_cast<size_t>(n);
  }
}

struct Worker {
  pid_t pid = 0;
  int fd = -1;                   // read end of its result pipe
  std::vector<size_t> machines;  // in the order it boots them
  size_t reported = 0;           // how many of them it has reported
  std::string pending;           // a line not yet complete
};

Worker StartWorker(DriverModule& module, const profile::Profile& base, const MachineFamily& family,
                   std::vector<size_t> machines) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("sweep: cannot make a pipe: ") + std::strerror(errno));
  }
  // The child inherits the loaded module, the base and the family as they are in memory, so
  // nothing has to be sent to it but its list.
  pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error(std::string("sweep: cannot fork: ") + std::strerror(errno));
  }
  if (pid == 0) {
    close(fds[0]);
    std::string batch;
    for (size_t n : machines) {
      batch += BootOne(module, base, family, n);
      if (batch.size() >= 4096) {
        WriteAll(fds[1], batch);
        batch.clear();
      }
    }
    WriteAll(fds[1], batch);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed a second time.
    _exit(0);
  }
  // The parent must drop its copy of the write end: while it stays open, read never reports the
  // end of the pipe, and workers forked later would inherit it too.
  close(fds[1]);
  return Worker{pid, fds[0], std::move(machines), 0, {}};
}

// Waits for the process, which also reaps it, and describes its end. Empty means exit status 0; a
// segmentation fault starts with "crash: signal 11".
std::string EndOf(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    return "crash: signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    return "the worker ended with exit status " + std::to_string(WEXITSTATUS(status));
  }
  return "";
}

void TakeLine(const std::string& text, Worker& worker, SweepTable& table) {
  const json line = json::parse(text);
  SweepRow& row = table.rows.at(line["n"].get<size_t>());
  if (line.contains("error")) {
    row.error = line["error"];
    ++table.errors;
  } else {
    row.outputs = line["outputs"].get<std::vector<std::string>>();
  }
  // Errors count as reported too: the number is the position in machines up to which results have
  // come in.
  ++worker.reported;
}

// Reads what is there; false when the worker has closed its pipe.
bool Drain(Worker& worker, SweepTable& table) {
  // Does one read per call, after poll has found the pipe ready, so a busy worker cannot keep the
  // parent from the others.
  char chunk[65536];
  ssize_t n = read(worker.fd, chunk, sizeof chunk);
  if (n < 0 && errno == EINTR) return true;
  if (n <= 0) return false;
  worker.pending.append(chunk, static_cast<size_t>(n));
  size_t start = 0, end;
  while ((end = worker.pending.find('\n', start)) != std::string::npos) {
    TakeLine(worker.pending.substr(start, end - start), worker, table);
    start = end + 1;
  }
  // Keeps the tail after the last newline. If a chunk ends in the middle of a record, the next
  // read completes it.
  worker.pending.erase(0, start);
  return true;
}

// Output `o` varies with input `i` when two machines that differ in input `i` only differ in it.
void Summarize(const MachineFamily& family, SweepTable& table) {
  table.varies_with.assign(family.outputs.size(), {});
  for (size_t i = 0; i < family.inputs.size(); ++i) {
    // Machines with the same values of every other input, by those values.
    std::map<std::vector<std::string>, std::vector<const SweepRow*>> groups;
    for (const SweepRow& row : table.rows) {
      // A failed machine has no outputs, so indexing them below would run past the end.
      if (!row.error.empty()) continue;
      std::vector<std::string> others = row.inputs;
      // Removing the label of input i leaves the key shared by machines that agree on everything
      // else. With inputs A and B, the groups for A are keyed by B's label.
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      groups[others].push_back(&row);
    }
    for (size_t o = 0; o < family.outputs.size(); ++o) {
      bool varies = false;
      for (const auto& [others, rows] : groups) {
        // Comparing with the first row is enough: if two rows of a group differ, at least one of
        // them differs from the first.
        for (const SweepRow* row : rows) varies |= row->outputs[o] != rows.front()->outputs[o];
        if (varies) break;
      }
      if (varies) table.varies_with[o].push_back(family.inputs[i].name);
    }
  }
}

}  // namespace

SweepTable RunSweep(const profile::Profile& base, const MachineFamily& family,
                    const SweepOptions& options) {
  CheckFamilyInputs(base, family);
  // Loaded once before any fork, so that replacement workers inherit it as well.
  DriverModule module(options.module_path.empty() ? DefaultDriverModulePath()
                                                  : options.module_path);
  SweepTable table;
  for (const FamilyInput& input : family.inputs) table.input_names.push_back(input.name);
  for (const FamilyOutput& output : family.outputs) table.output_names.push_back(output.name);
  const size_t total = family.MachineCount();
  // Sized up front because results arrive out of order and TakeLine addresses rows by number.
  table.rows.resize(total);
  for (size_t n = 0; n < total; ++n) {
    const std::vector<size_t> values = family.ValuesOf(n);
    for (size_t i = 0; i < values.size(); ++i) {
      table.rows[n].inputs.push_back(family.inputs[i].labels[values[i]]);
    }
  }
  // Machine n goes to worker n % jobs, so neighbours (often alike) spread over all of them.
  const size_t jobs = std::max<size_t>(1, std::min<size_t>(options.jobs, total));
  std::vector<Worker> workers;
  for (size_t w = 0; w < jobs; ++w) {
    std::vector<size_t> machines;
    // With 3 jobs and 8 machines, worker 1 gets 1, 4 and 7.
    for (size_t n = w; n < total; n += jobs) machines.push_back(n);
    workers.push_back(StartWorker(module, base, family, std::move(machines)));
  }
  size_t done = 0, shown = 0;
  while (!workers.empty()) {
    std::vector<pollfd> fds;
    for (const Worker& w : workers) fds.push_back({w.fd, POLLIN, 0});
    // An interrupted poll leaves revents at the 0 set above, so the loop below skips every worker
    // and the wait starts again.
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
      throw std::runtime_error(std::string("sweep: poll: ") + std::strerror(errno));
    }
    // Runs backwards because fds and workers are matched by index: erasing entry k or appending a
    // new worker leaves the entries below k in place.
    for (size_t k = workers.size(); k-- > 0;) {
      // Tests for any event, not just POLLIN, since a closed pipe may show up as POLLHUP alone.
      if (fds[k].revents == 0) continue;
      Worker& worker = workers[k];
      const size_t before = worker.reported;
      const bool open = Drain(worker, table);
      done += worker.reported - before;
      if (open) continue;
      close(worker.fd);
      const std::string end = EndOf(worker.pid);
      // Copied out before the erase, which invalidates the worker reference.
      std::vector<size_t> rest(
          worker.machines.begin() + static_cast<std::ptrdiff_t>(worker.reported),
          worker.machines.end());
      workers.erase(workers.begin() + static_cast<std::ptrdiff_t>(k));
      if (rest.empty()) continue;
      // The machine it was booting took the worker down; the others get a new worker.
      table.rows[rest.front()].error = end.empty() ? "the worker ended early" : end;
      // No line will come for this machine, so it is counted here instead of in TakeLine.
      ++table.errors;
      ++done;
      // Each replacement starts with at least one machine fewer, so repeated crashes still bring
      // the loop to an end.
      rest.erase(rest.begin());
      if (!rest.empty()) workers.push_back(StartWorker(module, base, family, std::move(rest)));
    }
    if (options.progress && done != shown) options.progress(done, total, table.errors);
    shown = done;
  }
  Summarize(family, table);
  return table;
}

}  // namespace sim
