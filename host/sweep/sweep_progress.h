// The progress line of a sweep on a terminal: machines done of all, the rate, the time left and
// the machines that failed, redrawn in place and ended once.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace sim {

// "sweep: 812/1536 machines, 402/s, 2 s left, 0 errors" (at the end "in 4 s" instead of the time
// left); without a rate before the first machine.
std::string SweepProgressText(size_t done, size_t total, size_t errors, double seconds);

class SweepProgress {
 public:
  // `clock` gives seconds on any steady scale (a test gives its own).
  explicit SweepProgress(std::ostream& out, std::function<double()> clock = {});
  ~SweepProgress() { Finish(); }
  SweepProgress(const SweepProgress&) = delete;
  SweepProgress& operator=(const SweepProgress&) = delete;

  // Redraws the line, at most ten times a second and always for the last machine.
  void Update(size_t done, size_t total, size_t errors);
  // Ends the line with its final state; later calls and updates draw nothing.
  void Finish();

 private:
  void Draw();

  std::ostream& out_;
  std::function<double()> clock_;
  double start_ = 0;
  double drawn_at_ = -1;  // < 0: nothing drawn yet
  size_t done_ = 0, total_ = 0, errors_ = 0;
  bool drawn_current_ = false;  // the line shows the last update
  bool finished_ = false;
};

}  // namespace sim
