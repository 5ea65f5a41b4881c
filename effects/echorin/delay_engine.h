// Echorin's signal processing: two circular delay lines of 64-bit samples,
// each with time, feedback, a one-pole tone filter in the loop and an output
// level, plus the direct signal and an output gain over everything.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/engine_call.h"
#include "shell/platform_types.h"

namespace velmora::echorin {

struct DelayLine {
  std::unique_ptr<double[]> buffer;
  std::uint32_t length = 0;
  std::uint32_t position = 0;
  std::uint32_t capacity = 0;  // values the buffer holds, length of them in use
};

// Level in tenths of a decibel to a factor; at or below the floor, silence.
double LevelFactor(std::int32_t tenthsDb, std::int32_t floor);

// Effective time in tenths of a millisecond from a raw time and its range.
std::int32_t EffectiveTime(std::int32_t rawTime, std::int32_t range);

// The platform's MulDiv: a 64-bit product divided and rounded to nearest,
// halves away from zero.
std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

class DelayEngine {
 public:
  DelayEngine();

  // Computes the coefficients from a parameter block in Echorin's field order
  // and makes sure both lines have the lengths it asks for at this rate.
  // ProcessMode 0 clears lines whose length did not change.
  HRESULT Prepare(const std::int32_t* block, ProcessMode mode, std::uint32_t sampleRate);

  // The per-frame loop over interleaved input of 1 or 2 channels into
  // interleaved stereo output. When taps is given it receives, per frame, the
  // left and right values read from the lines before the tone filter.
  void Process(const float* in, float* out, std::uint32_t frames, std::uint32_t inChannels,
               float* taps = nullptr);

  // The loops take four frames at a time where the processor has AVX2, two
  // otherwise; the results have the same bits either way. Asking for the
  // wide loops where there is no AVX2 keeps the narrow ones.
  void UseWideLoops(bool wide);
  bool WideLoops() const { return wideLoops_; }

  void Clear();
  void Free();
  // Gives both lines memory for the longest effective time (tenths of a
  // millisecond) at this rate, so that no shorter one allocates later; false
  // when it cannot be had.
  bool Reserve(std::int32_t effectiveTime, std::uint32_t sampleRate);
  void ResetToneStates();
  // True when every stored value is within 0.00001 of zero or not finite.
  bool TailFinished() const;

  bool Bypass() const { return bypass_; }
  bool Ready() const { return ready_; }
  double DirectGain() const { return directGain_; }
  const DelayLine& LeftLine() const { return left_; }
  const DelayLine& RightLine() const { return right_; }

 private:
  double directGain_ = 0;
  double leftSend_ = 0;
  double rightSend_ = 0;
  double leftFeedback_ = 0;
  double rightFeedback_ = 0;
  DelayLine left_;
  DelayLine right_;
  double leftToneCoefficient_ = 1;
  double rightToneCoefficient_ = 1;
  double leftToneState_ = 0;
  double rightToneState_ = 0;
  bool leftToneOn_ = false;
  bool rightToneOn_ = false;
  bool bypass_ = false;
  bool ready_ = false;
  bool wideLoops_ = false;
};

}  // namespace velmora::echorin
