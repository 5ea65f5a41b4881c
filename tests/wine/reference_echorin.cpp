/*
 * Computes, apart from the module, the exact stereo output the delay should produce. Prepare turns
 * the block into gains, feedback, tone coefficients and two circular line lengths. Block runs the
 * per-frame loop, calling Prepare first whenever SetParameters has flagged a change or nothing is
 * prepared yet. RunModel drives Block the way the filter cuts samples, then drains until
 * TailFinished. Line contents and read positions persist across blocks and across a re-prepare
 * that keeps the lengths.
 */
#include "reference_echorin.h"

#include <algorithm>
#include <cmath>

#include "maths/maths.h"

namespace velmora::wine_test {

namespace {

double Level(int value, int floor) {
  // Steps of 0.005 decades, e.g. -136 gives 10^-0.68 ≈ 0.209. At or below the floor the level is
  // exactly 0, so mix at -600 mutes the direct sound, while gain, with a floor of -960, never
  // mutes within its range.
  return value > floor ? maths::pow(10.0, value * 0.005) : 0.0;
}

std::uint32_t EffectiveTime(int time, int range) {
  int effective;
  if (range == 0) {
    // Range 0 takes a third, range 1 two thirds, any other all of it; the result is at least 1, so
    // time 1 in range 0 gives 1, not 0.
    effective = time / 3;
  } else if (range == 1) {
    effective = (time * 2) / 3;
  } else {
    effective = time;
  }
  return static_cast<std::uint32_t>(std::max(effective, 1));
}

// Multiply then divide with rounding to nearest, halves away from zero.
std::uint32_t MulDivRounded(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
  const std::uint64_t product = static_cast<std::uint64_t>(a) * b;
  return static_cast<std::uint32_t>((product + c / 2) / c);
}

}  // namespace

ReferenceEchorin::ReferenceEchorin(const EchorinBlock& block, std::uint32_t sampleRate,
                                   int inputChannels)
    : block_(block), rate_(sampleRate), inputChannels_(inputChannels) {}

void ReferenceEchorin::Start() {
  changed_ = false;
  Prepare(0);
  toneState_[0] = toneState_[1] = 0.0;
}

void ReferenceEchorin::SetParameters(const EchorinBlock& block) {
  block_ = block;
  changed_ = true;
}

void ReferenceEchorin::Prepare(int mode) {
  bypass_ = block_[kBypass] != 0;
  const double g = Level(block_[kGain], -960);
  direct_ = Level(block_[kMix], -600) * g;
  send_[0] = g * Level(block_[kLeftDelayLevel], -600);
  send_[1] = g * Level(block_[kRightDelayLevel], -600);
  feedback_[0] = block_[kLeftSpin] * 0.01;
  feedback_[1] = block_[kRightSpin] * 0.01;
  toneCoefficient_[0] = block_[kLeftTone] * 0.01;
  toneCoefficient_[1] = block_[kRightTone] * 0.01;
  // Tone 100 gives coefficient 1, which would pass values through unchanged, so the filter is
  // skipped.
  toneOn_[0] = block_[kLeftTone] != 100;
  toneOn_[1] = block_[kRightTone] != 100;
  const std::uint32_t lengths[2] = {
      MulDivRounded(EffectiveTime(block_[kLeftTime], block_[kLeftRange]), rate_, 10000),
      MulDivRounded(EffectiveTime(block_[kRightTime], block_[kRightRange]), rate_, 10000)};
  // Equal lengths keep the lines, zeroed only on a discontinuity, so a mid-stream parameter change
  // does not cut off the echo.
  if (linesExist_ && lines_[0].size() == lengths[0] && lines_[1].size() == lengths[1]) {
    if (mode == 0) {
      std::fill(lines_[0].begin(), lines_[0].end(), 0.0);
      std::fill(lines_[1].begin(), lines_[1].end(), 0.0);
    }
  } else {
    for (int side = 0; side < 2; ++side) {
      lines_[side].assign(lengths[side], 0.0);
      // New lines start silent; positions are kept but pulled inside the new length.
      position_[side] = lengths[side] == 0 ? 0 : std::min(position_[side], lengths[side] - 1);
    }
    linesExist_ = true;
  }
  ready_ = true;
}

int ReferenceEchorin::Block(int mode, const float* in, float* out, std::size_t frames,
                            std::size_t* produced) {
  if (produced != nullptr) *produced = frames;
  if (mode == 0) linesCleared_ = false;
  // The flag is cleared before preparing, so each SetParameters causes one Prepare.
  const bool changed = changed_;
  changed_ = false;
  if (changed || !ready_) Prepare(mode);
  if (bypass_ && mode == 2) {
    if (produced != nullptr) *produced = 0;
    return 1;
  }

  // Drain blocks feed silence of the same frame count through the same loop.
  const std::vector<float> silence(mode == 2 ? frames * inputChannels_ : 0, 0.0f);
  const float* input = mode == 2 ? silence.data() : in;

  if (bypass_) {
    for (std::size_t i = 0; i < frames; ++i) {
      if (inputChannels_ == 1) {
        out[2 * i] = out[2 * i + 1] = input[i];
      } else {
        out[2 * i] = input[2 * i];
        out[2 * i + 1] = input[2 * i + 1];
      }
    }
    // Cleared once per run of bypass blocks, so leaving bypass starts from an empty delay, not
    // stale echoes.
    if (!linesCleared_) {
      std::fill(lines_[0].begin(), lines_[0].end(), 0.0);
      std::fill(lines_[1].begin(), lines_[1].end(), 0.0);
      linesCleared_ = true;
    }
  } else {
    linesCleared_ = false;
    for (std::size_t i = 0; i < frames; ++i) {
      const bool mono = inputChannels_ == 1;
      const double inL = mono ? input[i] : input[2 * i];
      const double inR = mono ? input[i] : input[2 * i + 1];
      // Reading before writing means input at frame n returns L frames later for line length L.
      double delayed[2] = {lines_[0][position_[0]], lines_[1][position_[1]]};
      for (int side = 0; side < 2; ++side) {
        if (toneOn_[side]) {
          toneState_[side] =
              toneState_[side] + (delayed[side] - toneState_[side]) * toneCoefficient_[side];
          delayed[side] = toneState_[side];
        }
      }
      double newL = inL * send_[0] + delayed[0] * feedback_[0];
      double newR = inR * send_[1] + delayed[1] * feedback_[1];
      // Only mono input flushes tiny line values to zero.
      if (mono) {
        constexpr double kFlush = 9.313225746154785e-10;
        if (std::fabs(newL) < kFlush) newL = 0.0;
        if (std::fabs(newR) < kFlush) newR = 0.0;
      }
      out[2 * i] = static_cast<float>(inL * direct_ + delayed[0]);
      out[2 * i + 1] = static_cast<float>(inR * direct_ + delayed[1]);
      lines_[0][position_[0]] = newL;
      lines_[1][position_[1]] = newR;
      for (int side = 0; side < 2; ++side) {
        if (++position_[side] >= lines_[side].size()) position_[side] = 0;
      }
    }
  }
  if (mode == 2) return TailFinished() ? 1 : 0;
  return 0;
}

bool ReferenceEchorin::TailFinished() const {
  for (const std::vector<double>& line : lines_) {
    for (const double value : line) {
      // Non-finite values do not count as remaining tail.
      if (std::isfinite(value) && std::fabs(value) > 0.00001) return false;
    }
  }
  return true;
}

float ReferenceEchorin::FromPcm(std::int16_t sample) {
  return static_cast<float>(sample) * (1.0f / 32768.0f);
}

std::int16_t ReferenceEchorin::ToPcm(float value) {
  // Truncates toward zero, then clamps: 0.5 gives 16384, and 1.0 gives 32768, clamped to 32767.
  const double scaled = std::trunc(static_cast<double>(value) * 32768.0);
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  return static_cast<std::int16_t>(scaled);
}

float ReferenceEchorin::Peak(const float* values, std::size_t count) {
  // Starting both at 0 makes an empty or one-signed block still return its largest magnitude.
  float maximum = 0.0f;
  float minimum = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    maximum = std::max(maximum, values[i]);
    minimum = std::min(minimum, values[i]);
  }
  if (!std::isfinite(maximum)) maximum = 0.0f;
  if (!std::isfinite(minimum)) minimum = 0.0f;
  return std::max(maximum, -minimum);
}

std::vector<float> RunModel(ReferenceEchorin& model, const std::vector<ModelChunk>& chunks,
                            int inputChannels, std::size_t capacity, bool drain,
                            std::size_t maxDrainBlocks) {
  std::vector<float> output;
  for (const ModelChunk& chunk : chunks) {
    const std::size_t frames = chunk.samples.size() / static_cast<std::size_t>(inputChannels);
    std::size_t done = 0;
    int mode = chunk.discontinuity ? 0 : 1;
    do {
      // Because of the do-while, a zero-frame chunk still makes one Block call, consuming a
      // pending change and a mode 0.
      const std::size_t n = std::min(capacity, frames - done);
      std::vector<float> out(2 * n);
      model.Block(mode, chunk.samples.data() + done * inputChannels, out.data(), n);
      output.insert(output.end(), out.begin(), out.end());
      done += n;
      mode = 1;
    } while (done < frames);
  }
  for (std::size_t block = 0; drain && block < maxDrainBlocks; ++block) {
    std::vector<float> out(2 * capacity);
    std::size_t produced = capacity;
    const int result = model.Block(2, nullptr, out.data(), capacity, &produced);
    // Appends only produced frames, which is none for a drain in bypass.
    output.insert(output.end(), out.begin(),
                  out.begin() + static_cast<std::ptrdiff_t>(2 * produced));
    if (result == 1) break;
  }
  return output;
}

}  // namespace velmora::wine_test
