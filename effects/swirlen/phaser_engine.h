// Swirlen's signal path: per channel a chain of four first-order all-pass
// stages with one swept coefficient and feedback from the chain's end to its
// start, mixed with the dry signal. The sweep is exponential, rising and
// falling between a lower and an upper bound.
#pragma once

#include <array>
#include <cstdint>

#include "shell/engine_call.h"

namespace velmora::swirlen {

// A level in tenths of a decibel as a factor; at or below the threshold the
// level is silence, exactly 0.
double LevelFactor(std::int32_t tenthsDb, std::int32_t threshold);

// One channel's all-pass chain: the chain's previous input (stage 1's
// previous input) and each stage's previous output, which is also the next
// stage's previous input.
struct ChainState {
  double input = 0;
  std::array<double, 4> stage{};

  friend bool operator==(const ChainState&, const ChainState&) = default;
};

class PhaserEngine {
 public:
  // Gains, feedback and sweep from a block in Swirlen's field order at the
  // input's sample rate (above 0). The sweep restarts when the depth, the
  // base frequency or the rate of samples changed, or on ProcessMode 0;
  // otherwise it keeps its place and rises from there at the new speed.
  void ApplyPhaserParameters(const std::int32_t* block, ProcessMode mode, std::int32_t sampleRate);

  // Bounds and ratio from the current settings; the sweep starts again at
  // the lower bound, rising.
  void ResetSweep();

  // Start of streaming: both chains silent, the sweep at its lower bound.
  void Start();

  // Processes interleaved frames (1 or 2 values each way) and returns true
  // when an output value of the block went above 1.0 in magnitude.
  bool RunPhaser(float* out, const float* in, std::uint32_t frames, bool stereoIn,
                 bool stereoOut);

  bool Ready() const { return ready_; }
  bool Bypass() const { return bypass_; }
  bool Enhance() const { return enhance_; }
  double DryGain() const { return dryGain_; }
  double WetGain() const { return wetGain_; }
  double Feedback() const { return feedback_; }
  std::int32_t SampleRate() const { return sampleRate_; }
  double SweepValue() const { return sweep_; }
  double LowerBound() const { return lower_; }
  double UpperBound() const { return upper_; }
  double Ratio() const { return ratio_; }
  double Multiplier() const { return multiplier_; }
  bool Rising() const { return multiplier_ >= 1.0; }
  const ChainState& Left() const { return left_; }
  const ChainState& Right() const { return right_; }

 private:
  double dryGain_ = 0;
  double wetGain_ = 0;
  double feedback_ = 0;
  double ratio_ = 1;
  double inverseRatio_ = 1;
  double depth_ = 0;        // octaves
  double baseFrequency_ = 0;  // Hz
  double rate_ = 0;         // sweep cycles per second
  std::int32_t sampleRate_ = 0;
  ChainState left_;
  ChainState right_;
  double sweep_ = 0;
  double lower_ = 0;
  double upper_ = 0;
  double rangeFactor_ = 1;
  double multiplier_ = 1;
  bool enhance_ = false;
  bool bypass_ = false;
  bool ready_ = false;
};

}  // namespace velmora::swirlen
