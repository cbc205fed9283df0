/*
 * Keeps one status line current on a stream. Update stores the newest counts and calls Draw for
 * the first update, for the last machine, or once the redraw interval has passed; Finish draws
 * counts that were held back, then ends the line. They share drawn_current_, which says whether
 * the text shown matches the stored counts, and drawn_at_, negative until something is drawn.
 */
#include "sweep/sweep_progress.h"

#include <chrono>
#include <cmath>

namespace sim {
namespace {

constexpr double kRedrawSeconds = 0.1;

// Rounding comes before the split, so 59.6 gives "1 min 0 s" and not "60 s".
std::string Duration(double seconds) {
  const long s = std::lround(seconds);
  if (s < 60) return std::to_string(s) + " s";
  return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
}

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string SweepProgressText(size_t done, size_t total, size_t errors, double seconds) {
  std::string text = "sweep: " + std::to_string(done) + "/" + std::to_string(total) + " machines";
  if (done > 0 && seconds > 0) {
    const double rate = static_cast<double>(done) / seconds;
    text += ", " + std::to_string(std::lround(rate)) + "/s";
    // With 812 of 1536 done in 2 s the rate is 406/s, and 724 / 406 rounds to "2 s left".
    text += done < total ? ", " + Duration(static_cast<double>(total - done) / rate) + " left"
                         : ", in " + Duration(seconds);
  }
  text += ", " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
  return text;
}

SweepProgress::SweepProgress(std::ostream& out, std::function<double()> clock)
    : out_(out), clock_(clock ? std::move(clock) : SteadySeconds), start_(clock_()) {}

void SweepProgress::Update(size_t done, size_t total, size_t errors) {
  if (finished_) return;
  // Once false it stays false until Draw, so a held-back update is not forgotten.
  drawn_current_ = drawn_current_ && done == done_ && errors == errors_ && total == total_;
  done_ = done;
  total_ = total;
  errors_ = errors;
  const double now = clock_();
  if (done == total || drawn_at_ < 0 || now - drawn_at_ >= kRedrawSeconds) Draw();
}

void SweepProgress::Finish() {
  if (finished_) return;
  finished_ = true;
  if (drawn_at_ < 0) return;  // nothing on the terminal to end
  if (!drawn_current_) Draw();
  out_ << "\n" << std::flush;
}

void SweepProgress::Draw() {
  if (drawn_current_) return;
  drawn_at_ = clock_();
  // Back to the line's start, the new text, the rest of the old one erased.
  out_ << "\r" << SweepProgressText(done_, total_, errors_, drawn_at_ - start_) << "\x1b[K"
       << std::flush;
  drawn_current_ = true;
}

}  // namespace sim
