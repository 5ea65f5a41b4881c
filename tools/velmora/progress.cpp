/*
 * Keeps one progress line on stderr, redrawn in place by a carriage return followed by a
 * clear-to-end-of-line escape. Input and Tail both go through Due, which limits redraws to one per
 * 100 ms after the first. Finish wipes the line and stops any further drawing, and the destructor
 * calls it.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace velmora::cli {

namespace {
constexpr auto kInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
}  // namespace

ProgressLine::ProgressLine(bool enabled, std::string label, std::uint64_t inputFrames,
                           std::uint32_t sampleRate)
    : enabled_(enabled && isatty(STDERR_FILENO) != 0),
      label_(std::move(label)),
      inputFrames_(inputFrames),
      sampleRate_(sampleRate) {}

ProgressLine::~ProgressLine() {
  Finish();
}

bool ProgressLine::Due() {
  if (!enabled_) return false;
  const auto now = std::chrono::steady_clock::now();
  // The first call always draws because drawn_ is still false; later calls draw only once
  // kInterval has passed.
  if (drawn_ && now - last_ < kInterval) return false;
  last_ = now;
  drawn_ = true;
  return true;
}

void ProgressLine::Input(std::uint64_t framesDone) {
  if (!Due()) return;
  // An input of zero frames shows as full. For example, 1500 of 4000 frames gives 0.375, so 11 of
  // the 30 bar cells are filled and the line reads 37%.
  const double fraction =
      inputFrames_ > 0 ? static_cast<double>(framesDone) / static_cast<double>(inputFrames_) : 1.0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  char bar[kBarWidth + 1];
  for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
  bar[kBarWidth] = '\0';
  std::fprintf(stderr, "\r\033[K%s [%s] %3d%%", label_.c_str(), bar,
               static_cast<int>(fraction * 100.0));
  std::fflush(stderr);
}

void ProgressLine::Tail(std::uint64_t tailFrames) {
  if (!Due()) return;
  const double seconds =
      sampleRate_ > 0 ? static_cast<double>(tailFrames) / static_cast<double>(sampleRate_) : 0.0;
  std::fprintf(stderr, "\r\033[K%s tail %.1f s", label_.c_str(), seconds);
  std::fflush(stderr);
}

void ProgressLine::Finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
  // Once disabled, later Input or Tail calls cannot draw a line that nothing would wipe.
  enabled_ = false;
}

}  // namespace velmora::cli
