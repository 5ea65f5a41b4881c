#include "compressor_engine.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "shell/record_header.h"
#include "tavelin_descriptor.h"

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

inline void RaiseMeter(float& meter, float value) {
  const float a = std::fabs(value);
  if (a > meter && a <= FLT_MAX) meter = a;
}

}  // namespace

CompressorEngine::CompressorEngine() : parameters_(ParameterSpecs()) {
  meterMode_ = Stored(kMeterMode);
}

const Guid& CompressorEngine::Identifier() const { return RecordIdentifier(); }

// --- parameters ----------------------------------------------------------------------

void CompressorEngine::SetPosition(std::int32_t id, float position) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetPosition(position);
    ready_ = false;
  }
}

float CompressorEngine::GetPosition(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? static_cast<float>(p->Position()) : 0.0f;
}

void CompressorEngine::SetValue(std::int32_t id, std::int32_t value) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetValue(value);
    ready_ = false;
  }
}

std::int32_t CompressorEngine::GetValue(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? p->Value() : 0;
}

std::size_t CompressorEngine::GetText(std::int32_t id, char* buffer, std::size_t size,
                                      TextForm form) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return CopyText(p != nullptr ? p->Text(form) : std::string(), buffer, size);
}

void CompressorEngine::SetText(std::int32_t id, const char* text) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetText(text);
    ready_ = false;
  }
}

float CompressorEngine::ReadMeter(std::int32_t /*index*/) {
  Lock hold(lock_);
  const float value = meter_;
  if (meterMode_ != kMeterGain) {
    meter_ = static_cast<float>(meter_ * 0.7);
    if (meter_ < 0.1f) meter_ = 0.1f;
  }
  return value;
}

double CompressorEngine::ParameterValue(std::int32_t id) {
  Lock hold(lock_);
  return MappedLocked(id);
}

double CompressorEngine::MappedLocked(std::int32_t id) {
  ParameterObject* object = Find(id);
  if (object == nullptr) return 0.0;
  if (!object->Changed()) return object->MappedValue();
  const double p = object->Position();
  const double fs = sampleRate_;
  double mapped = object->Value();
  switch (id) {
    case kRatio:
      mapped = std::pow(30.0, p);
      break;
    case kThreshold:
      mapped = std::pow(10.0, 3.0 * p - 3.0);
      break;
    case kAttack: {
      const double t = 0.5 * std::pow(1000.0, p) - 0.4 * (1.0 - p);
      mapped = 1.0 - std::pow(10.0, -301.0301 / (t * fs));
      break;
    }
    case kRelease: {
      const double t = 5.0 * std::pow(1000.0, p);
      mapped = 1.0 - std::pow(10.0, -301.0301 / (t * fs));
      break;
    }
    case kInputGain:
    case kOutputGain:
      mapped = std::pow(10.0, 3.0 * p - 1.5);
      break;
    case kCeiling:
      mapped = std::pow(10.0, object->Value() * 0.0005);
      break;
    default:
      break;  // switches: the stored value itself
  }
  object->CacheMappedValue(mapped);
  return mapped;
}

// --- record --------------------------------------------------------------------------

namespace {

// Record order of the values from offset 20.
constexpr std::int32_t kRecordOrder[] = {kThreshold, kRatio,     kAttack,      kRelease,
                                         kInputGain, kOutputGain, kKnee,       kMeterMode,
                                         kAutoRelease, kCeiling,  kWall,       kDetector};
// The order a load sets them in.
constexpr std::int32_t kLoadOrder[] = {kAttack,    kInputGain,  kKnee,  kAutoRelease,
                                       kWall,      kDetector,   kMeterMode, kOutputGain,
                                       kRatio,     kRelease,    kThreshold, kCeiling};

// The record field that stores a parameter.
std::size_t RecordField(std::int32_t id) {
  for (std::size_t i = 0; i < std::size(kRecordOrder); ++i) {
    if (kRecordOrder[i] == id) return i;
  }
  return 0;
}

}  // namespace

bool CompressorEngine::Save(std::span<std::uint8_t> record) {
  Lock hold(lock_);
  if (record.size() < static_cast<std::size_t>(kRecordSize)) return false;
  WriteRecordHeader(record.data(), kRecordSize, RecordIdentifier());
  for (const std::int32_t id : kRecordOrder) {
    WriteRecordField(record.data(), RecordField(id), Stored(id));
  }
  return true;
}

bool CompressorEngine::CheckHeader(std::span<const std::uint8_t> record) {
  Lock hold(lock_);
  return RecordHeaderMatches(record, kRecordSize, RecordIdentifier());
}

bool CompressorEngine::Load(std::span<const std::uint8_t> record) {
  IEngineNotifySink* sink = nullptr;
  {
    Lock hold(lock_);
    if (!RecordHeaderMatches(record, kRecordSize, RecordIdentifier())) return false;
    for (const std::int32_t id : kLoadOrder) {
      Find(id)->SetValue(ReadRecordField(record.data(), RecordField(id)));
    }
    ready_ = false;
    sink = sink_;
  }
  // Told outside the lock, so the panel may read the engine at once.
  if (sink != nullptr) sink->ParametersReloaded();
  return true;
}

// --- lifecycle -----------------------------------------------------------------------

void CompressorEngine::SetNotifySink(IEngineNotifySink* sink) {
  Lock hold(lock_);
  sink_ = sink;
}

void CompressorEngine::SetSampleRate(float sampleRate, std::int32_t /*reserved*/) {
  Lock hold(lock_);
  if (sampleRate != sampleRate_) {
    // The cached time coefficients belong to the old rate.
    Find(kAttack)->MarkChanged();
    Find(kRelease)->MarkChanged();
    ready_ = false;
  }
  sampleRate_ = sampleRate;
}

float CompressorEngine::SampleRate() {
  Lock hold(lock_);
  return sampleRate_;
}

bool CompressorEngine::Prepare(bool reset) {
  Lock hold(lock_);
  return PrepareLocked(reset);
}

void CompressorEngine::Restart() {
  Lock hold(lock_);
  envelope_ = 0.0;
  limiterEnvelope_ = 0.0;
  above_ = 0;
  PrepareLocked(true);
}

void CompressorEngine::Release() {
  Lock hold(lock_);
  ResetMeterLocked();
  ring_.reset();
  ringSize_ = 0;
  ready_ = false;
}

bool CompressorEngine::Start() {
  Lock hold(lock_);
  if (!ready_) PrepareLocked(true);
  envelope_ = 0.0;
  limiterEnvelope_ = 0.0;
  above_ = 0;
  return ready_;
}

void CompressorEngine::ResetMeter() {
  Lock hold(lock_);
  ResetMeterLocked();
}

void CompressorEngine::ResetMeterLocked() { meter_ = meterMode_ == kMeterGain ? 1.0f : 0.0f; }

CompressorEngine::State CompressorEngine::Inspect() {
  Lock hold(lock_);
  return State{ready_,     envelope_,   limiterEnvelope_, above_,      ringSize_,
               ratio_,     threshold_,  attack_,          release_,    inputGain_,
               outputGain_, makeup_,    ceiling_,         meter_};
}

bool CompressorEngine::PrepareLocked(bool reset) {
  ready_ = false;
  const double fs = sampleRate_;
  // Without a rate that holds at least one frame in the RMS window nothing
  // can be computed; blocks then pass unchanged.
  if (!(fs >= 200.0 && fs <= FLT_MAX)) return false;

  const auto frames = static_cast<std::int32_t>(fs * 5 * 0.001);
  if (reset || ring_ == nullptr || frames != ringSize_) {
    ring_.reset();
    ringSize_ = 0;
    ring_.reset(new (std::nothrow) RmsEntry[static_cast<std::size_t>(frames)]);
    if (ring_ == nullptr) return false;
    ringSize_ = frames;
    std::memset(static_cast<void*>(ring_.get()), 0,
                sizeof(RmsEntry) * static_cast<std::size_t>(frames));
    ringPosition_ = ringSize_ - 1;
    sumLeft_ = 0.0;
    sumRight_ = 0.0;
    meter_ = 0.0f;
  }

  ratio_ = MappedLocked(kRatio);
  threshold_ = MappedLocked(kThreshold);
  attack_ = MappedLocked(kAttack);
  release_ = MappedLocked(kRelease);
  inputGain_ = MappedLocked(kInputGain);
  outputGain_ = MappedLocked(kOutputGain);
  hardKnee_ = Stored(kKnee);
  autoRelease_ = Stored(kAutoRelease);
  rms_ = Stored(kDetector);
  limiter_ = Stored(kWall);
  const std::int32_t mode = Stored(kMeterMode);
  if (mode != meterMode_ && mode == kMeterGain) meter_ = 1.0f;
  meterMode_ = mode;

  makeup_ = inputGain_ * outputGain_;
  kneeConstant_ = std::pow(threshold_, (ratio_ - 1.0) / ratio_);

  above_ = 0;
  frames20_ = static_cast<std::int32_t>(static_cast<std::int32_t>(fs) * 20 / 1000);
  msPerFrame_ = static_cast<float>(1000.0 / fs);
  autoBase_ = -60.20602 / fs;
  limiterExponent_ = -0.98;

  const std::int32_t ceiling = Stored(kCeiling);
  limiterThreshold_ = std::pow(10.0, (ceiling - 300) * 0.0005);
  ceiling_ = static_cast<float>(std::pow(10.0, ceiling * 0.0005));
  negativeCeiling_ = -ceiling_;
  limiterAttack_ = kLimiterAttack;
  limiterRelease_ = kLimiterRelease;
  limiterConstant_ = static_cast<float>(std::pow(limiterThreshold_, 0.98));

  ready_ = true;
  return true;
}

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
          const double v = 1.0 - std::pow(10.0, autoBase / std::pow(100.0, a * 0.005));
          return v < release ? v : release;
        }
      }
    }
    return release;
  }

  // The gain for the envelope after one more frame of detected level d.
  double Gain(double d) {
    const double rho = ReleaseCoefficient();
    double e = envelope;
    if (d > e) {
      e = e + (d - e) * attack;
    } else {
      e = e * (1.0 - rho);
    }
    envelope = e;

    double g = 1.0;
    if (hardKnee) {
      if (e > threshold) {
        g = std::pow(e, exponent) * kneeConstant;
        if (above < kMaxAbove) ++above;
      } else {
        above = 0;
      }
    } else {
      if (e > kneeStart) {
        const double slope = 1.0 + (ratio - 1.0) * (1.0 - std::exp(-1.5 * (e - kneeStart)));
        g = std::pow(kneeStart, (slope - 1.0) / slope) * std::pow(e, 1.0 / slope - 1.0);
        if (above < kMaxAbove) ++above;
      } else {
        above = 0;
      }
    }
    return g;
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
                  t * std::log10(39.0 * t + 1.0) / std::log10(40.0),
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
  Lock hold(lock_);
  if (skip || frames <= 0 || left == nullptr || right == nullptr || stride < 1) return 0;
  return InPlace(left, right, frames, stride, reset, true);
}

std::int32_t CompressorEngine::ProcessMono(float* buffer, std::int32_t frames, bool reset,
                                           bool skip) {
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

  for (std::int32_t i = 0; i < frames; ++i) {
    const float xl = left[i * stride];
    const float xr = kStereo ? right[i * stride] : 0.0f;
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
    const double g = f.Gain(d);
    double yl = xl * g * mk;
    double yr = xr * g * mk;

    double lambda = 1.0;
    if (wall) {
      const double p = LimiterLevel(kStereo ? Larger(std::fabs(yl), std::fabs(yr)) : std::fabs(yl));
      if (p > el) {
        el = el + (p - el) * kLimiterAttack;
      } else {
        el = el * (1.0 - kLimiterRelease);
      }
      if (el > lt) lambda = std::pow(el, -0.98) * kl;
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
    left[i * stride] = outl;
    if (mode == kMeterOutput) RaiseMeter(meter, outl);
    if (kStereo) {
      const auto outr = static_cast<float>(yr);
      right[i * stride] = outr;
      if (mode == kMeterOutput) RaiseMeter(meter, outr);
    }
    if (mode == kMeterGain) {
      const double v = lambda * g;
      if (v < meter) meter = static_cast<float>(v);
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
    if (el > limiterThreshold_) y = y * (std::pow(el, -0.98) * limiterConstant_);
    const double a = std::fabs(y);
    if (!(a <= ceiling_)) y = a > ceiling_ ? (y >= 0.0 ? ceiling_ : negativeCeiling_) : 0.0;
    out[i] = static_cast<float>(y);
  }
  limiterEnvelope_ = el;
  return frames;
}

}  // namespace velmora::tavelin
