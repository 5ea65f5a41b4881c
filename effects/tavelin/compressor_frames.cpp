// Tavelin's frames: the detector, the gain computer with its knee and
// release, the limiter and clip, and the meter, in the in-place and the
// separate-buffer forms.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "compressor_engine.h"
#include "maths/maths.h"
#include "maths/pairs.h"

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

// A level a limiter envelope follows, bounded as the detectors' levels are.
inline double LimiterLevel(double p) { return Bounded(p); }

// The frames a block works through at a time, stage by stage.
constexpr std::int32_t kSpanFrames = 256;

inline void RaiseMeter(float& meter, float value) {
  const float a = std::fabs(value);
  if (a > meter && a <= FLT_MAX) meter = a;
}

// The soft knee's gain of an envelope above where the gain sets in.
inline double SoftGain(double e, double kneeStart, double ratio) {
  const double slope = 1.0 + (ratio - 1.0) * (1.0 - maths::exp(-1.5 * (e - kneeStart)));
  return maths::pow(kneeStart, (slope - 1.0) / slope) * maths::pow(e, 1.0 / slope - 1.0);
}

// The soft knee's gain of each envelope above its start, 1 for the others:
// lanes with an envelope above it are worked out together, a lane under it
// working on a stand-in and keeping 1.
template <typename L>
[[gnu::always_inline]] inline void SoftGains(const double* envelopes, double* gains,
                                             std::int32_t n, double kneeStart, double ratio) {
  using D = typename L::Doubles;
  const typename L::PowersOf fromStart(kneeStart);
  std::int32_t i = 0;
  for (; i + L::kCount <= n; i += L::kCount) {
    const D v = L::Load(envelopes + i);
    const auto above = v > L::Both(kneeStart);
    if (!L::Any(above)) {
      L::Store(gains + i, L::Both(1.0));
      continue;
    }
    const D e = above ? v : L::Both(1.0);
    const D slope = L::Both(1.0) + (L::Both(ratio) - L::Both(1.0)) *
                                       (L::Both(1.0) - L::Exp(L::Both(-1.5) * (e - L::Both(kneeStart))));
    const D g = fromStart.Raise((slope - L::Both(1.0)) / slope) *
                L::Pow(e, L::Both(1.0) / slope - L::Both(1.0));
    L::Store(gains + i, above ? g : L::Both(1.0));
  }
  for (; i < n; ++i) gains[i] = envelopes[i] > kneeStart ? SoftGain(envelopes[i], kneeStart, ratio) : 1.0;
}

#if VELMORA_FOUR_LANES
VELMORA_FOUR_LANES_TARGET void SoftGainsFour(const double* envelopes, double* gains,
                                             std::int32_t n, double kneeStart, double ratio) {
  SoftGains<maths::lanes::Quads>(envelopes, gains, n, kneeStart, ratio);
}
#endif

}  // namespace

// --- per frame -----------------------------------------------------------------------

// What carries from frame to frame, held in locals while a block runs.
struct CompressorEngine::Follower {
  // Fixed for the block.
  double attack;
  double release;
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
    if (autoRelease) {
      const std::int32_t u = (above - frames20) * 5;
      if (u > 0) {
        float a = static_cast<float>(u) * msPerFrame;
        if (a >= 20.0f) {
          if (a > 100.0f) a = 100.0f;
          const double v = 1.0 - maths::pow(10.0, autoBase / maths::pow(100.0, a * 0.005));
          return v < release ? v : release;
        }
      }
    }
    return release;
  }

  // The envelope after one more frame of detected level d, counting the
  // frames it has stayed above where the gain sets in.
  double Follow(double d) {
    const double rho = ReleaseCoefficient();
    double e = envelope;
    if (d > e) {
      e = e + (d - e) * attack;
    } else {
      e = e * (1.0 - rho);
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

  // Gain() of each envelope a span followed, several at a time.
  void Gains(const double* envelopes, double* gains, std::int32_t n) const {
    if (hardKnee) {
      maths::RaiseAbove(envelopes, gains, n, threshold, exponent, kneeConstant);
      return;
    }
#if VELMORA_FOUR_LANES
    if (maths::lanes::FourLanes()) {
      SoftGainsFour(envelopes, gains, n, kneeStart, ratio);
      return;
    }
#endif
    SoftGains<maths::lanes::Pairs>(envelopes, gains, n, kneeStart, ratio);
  }

  // The RMS of the last N frames with this one (left and right already
  // scaled by the input gain).
  template <bool kStereo>
  double Rms(double left, double right) {
    RmsEntry& entry = ring[position];
    const double ql = left * left / ringFrames;
    sumLeft = sumLeft - entry.left + ql;
    entry.left = ql;
    double level = sumLeft;
    if (kStereo) {
      const double qr = right * right / ringFrames;
      sumRight = sumRight - entry.right + qr;
      entry.right = qr;
      level = Larger(sumLeft, sumRight);
    }
    if (--position < 0) position = ringSize - 1;
    // Rounding in the running sums may leave them a hair below zero.
    return level > 0.0 ? std::sqrt(level) : 0.0;
  }
};

CompressorEngine::Follower CompressorEngine::Begin() const {
  const double t = threshold_;
  return Follower{attack_,
                  release_,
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
  const float c = ceiling_;
  const float nc = negativeCeiling_;
  const bool wall = limiter_ != 0;
  const std::int32_t mode = meterMode_;
  const double clipShare = kStereo ? 0.5 : 1.0;
  float meter = meter_;
  double el = limiterEnvelope_;
  // The envelopes follow the input alone and the limiter's follows the
  // compressed signal alone, so a span goes stage by stage: the envelopes,
  // their gains two at a time, the limiter's envelopes, their gains two at
  // a time, and last the output.
  double envelopes[kSpanFrames];
  double gains[kSpanFrames];
  double limits[kSpanFrames];

  for (std::int32_t begin = 0; begin < frames; begin += kSpanFrames) {
    const std::int32_t span = std::min(frames - begin, kSpanFrames);
    float* const spanLeft = left + begin * stride;
    float* const spanRight = right + begin * stride;
    for (std::int32_t i = 0; i < span; ++i) {
      const float xl = spanLeft[i * stride];
      const float xr = kStereo ? spanRight[i * stride] : 0.0f;
      if (mode == kMeterInput) {
        RaiseMeter(meter, xl);
        if (kStereo) RaiseMeter(meter, xr);
      }
      double d;
      if (kRms) {
        d = f.Rms<kStereo>(Bounded(xl * gi), Bounded(xr * gi));
      } else {
        const double a = std::fabs(xl);
        const double b = std::fabs(xr);
        d = Bounded((kStereo ? Larger(a, b) : a) * gi);
      }
      envelopes[i] = f.Follow(d);
    }
    f.Gains(envelopes, gains, span);

    if (wall) {
      for (std::int32_t i = 0; i < span; ++i) {
        const double g = gains[i];
        const double yl = spanLeft[i * stride] * g * mk;
        const double yr = kStereo ? spanRight[i * stride] * g * mk : 0.0;
        const double p = LimiterLevel(kStereo ? Larger(std::fabs(yl), std::fabs(yr)) : std::fabs(yl));
        if (p > el) {
          el = el + (p - el) * kLimiterAttack;
        } else {
          el = el * (1.0 - kLimiterRelease);
        }
        envelopes[i] = el;
      }
      maths::RaiseAbove(envelopes, limits, span, lt, -0.98, kl);
    }

    for (std::int32_t i = 0; i < span; ++i) {
      const float xl = spanLeft[i * stride];
      const float xr = kStereo ? spanRight[i * stride] : 0.0f;
      const double g = gains[i];
      double yl = xl * g * mk;
      double yr = xr * g * mk;

      double lambda = 1.0;
      if (wall) {
        lambda = limits[i];
        yl = yl * lambda;
        yr = yr * lambda;
        // The ceiling; a sample that is no number at all becomes silence.
        const auto clip = [&](double& y) {
          const double a = std::fabs(y);
          if (a <= c) return;
          if (a > c) {
            if (mode == kMeterGain) lambda = lambda * (c / a * clipShare);
            y = y >= 0.0 ? c : nc;
          } else {
            y = 0.0;
          }
        };
        clip(yl);
        if (kStereo) clip(yr);
      }

      const auto outl = static_cast<float>(yl);
      spanLeft[i * stride] = outl;
      if (mode == kMeterOutput) RaiseMeter(meter, outl);
      if (kStereo) {
        const auto outr = static_cast<float>(yr);
        spanRight[i * stride] = outr;
        if (mode == kMeterOutput) RaiseMeter(meter, outr);
      }
      if (mode == kMeterGain) {
        const double v = lambda * g;
        if (v < meter) meter = static_cast<float>(v);
      }
    }
  }
  End(f);
  meter_ = meter;
  limiterEnvelope_ = el;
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
