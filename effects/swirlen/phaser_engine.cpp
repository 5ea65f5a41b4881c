#include "effects/swirlen/phaser_engine.h"

#include <cmath>
#include <cstring>

#include "effects/swirlen/swirlen_fields.h"
#include "maths/maths.h"
#include "shell/finite_sample.h"

namespace velmora::swirlen {
namespace {

constexpr std::int32_t kLevelFloor = -600;
constexpr std::int32_t kGainFloor = -960;

// π to eleven decimals, as the sweep bounds have always used it.
constexpr double kPi = 3.14159265359;

// Chain values smaller than this are stored as exactly 0 after each block, so
// a dying signal never reaches denormal arithmetic.
constexpr double kFlush = 9.313225746154785e-10;  // 2^-30
static_assert(kFlush == 1.0 / 1073741824.0);

// Chains are compared bit for bit, so they must have no padding.
static_assert(sizeof(ChainState) == 5 * sizeof(double));

// Everything the frame loop reads, in locals so it stays in registers; the
// loop's state goes back into the engine once per call.
struct LoopConstants {
  double dry;
  double wet;
  double feedback;
  double lower;
  double upper;
  double ratio;
  double inverseRatio;
};

struct LoopState {
  ChainState left;
  ChainState right;
  double sweep;
  double multiplier;
};

// One frame of one chain: returns the fourth stage's output.
inline double RunChain(double x, double c, double feedback, double& p, double& s1, double& s2,
                       double& s3, double& s4) {
  const double u = x + feedback * s4;
  const double y1 = c * (u + s1) - p;
  const double y2 = c * (y1 + s2) - s1;
  const double y3 = c * (y2 + s3) - s2;
  const double y4 = c * (y3 + s4) - s3;
  p = u;
  s1 = y1;
  s2 = y2;
  s3 = y3;
  s4 = y4;
  return y4;
}

// The frame loop, specialised for the channel layout. Without a second chain
// the right chain is taken to be the left one: that holds for a mono input,
// whose two chains see the same values from the same state.
template <bool kStereoIn, bool kStereoOut, bool kEnhance, bool kTwoChains>
bool PhaseLoop(const LoopConstants& k, LoopState& s, float* out, const float* in,
               std::uint32_t frames) {
  double lp = s.left.input, l1 = s.left.stage[0], l2 = s.left.stage[1], l3 = s.left.stage[2],
         l4 = s.left.stage[3];
  double rp = s.right.input, r1 = s.right.stage[0], r2 = s.right.stage[1],
         r3 = s.right.stage[2], r4 = s.right.stage[3];
  double w = s.sweep;
  double m = s.multiplier;
  double peak = 0;

  for (std::uint32_t i = 0; i < frames; ++i) {
    const double c = (1.0 - w) / (1.0 + w);
    const double xL = FiniteOrZero(in[0]);
    const double xR = kStereoIn ? static_cast<double>(FiniteOrZero(in[1])) : xL;

    const double wetL = RunChain(xL, c, k.feedback, lp, l1, l2, l3, l4);
    const double left = xL * k.dry + wetL * k.wet;
    double right = left;
    if constexpr (kTwoChains) {
      const double wetR = RunChain(xR, c, k.feedback, rp, r1, r2, r3, r4);
      right = xR * k.dry + wetR * k.wet;
    }
    if constexpr (kStereoOut && kEnhance) right = -right;

    if constexpr (kStereoOut) {
      out[0] = static_cast<float>(left);
      out[1] = static_cast<float>(right);
      const double a = std::fabs(left);
      peak = a > peak ? a : peak;
    } else {
      out[0] = static_cast<float>((left + right) * 0.5);
    }
    const double b = std::fabs(right);
    peak = b > peak ? b : peak;

    w = w * m;
    if (w >= k.upper) {
      m = k.inverseRatio;
    } else if (w <= k.lower) {
      m = k.ratio;
    }
    in += kStereoIn ? 2 : 1;
    out += kStereoOut ? 2 : 1;
  }

  s.left = ChainState{lp, {l1, l2, l3, l4}};
  s.right = kTwoChains ? ChainState{rp, {r1, r2, r3, r4}} : s.left;
  s.sweep = w;
  s.multiplier = m;
  return peak > 1.0;
}

using LoopFunction = bool (*)(const LoopConstants&, LoopState&, float*, const float*,
                              std::uint32_t);

template <bool kStereoIn, bool kStereoOut, bool kEnhance>
LoopFunction Pick(bool twoChains) {
  return twoChains ? PhaseLoop<kStereoIn, kStereoOut, kEnhance, true>
                   : PhaseLoop<kStereoIn, kStereoOut, kEnhance, false>;
}

LoopFunction ChooseLoop(bool stereoIn, bool stereoOut, bool enhance, bool twoChains) {
  if (stereoIn) {
    if (!stereoOut) return Pick<true, false, false>(true);
    return enhance ? Pick<true, true, true>(true) : Pick<true, true, false>(true);
  }
  if (!stereoOut) return Pick<false, false, false>(twoChains);
  return enhance ? Pick<false, true, true>(twoChains) : Pick<false, true, false>(twoChains);
}

// Tiny values become exactly 0; so do values that are no longer numbers, so
// one bad input sample cannot silence the chain for the rest of the stream.
void Flush(ChainState& chain) {
  auto flush = [](double& v) {
    if (!std::isfinite(v) || std::fabs(v) < kFlush) v = 0.0;
  };
  flush(chain.input);
  for (double& v : chain.stage) flush(v);
}

}  // namespace

double LevelFactor(std::int32_t tenthsDb, std::int32_t threshold) {
  return tenthsDb > threshold ? maths::pow(10.0, tenthsDb * 0.005) : 0.0;
}

void PhaserEngine::ApplyPhaserParameters(const std::int32_t* block, ProcessMode mode,
                                         std::int32_t sampleRate) {
  const double g = LevelFactor(block[kGain], kGainFloor);
  dryGain_ = LevelFactor(block[kDry], kLevelFloor) * g;
  if (block[kDryInvert] == 1) dryGain_ = -dryGain_;
  wetGain_ = LevelFactor(block[kWet], kLevelFloor) * g;
  if (block[kWetInvert] == 1) wetGain_ = -wetGain_;

  feedback_ = block[kFeedback] * 0.01;
  if (block[kFeedbackInvert] == 1) feedback_ = -feedback_;

  rate_ = block[kRate] * 0.01;
  const double depth = block[kDepth] * 0.1;
  double base = block[kFrequency];
  if (block[kFrequencyX10] == 1) base = block[kFrequency] * 10.0;
  enhance_ = block[kEnhance] != 0;
  bypass_ = block[kBypass] != 0;

  const bool restart = depth != depth_ || base != baseFrequency_ || sampleRate != sampleRate_ ||
                       mode == kProcessFirst;
  depth_ = depth;
  baseFrequency_ = base;
  sampleRate_ = sampleRate;
  if (restart) {
    ResetSweep();
  } else {
    if (!(sweep_ > lower_)) sweep_ = lower_;
    if (!(sweep_ < upper_)) sweep_ = upper_;
    ratio_ = maths::pow(rangeFactor_, rate_ / (sampleRate_ * 0.5));
    inverseRatio_ = 1.0 / ratio_;
    multiplier_ = ratio_;
  }
  ready_ = true;
}

void PhaserEngine::ResetSweep() {
  lower_ = baseFrequency_ * kPi * (1.0 / sampleRate_);
  rangeFactor_ = maths::pow(2.0, depth_);
  upper_ = rangeFactor_ * lower_;
  ratio_ = maths::pow(rangeFactor_, rate_ / (sampleRate_ * 0.5));
  inverseRatio_ = 1.0 / ratio_;
  sweep_ = lower_;
  multiplier_ = ratio_;
}

void PhaserEngine::Start() {
  left_ = ChainState{};
  right_ = ChainState{};
  sweep_ = lower_;
  multiplier_ = ratio_;
}

bool PhaserEngine::RunPhaser(float* out, const float* in, std::uint32_t frames, bool stereoIn,
                             bool stereoOut) {
  const LoopConstants k{dryGain_, wetGain_, feedback_, lower_, upper_, ratio_, inverseRatio_};
  LoopState s{left_, right_, sweep_, multiplier_};
  // A mono input drives both chains alike; one chain suffices while they
  // hold the same state, which they always do unless the input layout changed.
  const bool twoChains =
      stereoIn || std::memcmp(&left_, &right_, sizeof(ChainState)) != 0;
  const bool clipped = ChooseLoop(stereoIn, stereoOut, enhance_, twoChains)(k, s, out, in, frames);
  left_ = s.left;
  right_ = s.right;
  sweep_ = s.sweep;
  multiplier_ = s.multiplier;
  Flush(left_);
  Flush(right_);
  return clipped;
}

}  // namespace velmora::swirlen
