// Tavelin's frames: the detector, the gain computer with its knee and
// release, the limiter and clip, and the meter, in the in-place and the
// separate-buffer forms.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "compressor_engine.h"
#include "maths/frame_lanes.h"
#include "maths/maths.h"
#include "maths/pairs.h"
#include "maths/power_table.h"
#include "soft_gains.h"

namespace velmora::tavelin {

namespace {

constexpr std::int32_t kMaxAbove = 1000000;
constexpr double kLimiterAttack = 0.001123942856464;
constexpr double kLimiterRelease = 0.0001841764560172;
// Levels the detectors take at most: 60 dB above full scale. Anything beyond
// (a damaged stream, an infinity) counts as this much, and a value that is no
// number at all as silence, so the envelope and the RMS sums stay usable.
constexpr double kDetectorLimit = 1000.0;

inline double Bounded(double v) {
  if (v <= kDetectorLimit && v >= -kDetectorLimit) return v;
  if (v > kDetectorLimit) return kDetectorLimit;
  if (v < -kDetectorLimit) return -kDetectorLimit;
  return 0.0;
}

inline double Larger(double a, double b) { return a > b ? a : b; }

// The root of a mean square; rounding in the running sums may leave them a
// hair below zero, and the root is then taken of 0.
inline double RootOf(double level) { return std::sqrt(level > 0.0 ? level : 0.0); }

// A level a limiter envelope follows, bounded as the detectors' levels are.
inline double LimiterLevel(double p) { return Bounded(p); }

inline void RaiseMeter(float& meter, float value) {
  const float a = std::fabs(value);
  if (a > meter && a <= FLT_MAX) meter = a;
}

// --- the stages of a span ------------------------------------------------------------

using maths::frames::Channels;

// What the output stage needs.
struct OutputStage {
  double mk;
  float c;
  float nc;
  bool wall;
  std::int32_t mode;
  double clipShare;  // of the gain meter, per clipped channel
};

template <bool kStereo>
void RaiseInputMeterPlain(const Channels& io, float& meter) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    RaiseMeter(meter, io.left[i * io.stride]);
    if (kStereo) RaiseMeter(meter, io.right[i * io.stride]);
  }
}

// Each frame's share of the RMS window, left and right.
template <bool kStereo>
void SharesPlain(const Channels& io, double gi, double ringFrames, double* left, double* right) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const double l = Bounded(io.left[i * io.stride] * gi);
    left[i] = l * l / ringFrames;
    if (kStereo) {
      const double r = Bounded(io.right[i * io.stride] * gi);
      right[i] = r * r / ringFrames;
    }
  }
}

// The peak detector's level of each frame.
template <bool kStereo>
void PeaksPlain(const Channels& io, double gi, double* levels) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const double a = std::fabs(io.left[i * io.stride]);
    const double b = kStereo ? std::fabs(io.right[i * io.stride]) : 0.0;
    levels[i] = Bounded((kStereo ? Larger(a, b) : a) * gi);
  }
}

// The limiter's level of each frame: the compressed output's.
template <bool kStereo>
void LimiterLevelsPlain(const Channels& io, const double* gains, double mk, double* levels) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    const double g = gains[i];
    const double yl = io.left[i * io.stride] * g * mk;
    const double yr = kStereo ? io.right[i * io.stride] * g * mk : 0.0;
    levels[i] = LimiterLevel(kStereo ? Larger(std::fabs(yl), std::fabs(yr)) : std::fabs(yl));
  }
}

// The gains, the limiter and the ceiling applied, and the output and gain
// meters.
template <bool kStereo>
void OutputPlain(const Channels& io, const OutputStage& s, const double* gains,
                 const double* limits, float& meter) {
  for (std::int32_t i = 0; i < io.frames; ++i) {
    float* const l = io.left + i * io.stride;
    float* const r = io.right + i * io.stride;
    const double g = gains[i];
    double yl = *l * g * s.mk;
    double yr = kStereo ? *r * g * s.mk : 0.0;

    double lambda = 1.0;
    if (s.wall) {
      lambda = limits[i];
      yl = yl * lambda;
      yr = yr * lambda;
      // The ceiling; a sample that is no number at all becomes silence.
      const auto clip = [&](double& y) {
        const double a = std::fabs(y);
        if (a <= s.c) return;
        if (a > s.c) {
          if (s.mode == kMeterGain) lambda = lambda * (s.c / a * s.clipShare);
          y = y >= 0.0 ? s.c : s.nc;
        } else {
          y = 0.0;
        }
      };
      clip(yl);
      if (kStereo) clip(yr);
    }

    const auto outl = static_cast<float>(yl);
    *l = outl;
    if (s.mode == kMeterOutput) RaiseMeter(meter, outl);
    if (kStereo) {
      const auto outr = static_cast<float>(yr);
      *r = outr;
      if (s.mode == kMeterOutput) RaiseMeter(meter, outr);
    }
    if (s.mode == kMeterGain) {
      const double v = lambda * g;
      if (v < meter) meter = static_cast<float>(v);
    }
  }
}

#if VELMORA_FOUR_LANES
// The same, four or eight frames at a time (F's lanes): each stage's Run
// (maths::frames::InMostLanes). gains and limits hold the span's frames
// padded with 1; the lanes past its end hold silence, which changes no
// meter.

template <bool kStereo, maths::frames::Layout kLayout>
struct InputMeterLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, float& meter) {
    typename F::Floats m = F::Every(meter);
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      m = F::RaisedPeak(m, l);
      if (kStereo) m = F::RaisedPeak(m, r);
    }
    meter = F::Largest(m);
  }
};

// Bounded() of each lane.
template <typename F>
[[gnu::always_inline]] inline typename F::Doubles BoundedLanes(typename F::Doubles v) {
  using Doubles = typename F::Doubles;
  const Doubles limit = F::Every(kDetectorLimit);
  const typename F::Masks within = F::Mask(v <= limit) & F::Mask(v >= -limit);
  const Doubles inside = F::Select(within, v, Doubles{});
  return v > limit ? limit : (v < -limit ? -limit : inside);
}

template <bool kStereo, maths::frames::Layout kLayout>
struct SharesLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, double gi, double ringFrames,
                                         double* left, double* right) {
    using Doubles = typename F::Doubles;
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      const Doubles bl = BoundedLanes<F>(F::Widen(l) * gi);
      F::Store(left + i, bl * bl / ringFrames);
      if (kStereo) {
        const Doubles br = BoundedLanes<F>(F::Widen(r) * gi);
        F::Store(right + i, br * br / ringFrames);
      }
    }
  }
};

template <bool kStereo, maths::frames::Layout kLayout>
struct PeaksLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, double gi, double* levels) {
    using Doubles = typename F::Doubles;
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      const Doubles a = F::Abs(F::Widen(l));
      const Doubles b = F::Abs(F::Widen(r));
      F::Store(levels + i, BoundedLanes<F>((kStereo ? (a > b ? a : b) : a) * gi));
    }
  }
};

template <bool kStereo, maths::frames::Layout kLayout>
struct LimiterLevelsLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const double* gains, double mk,
                                         double* levels) {
    using Doubles = typename F::Doubles;
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      const auto [l, r] = F::template LoadFrames<kStereo, kLayout>(io, i);
      const Doubles g = F::LoadDoubles(gains + i);
      const Doubles yl = F::Abs(F::Widen(l) * g * mk);
      const Doubles yr = F::Abs(F::Widen(r) * g * mk);
      F::Store(levels + i, BoundedLanes<F>(kStereo ? (yl > yr ? yl : yr) : yl));
    }
  }
};

// The ceiling on each lane; a clipped lane's cut goes into the gain meter's
// lambda when it shows.
template <typename F>
[[gnu::always_inline]] inline typename F::Doubles ClipLanes(typename F::Doubles y,
                                                            typename F::Doubles c,
                                                            typename F::Doubles nc, bool gainMeter,
                                                            double share,
                                                            typename F::Doubles& lambda) {
  using Doubles = typename F::Doubles;
  const Doubles a = F::Abs(y);
  if (gainMeter) lambda = a > c ? lambda * (c / a * share) : lambda;
  return a <= c ? y : (a > c ? (y >= Doubles{} ? c : nc) : Doubles{});
}

template <bool kStereo, maths::frames::Layout kLayout>
struct OutputLanes {
  template <typename F>
  [[gnu::always_inline]] static void Run(const Channels& io, const OutputStage& s,
                                         const double* gains, const double* limits, float& meter) {
    using Doubles = typename F::Doubles;
    const Doubles c = F::Every(static_cast<double>(s.c));
    const Doubles nc = F::Every(static_cast<double>(s.nc));
    const bool gainMeter = s.mode == kMeterGain;
    typename F::Floats peak = F::Every(meter);
    // The gain meter's lanes, each a float held as a double.
    Doubles least = F::Every(static_cast<double>(meter));
    for (std::int32_t i = 0; i < io.frames; i += F::kWidth) {
      typename F::FramePair v = F::template LoadFrames<kStereo, kLayout>(io, i);
      const Doubles g = F::LoadDoubles(gains + i);
      Doubles yl = F::Widen(v.left) * g * s.mk;
      Doubles yr = F::Widen(v.right) * g * s.mk;
      Doubles lambda = F::Every(1.0);
      if (s.wall) {
        lambda = F::LoadDoubles(limits + i);
        yl = yl * lambda;
        yr = yr * lambda;
        // The ceiling of OutputPlain(), left then right.
        yl = ClipLanes<F>(yl, c, nc, gainMeter, s.clipShare, lambda);
        if (kStereo) yr = ClipLanes<F>(yr, c, nc, gainMeter, s.clipShare, lambda);
      }
      v.left = F::Narrow(yl);
      v.right = F::Narrow(yr);
      F::template StoreFrames<kStereo, kLayout>(io, i, v);
      if (s.mode == kMeterOutput) {
        peak = F::RaisedPeak(peak, v.left);
        if (kStereo) peak = F::RaisedPeak(peak, v.right);
      }
      if (gainMeter) {
        const Doubles gain = lambda * g;
        least = gain < least ? F::Widen(F::Narrow(gain)) : least;
      }
    }
    if (s.mode == kMeterOutput) meter = F::Largest(peak);
    if (gainMeter) {
      const double smallest = F::Smallest(least);
      if (smallest < meter) meter = static_cast<float>(smallest);
    }
  }
};
#define VELMORA_IN_MOST_LANES(stage, ...) \
  if (maths::frames::InMostLanes<stage, kStereo>(__VA_ARGS__)) return
#else
#define VELMORA_IN_MOST_LANES(stage, ...)
#endif

// Each stage several frames at a time where the processor can.
template <bool kStereo>
void RaiseInputMeter(const Channels& io, float& meter) {
  VELMORA_IN_MOST_LANES(InputMeterLanes, io, meter);
  RaiseInputMeterPlain<kStereo>(io, meter);
}

template <bool kStereo>
void Shares(const Channels& io, double gi, double ringFrames, double* left, double* right) {
  VELMORA_IN_MOST_LANES(SharesLanes, io, gi, ringFrames, left, right);
  SharesPlain<kStereo>(io, gi, ringFrames, left, right);
}

template <bool kStereo>
void Peaks(const Channels& io, double gi, double* levels) {
  VELMORA_IN_MOST_LANES(PeaksLanes, io, gi, levels);
  PeaksPlain<kStereo>(io, gi, levels);
}

template <bool kStereo>
void LimiterLevels(const Channels& io, const double* gains, double mk, double* levels) {
  VELMORA_IN_MOST_LANES(LimiterLevelsLanes, io, gains, mk, levels);
  LimiterLevelsPlain<kStereo>(io, gains, mk, levels);
}

template <bool kStereo>
void Output(const Channels& io, const OutputStage& s, const double* gains, const double* limits,
            float& meter) {
  VELMORA_IN_MOST_LANES(OutputLanes, io, s, gains, limits, meter);
  OutputPlain<kStereo>(io, s, gains, limits, meter);
}

}  // namespace

// --- per frame -----------------------------------------------------------------------

// What carries from frame to frame, held in locals while a block runs.
struct CompressorEngine::Follower {
  // Fixed for the block.
  double attack;
  double release;
  double keep;  // 1 - release
  double threshold;
  double exponent;  // 1 / Rt - 1
  double ratio;
  double kneeConstant;
  double kneeStart;
  bool hardKnee;
  bool autoRelease;
  std::int32_t frames20;
  float msPerFrame;
  double autoBase;
  RmsEntry* ring;
  std::int32_t ringSize;
  double ringFrames;
  // Carried.
  double envelope;
  std::int32_t above;
  std::int32_t position;
  double sumLeft;
  double sumRight;

  double ReleaseCoefficient() const {
    return autoRelease ? ProgrammeRelease(above, frames20, msPerFrame, autoBase, release)
                       : release;
  }

  // The programme-dependent release coefficient after `frames` frames in a
  // row above where the gain sets in. It takes its values as arguments, so
  // that a follower calling it stays in registers.
  [[gnu::noinline]] static double ProgrammeRelease(std::int32_t frames, std::int32_t frames20,
                                                   float msPerFrame, double autoBase,
                                                   double release) {
    const std::int32_t u = (frames - frames20) * 5;
    if (u > 0) {
      float a = static_cast<float>(u) * msPerFrame;
      if (a >= 20.0f) {
        if (a > 100.0f) a = 100.0f;
        const double v = 1.0 - maths::pow(10.0, autoBase / maths::pow(100.0, a * 0.005));
        return v < release ? v : release;
      }
    }
    return release;
  }

  // The envelope after one more frame of detected level d, counting the
  // frames it has stayed above where the gain sets in.
  [[gnu::always_inline]] double Follow(double d) {
    double e = envelope;
    if (d > e) {
      e = e + (d - e) * attack;
    } else {
      e = e * (autoRelease ? 1.0 - ReleaseCoefficient() : keep);
    }
    envelope = e;
    if (e > (hardKnee ? threshold : kneeStart)) {
      if (above < kMaxAbove) ++above;
    } else {
      above = 0;
    }
    return e;
  }


  // The gain for the envelope after one more frame of detected level d.
  double Gain(double d) {
    const double e = Follow(d);
    if (hardKnee) return e > threshold ? maths::pow(e, exponent) * kneeConstant : 1.0;
    return e > kneeStart ? SoftGain(e, kneeStart, ratio) : 1.0;
  }

  // The envelopes that follow(i) works out and returns, stored in
  // envelopes[i], and the soft knee's Gain() of each, several at a time
  // (the hard knee's come beside the envelopes from the power table). The
  // logarithms go beside the envelopes (SoftGains' kLogsBeside) where the
  // follower leaves room for them: always with eight lanes, whose lane
  // sets are long enough; with fewer, only beside the peak detector's.
  // `also` is as SoftGains takes it.
  template <bool kRms, typename Follow, typename Also>
  void SoftKneeGains(double* envelopes, double* gains, std::int32_t n, Follow& follow,
                     const Also& also) const {
#if VELMORA_FOUR_LANES
    if (maths::lanes::EightLanes()) {
      SoftGainsEight<true>(envelopes, gains, n, kneeStart, ratio, follow, also);
      return;
    }
    if (maths::lanes::FourLanes()) {
      SoftGainsFour<!kRms>(envelopes, gains, n, kneeStart, ratio, follow, also);
      return;
    }
#endif
    SoftGains<maths::lanes::Pairs, !kRms>(envelopes, gains, n, kneeStart, ratio, follow, also);
  }

  // One frame's share of the RMS window (a level already scaled by the
  // input gain and bounded).
  double Share(double level) const { return level * level / ringFrames; }

  // The window's sums after one more frame's shares, the ring stepping on:
  // the mean square of the last N frames with this one (the larger
  // channel's).
  template <bool kStereo>
  [[gnu::always_inline]] double MeanSquare(double ql, double qr) {
    RmsEntry& entry = ring[position];
    sumLeft = sumLeft - entry.left + ql;
    entry.left = ql;
    double level = sumLeft;
    if (kStereo) {
      sumRight = sumRight - entry.right + qr;
      entry.right = qr;
      level = Larger(sumLeft, sumRight);
    }
    if (--position < 0) position = ringSize - 1;
    return level;
  }

  // The RMS of the last N frames with this one (left and right already
  // scaled by the input gain).
  template <bool kStereo>
  double Rms(double left, double right) {
    return RootOf(MeanSquare<kStereo>(Share(left), kStereo ? Share(right) : 0.0));
  }
};

CompressorEngine::Follower CompressorEngine::Begin() const {
  const double t = threshold_;
  return Follower{attack_,
                  release_,
                  1.0 - release_,
                  threshold_,
                  1.0 / ratio_ - 1.0,
                  ratio_,
                  kneeConstant_,
                  t * maths::log10(39.0 * t + 1.0) / maths::log10(40.0),
                  hardKnee_ != 0,
                  autoRelease_ != 0,
                  frames20_,
                  msPerFrame_,
                  autoBase_,
                  ring_.get(),
                  ringSize_,
                  static_cast<double>(ringSize_),
                  envelope_,
                  above_,
                  ringPosition_,
                  sumLeft_,
                  sumRight_};
}

void CompressorEngine::End(const Follower& f) {
  envelope_ = f.envelope;
  above_ = f.above;
  ringPosition_ = f.position;
  sumLeft_ = f.sumLeft;
  sumRight_ = f.sumRight;
}

double CompressorEngine::ReleaseCoefficientAt(std::int32_t aboveCount) {
  Lock hold(lock_);
  Follower f = Begin();
  f.above = aboveCount;
  return f.ReleaseCoefficient();
}

// --- processing ----------------------------------------------------------------------

std::int32_t CompressorEngine::ProcessStereo(float* left, float* right, std::int32_t frames,
                                             std::int32_t stride, bool reset, bool skip) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || left == nullptr || right == nullptr || stride < 1) return 0;
  return InPlace(left, right, frames, stride, reset, true);
}

std::int32_t CompressorEngine::ProcessMono(float* buffer, std::int32_t frames, bool reset,
                                           bool skip) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || buffer == nullptr) return 0;
  return InPlace(buffer, buffer, frames, 1, reset, false);
}

std::int32_t CompressorEngine::InPlace(float* left, float* right, std::int32_t frames,
                                       std::ptrdiff_t stride, bool reset, bool stereo) {
  // Unprepared and unable to prepare, or without the RMS window: untouched.
  if (!ready_ && !PrepareLocked(reset)) return frames;
  if (meterMode_ == kMeterOff) return frames;
  if (rms_ != 0 && ring_ == nullptr) return frames;
  if (meterMode_ == kMeterGain) meter_ = 1000.0f;
  if (stereo) {
    rms_ != 0 ? Frames<true, true>(left, right, frames, stride)
              : Frames<true, false>(left, right, frames, stride);
  } else {
    rms_ != 0 ? Frames<false, true>(left, right, frames, stride)
              : Frames<false, false>(left, right, frames, stride);
  }
  return frames;
}

template <bool kStereo, bool kRms>
void CompressorEngine::Frames(float* left, float* right, std::int32_t frames,
                              std::ptrdiff_t stride) {
  Follower f = Begin();
  const double gi = inputGain_;
  const double mk = makeup_;
  const double lt = limiterThreshold_;
  const double kl = limiterConstant_;
  const OutputStage out{mk, ceiling_, negativeCeiling_, limiter_ != 0, meterMode_,
                        kStereo ? 0.5 : 1.0};
  float meter = meter_;
  maths::frames::Envelope el = maths::frames::EnvelopeOf(limiterEnvelope_);
  const double limiterKeep = 1.0 - kLimiterRelease;
  // A span goes stage by stage, the frames of a stage that do not depend on
  // each other several at a time: the detected levels (for RMS, each
  // frame's share, then the window's sums and their roots frame by frame
  // beside the envelopes), the envelopes frame by frame, their gains, the
  // limiter's levels, its envelopes frame by frame and their gains, and
  // last the output. Where the limiter's power table serves, its
  // envelopes of a span are followed in the loop of the compressor's of the
  // next, their gains beside, for neither chain of frames then waits on the
  // other; the span's output follows.
  constexpr std::int32_t kPadded = maths::frames::Padded(kSpanFrames);
  alignas(32) double levels[kPadded];
  alignas(32) double shares[kPadded];
  alignas(32) double envelopes[kPadded];
  alignas(32) double gainsOf[2][kPadded];  // a span's and the one before's
  alignas(32) double limiterLevels[kPadded];
  alignas(32) double limits[kPadded];
  double* gains = gainsOf[0];
  double* lastGains = gainsOf[1];
  const bool beside = out.wall && limiterPowers_.Prepare(-0.98, lt);
  // The envelope of frame i's detected level: its peak, or for RMS the root
  // of the window's mean square after its shares, worked out in the
  // envelope's loop (the two recurrences do not wait on each other). It
  // carries the follower by value, for the drivers that take it.
  struct Detector {
    Follower f;
    const double* levels;
    const double* shares;

    [[gnu::always_inline]] double operator()(std::int32_t i) {
      if constexpr (kRms) {
        return f.Follow(RootOf(f.MeanSquare<kStereo>(levels[i], kStereo ? shares[i] : 0.0)));
      } else {
        return f.Follow(levels[i]);
      }
    }
  };
  // The compressor's envelopes and gains of a span, with `also` (a
  // maths::lanes::RaiseSpan, or nullptr) raised beside them.
  const auto compress = [&](std::int32_t span, auto& follow, const auto& also) {
    if (f.hardKnee) {
      maths::FollowAndRaise(powers_, envelopes, gains, span, f.threshold, f.exponent,
                            f.kneeConstant, follow, also);
    } else {
      // The peak detector leaves room beside its envelope for the
      // logarithms; the RMS window's sums and root do not.
      f.SoftKneeGains<kRms>(envelopes, gains, span, follow, also);
    }
  };
  const auto padded = [](double* values, std::int32_t span) {
    for (std::int32_t i = span; i < maths::frames::Padded(span); ++i) values[i] = 1.0;
  };
  const auto spanAt = [&](std::int32_t begin) {
    return Channels{left + begin * stride, right + begin * stride, stride,
                    std::min(frames - begin, kSpanFrames)};
  };

  for (std::int32_t begin = 0; begin < frames; begin += kSpanFrames) {
    const Channels io = spanAt(begin);
    const std::int32_t span = io.frames;
    if (out.mode == kMeterInput) RaiseInputMeter<kStereo>(io, meter);
    if (kRms) {
      Shares<kStereo>(io, gi, f.ringFrames, levels, shares);
    } else {
      Peaks<kStereo>(io, gi, levels);
    }
    Detector followed{f, levels, shares};
    if (beside && begin > 0) {
      // The limiter over the span before, whole, beside this span's
      // compressor, which may be shorter; the frames past its end take
      // theirs after.
      const Channels last = spanAt(begin - kSpanFrames);
      maths::frames::LimiterBeside<Detector> both{
          followed, {el, limiterLevels, kLimiterAttack, limiterKeep}, limiterLevels};
      compress(span, both, maths::lanes::RaiseSpan{limiterPowers_, limiterLevels, limits, lt, kl});
      f = both.pre.f;
      el = both.limiter.e;
      if (span < last.frames) {
        for (std::int32_t i = span; i < last.frames; ++i) {
          el = maths::frames::Followed(el, limiterLevels[i], kLimiterAttack, limiterKeep);
          limiterLevels[i] = el[0];
        }
        maths::RaiseAbove(limiterPowers_, limiterLevels + span, limits + span, last.frames - span,
                          lt, -0.98, kl);
      }
      padded(limits, last.frames);
      Output<kStereo>(last, out, lastGains, limits, meter);
    } else {
      compress(span, followed, nullptr);
      f = followed.f;
    }
    padded(gains, span);
    if (beside) {
      LimiterLevels<kStereo>(io, gains, mk, limiterLevels);
      std::swap(gains, lastGains);
      continue;
    }
    if (out.wall) {
      LimiterLevels<kStereo>(io, gains, mk, levels);
      maths::frames::PeakFollower follow{el, levels, kLimiterAttack, limiterKeep};
      maths::FollowAndRaise(limiterPowers_, envelopes, limits, span, lt, -0.98, kl, follow);
      el = follow.e;
    }
    padded(limits, span);
    Output<kStereo>(io, out, gains, limits, meter);
  }
  if (beside && frames > 0) {
    // The last span's limiter alone.
    const Channels io = spanAt((frames - 1) / kSpanFrames * kSpanFrames);
    maths::frames::PeakFollower follow{el, limiterLevels, kLimiterAttack, limiterKeep};
    maths::FollowAndRaise(limiterPowers_, limiterLevels, limits, io.frames, lt, -0.98, kl, follow);
    el = follow.e;
    padded(limits, io.frames);
    Output<kStereo>(io, out, lastGains, limits, meter);
  }
  End(f);
  meter_ = meter;
  limiterEnvelope_ = el[0];
}

std::int32_t CompressorEngine::ProcessStereo(const float* inLeft, const float* inRight,
                                             float* outLeft, float* outRight, std::int32_t frames,
                                             std::int32_t stride, bool reset, bool skip,
                                             std::int32_t mix) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr ||
      outRight == nullptr || stride < 1) {
    return 0;
  }
  const bool add = mix == 1;
  const bool usable = (ready_ || PrepareLocked(reset)) && (rms_ == 0 || ring_ != nullptr);
  Follower f = Begin();
  for (std::int32_t i = 0; i < frames; ++i) {
    const std::ptrdiff_t at = i * static_cast<std::ptrdiff_t>(stride);
    const float xl = inLeft[at];
    const float xr = inRight[at];
    double yl = xl;
    double yr = xr;
    if (usable) {
      double d;
      if (rms_ != 0) {
        d = f.Rms<true>(Bounded(xl * inputGain_), Bounded(xr * inputGain_));
      } else {
        d = Bounded(Larger(std::fabs(xl), std::fabs(xr)) * inputGain_);
      }
      const double g = f.Gain(d);
      yl = xl * g * makeup_;
      yr = xr * g * makeup_;
    }
    outLeft[at] = add ? static_cast<float>(outLeft[at] + yl) : static_cast<float>(yl);
    outRight[at] = add ? static_cast<float>(outRight[at] + yr) : static_cast<float>(yr);
  }
  if (usable) End(f);
  return frames;
}

std::int32_t CompressorEngine::ProcessMono(const float* in, float* out, std::int32_t frames,
                                           bool reset, bool skip, std::int32_t mix) {
  Provide();
  Lock hold(lock_);
  if (skip || frames <= 0 || in == nullptr || out == nullptr) return 0;
  const bool add = mix == 1;
  const bool usable = (ready_ || PrepareLocked(reset)) && (rms_ == 0 || ring_ != nullptr);
  Follower f = Begin();
  for (std::int32_t i = 0; i < frames; ++i) {
    const float x = in[i];
    double y = x;
    if (usable) {
      const double d = rms_ != 0 ? f.Rms<false>(Bounded(x * inputGain_), 0.0)
                                 : Bounded(std::fabs(x) * inputGain_);
      y = x * f.Gain(d) * makeup_;
    }
    out[i] = add ? static_cast<float>(out[i] + y) : static_cast<float>(y);
  }
  if (usable) End(f);
  if (!usable || limiter_ == 0) return frames;

  // The limiter and the clip over what the output now holds.
  double el = limiterEnvelope_;
  for (std::int32_t i = 0; i < frames; ++i) {
    double y = out[i];
    const double p = LimiterLevel(std::fabs(y));
    if (p > el) {
      el = el + (p - el) * kLimiterAttack;
    } else {
      el = el * (1.0 - kLimiterRelease);
    }
    if (el > limiterThreshold_) y = y * (maths::pow(el, -0.98) * limiterConstant_);
    const double a = std::fabs(y);
    if (!(a <= ceiling_)) y = a > ceiling_ ? (y >= 0.0 ? ceiling_ : negativeCeiling_) : 0.0;
    out[i] = static_cast<float>(y);
  }
  limiterEnvelope_ = el;
  return frames;
}

}  // namespace velmora::tavelin
