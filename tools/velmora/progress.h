// A one-line progress display on stderr while a file renders: how much of
// the input is done, then how long the tail has grown. Drawn only when stderr
// is a terminal, at most about ten times a second, and wiped at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace velmora::cli {

class ProgressLine {
 public:
  // Disabled unless enabled is set and stderr is a terminal.
  ProgressLine(bool enabled, std::string label, std::uint64_t inputFrames,
               std::uint32_t sampleRate);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  void Input(std::uint64_t framesDone);
  void Tail(std::uint64_t tailFrames);
  // Wipes the line if one was drawn.
  void Finish();

 private:
  bool Due();

  bool enabled_;
  bool drawn_ = false;
  std::string label_;
  std::uint64_t inputFrames_;
  std::uint32_t sampleRate_;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace velmora::cli
