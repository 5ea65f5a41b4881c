#include "mastering_engine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "orvane_descriptor.h"
#include "shell/record_header.h"

namespace velmora::orvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::size_t kFirstAllocation = 2048;
constexpr double kFall = 0.0001841764560172;
constexpr double kWindowWidth = 205.0;
constexpr double kNoiseScale = 1.5490794;
constexpr double kHalfStep = 1.52587890625e-05;       // 2^-16
constexpr double kDitherHeadroom = 0.9999847412109375;  // 1 - 2^-16

enum Resampler { kUpLeft = 0, kUpRight, kDownLeft, kDownRight };

// The most a detector takes: 60 dB above full scale. A larger level (a
// damaged stream, an infinity) counts as this much and a value that is no
// number at all as silence, so one bad sample can neither leave an envelope
// at infinity or NaN nor hold the gain down for seconds.
constexpr double kDetectorLimit = 1000.0;

inline double Detected(double a, double b) {
  const double p = a > b ? a : b;
  if (p <= kDetectorLimit) return p;
  return p > kDetectorLimit ? kDetectorLimit : 0.0;
}

// Largest magnitude of a channel, ignoring values that are not finite.
float PeakOf(const float* x, std::int32_t n, std::ptrdiff_t stride) {
  float m = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i * stride]);
    if (a > m) m = a;
  }
  if (m <= FLT_MAX) return m;
  m = 0.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    const float a = std::fabs(x[i * stride]);
    if (a > m && a <= FLT_MAX) m = a;
  }
  return m;
}

}  // namespace

// --- meters -------------------------------------------------------------------

void MeterBank::Reset() {
  values_.fill(0.0f);
  taken_.fill(false);
  values_[kMeterGainLeft] = 1.0f;
  values_[kMeterGainRight] = 1.0f;
}

void MeterBank::Update(std::int32_t slot, float value) {
  const auto s = static_cast<std::size_t>(slot);
  if (taken_[s]) {
    values_[s] = value;
    taken_[s] = false;
  } else if (slot < kMeterGainLeft) {
    if (value > values_[s]) values_[s] = value;
  } else {
    if (value < values_[s]) values_[s] = value;
  }
}

float MeterBank::Read(std::int32_t slot) {
  const auto s = static_cast<std::size_t>(slot);
  taken_[s] = true;
  return values_[s];
}

// --- dither -------------------------------------------------------------------

void DitherGenerator::Design(double sampleRate) {
  b0 = 1.0f;
  b1 = b2 = a1 = a2 = 0.0f;
  const double w = 3000.0 / (sampleRate * 0.5) * kPi;
  if (!(w > 0.0 && w < kPi)) return;  // 3 kHz at or above half the rate: unshaped
  const double a = std::sqrt(0.0039810717055350003);
  const double s = std::sin(w);
  const double alpha =
      std::sinh(std::log(2.0) * 0.5 * (w / s) * 3.0) *
      std::sqrt((a * a - 1.0) * 0.0039810717055350003 / (1.5848931924611355e-05 - a * a)) * s;
  const double n = 1.0 + alpha / a;
  const double c0 = (1.0 + alpha * a) / n;
  const double c1 = -2.0 * std::cos(w) / n;
  const double c2 = (1.0 - alpha * a) / n;
  const double d2 = (1.0 - alpha / a) / n;
  if (!(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(c2) && std::isfinite(d2))) return;
  b0 = static_cast<float>(c0);
  b1 = static_cast<float>(c1);
  b2 = static_cast<float>(c2);
  a1 = static_cast<float>(c1);
  a2 = static_cast<float>(d2);
}

void DitherGenerator::Seed() {
  nspsRandUniInit(0.1f, -1.0f, 1.0f, &noise);
  x1 = x2 = y1 = y2 = 0.0f;
}

// --- construction and parameters ------------------------------------------------

MasteringEngine::MasteringEngine() : parameters_(ParameterSpecs()) { meters_.Reset(); }

const Guid& MasteringEngine::Identifier() const { return RecordIdentifier(); }

void MasteringEngine::SetPosition(std::int32_t id, float position) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetPosition(position);
    Touch();
  }
}

float MasteringEngine::GetPosition(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? static_cast<float>(p->Position()) : 0.0f;
}

void MasteringEngine::SetValue(std::int32_t id, std::int32_t value) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetValue(value);
    Touch();
  }
}

std::int32_t MasteringEngine::GetValue(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? p->Value() : 0;
}

std::size_t MasteringEngine::GetText(std::int32_t id, char* buffer, std::size_t size,
                                     TextForm form) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return CopyText(p != nullptr ? p->Text(form) : std::string(), buffer, size);
}

void MasteringEngine::SetText(std::int32_t id, const char* text) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetText(text);
    Touch();
  }
}

float MasteringEngine::ReadMeter(std::int32_t slot) {
  Lock hold(lock_);
  if (slot < 0 || slot >= kMeterCount) return 0.0f;
  return meters_.Read(slot);
}

float MasteringEngine::PeekMeter(std::int32_t slot) {
  Lock hold(lock_);
  if (slot < 0 || slot >= kMeterCount) return 0.0f;
  return meters_.Peek(slot);
}

double MasteringEngine::ParameterValue(std::int32_t id) {
  Lock hold(lock_);
  ParameterObject* p = Find(id);
  if (p == nullptr) return 0.0;
  if (p->Changed()) {
    const double position = p->Position();
    const double fs = format_.sampleRate;
    if (id == kRelease) {
      p->CacheMappedValue(1.0 -
                          std::pow(10.0, -301.0301 / (0.5 * std::pow(1000.0, position)) / fs));
    } else if (id == kCeiling) {
      p->CacheMappedValue(std::pow(10.0, 3.0 * position - 1.5));
    }
  }
  return p->MappedValue();
}

// --- the record ------------------------------------------------------------------

bool MasteringEngine::Save(std::span<std::uint8_t> record) {
  Lock hold(lock_);
  if (record.size() < static_cast<std::size_t>(kRecordSize)) return false;
  WriteRecordHeader(record.data(), kRecordSize, RecordIdentifier());
  for (std::int32_t id = kThreshold; id <= kDither; ++id) {
    WriteRecordField(record.data(), static_cast<std::size_t>(id), Stored(id));
  }
  return true;
}

bool MasteringEngine::CheckHeader(std::span<const std::uint8_t> record) {
  Lock hold(lock_);
  return RecordHeaderMatches(record, kRecordSize, RecordIdentifier());
}

bool MasteringEngine::Load(std::span<const std::uint8_t> record) {
  IEngineNotifySink* sink = nullptr;
  {
    Lock hold(lock_);
    if (!RecordHeaderMatches(record, kRecordSize, RecordIdentifier())) return false;
    constexpr std::int32_t kOrder[] = {kRelease, kLeftInput, kRightInput, kGang,          kKnee,
                                       kDither,  kCeiling,   kThreshold,  kThresholdRight};
    for (const std::int32_t id : kOrder) {
      Find(id)->SetValue(ReadRecordField(record.data(), static_cast<std::size_t>(id)));
    }
    Touch();
    sink = sink_;
  }
  // The panel is told outside the lock, so it may read the engine at once.
  if (sink != nullptr) sink->ParametersReloaded();
  return true;
}

// --- format and lifecycle ------------------------------------------------------------

void MasteringEngine::SetNotifySink(IEngineNotifySink* sink) {
  Lock hold(lock_);
  sink_ = sink;
}

void MasteringEngine::SetFormat(float sampleRate, std::int32_t channels) {
  IEngineNotifySink* sink = nullptr;
  {
    Lock hold(lock_);
    if (sampleRate != format_.sampleRate) {
      // The cached release coefficient depends on the rate.
      Find(kRelease)->MarkChanged();
      ready_ = false;
    }
    format_ = EngineFormat{sampleRate, channels, 32, 3, 0};
    sink = sink_;
  }
  if (sink != nullptr) sink->FormatChanged();
}

EngineFormat MasteringEngine::GetFormat() {
  Lock hold(lock_);
  return format_;
}

bool MasteringEngine::Prepare(bool reset) {
  Lock hold(lock_);
  return PrepareLocked(reset);
}

void MasteringEngine::Restart() {
  Lock hold(lock_);
  envelope1_ = 0.0;
  envelope2_ = 0.0;
  PrepareLocked(true);
}

void MasteringEngine::ReleaseBuffers() {
  Lock hold(lock_);
  for (auto& r : resamplers_) r.reset();
  ready_ = false;
}

bool MasteringEngine::Start() {
  Lock hold(lock_);
  const bool ok = ready_ || PrepareLocked(true);
  envelope1_ = 0.0;
  envelope2_ = 0.0;
  ResetMetersLocked();
  return ok;
}

void MasteringEngine::ResetMeters() {
  Lock hold(lock_);
  ResetMetersLocked();
}

void MasteringEngine::ResetMetersLocked() { meters_.Reset(); }

MasteringEngine::State MasteringEngine::Inspect() {
  Lock hold(lock_);
  State s{};
  s.ready = ready_;
  s.envelope1 = envelope1_;
  s.envelope2 = envelope2_;
  s.makeup = makeup_;
  s.ceiling = ceiling_;
  s.limiterThreshold = limiterThreshold_;
  const auto& up = resamplers_[kUpLeft];
  const auto& down = resamplers_[kDownLeft];
  // Centre taps: up delays by floor(Nu/2) input frames, down by floor(Nd/2)
  // frames at twice the rate.
  s.resamplerDelay = up != nullptr && down != nullptr
                         ? up->Taps() / 2 + (down->Taps() / 2) / 2
                         : 0;
  return s;
}

bool MasteringEngine::Grow(std::unique_ptr<float[]>& buffer, std::size_t& capacity,
                           std::size_t needed) {
  if (buffer != nullptr && capacity >= needed) return true;
  std::unique_ptr<float[]> grown(new (std::nothrow) float[needed]());
  if (grown == nullptr) return false;
  buffer = std::move(grown);
  capacity = needed;
  return true;
}

bool MasteringEngine::AllocateLocked() {
  for (auto& r : resamplers_) {
    if (r == nullptr) r.reset(new (std::nothrow) PolyphaseResampler());
    if (r == nullptr) return false;
  }
  if (workLeft_ == nullptr || workRight_ == nullptr) {
    workLeft_.reset(new (std::nothrow) float[kFirstAllocation]());
    workRight_.reset(new (std::nothrow) float[kFirstAllocation]());
    workCapacity_ = kFirstAllocation;
    if (workLeft_ == nullptr || workRight_ == nullptr) {
      workLeft_.reset();
      workRight_.reset();
      workCapacity_ = 0;
      return false;
    }
  }
  return Grow(trace_, traceCapacity_, 2 * kFirstAllocation) &&
         Grow(dither_.buffer, dither_.capacity, kFirstAllocation);
}

bool MasteringEngine::PrepareLocked(bool reset) {
  ready_ = false;
  const double fs = format_.sampleRate;
  const double cutoff = 0.48 * fs - 205.0 * 0.4341463414634;
  // Without a usable rate nothing can be computed; blocks then pass unchanged.
  if (!(fs >= 1.0 && fs <= FLT_MAX && cutoff > 0.0)) return false;

  bool missing = workLeft_ == nullptr || trace_ == nullptr || dither_.buffer == nullptr;
  for (const auto& r : resamplers_) missing = missing || r == nullptr;
  if (reset || missing) {
    dither_.Seed();
    if (!AllocateLocked()) return false;
  }
  dither_.Design(fs);

  const std::int32_t gl = Stored(kLeftInput);
  const std::int32_t gr = Stored(kRightInput);
  const std::int32_t t = Stored(kThreshold);
  const std::int32_t r = Stored(kRelease);
  const std::int32_t c = Stored(kCeiling);

  gainLeft_ = std::pow(10.0, gl * 0.0005);
  gainRight_ = std::pow(10.0, gr * 0.0005);
  ratio_ = 50.0;
  limiterThreshold_ = std::pow(10.0, 2 * t * 0.0005);
  kneeCentre_ = std::pow(10.0, 3 * t * 0.0005);
  // Large Release values make the power infinite and the coefficient 0: the
  // envelope then never rises, which is the slowest release there is.
  riseKnee_ =
      0.025 * (1.0 - std::pow(10.0, -301.0301 / (0.5 * std::pow(1000.0, 4 * r * 0.00482143)) / fs));
  riseLimiter_ =
      0.025 * (1.0 - std::pow(10.0, -301.0301 / (0.5 * std::pow(1000.0, r * 0.00482143)) / fs));
  fall_ = kFall;
  limiterConstant_ = std::pow(limiterThreshold_, 0.98);
  kneeLow_ = std::pow(10.0, (20.0 * std::log10(kneeCentre_) - 5.0) * 0.05);
  kneeHigh_ = std::pow(10.0, (20.0 * std::log10(kneeCentre_) + 5.0) * 0.05);
  makeup_ = std::pow(10.0, (c * 0.01 - t * 0.01) * 0.025);
  envelope1_ = 0.0;
  envelope2_ = 0.0;
  ceiling_ = static_cast<float>(std::pow(10.0, c * 0.0005));
  negativeCeiling_ = -ceiling_;

  const bool upOk = resamplers_[kUpLeft]->Configure(fs, 2.0 * fs, cutoff, kWindowWidth) &&
                    resamplers_[kUpRight]->Configure(fs, 2.0 * fs, cutoff, kWindowWidth);
  const bool downOk = resamplers_[kDownLeft]->Configure(2.0 * fs, fs, cutoff, kWindowWidth) &&
                      resamplers_[kDownRight]->Configure(2.0 * fs, fs, cutoff, kWindowWidth);
  if (!upOk || !downOk) return false;

  ditherOn_ = Stored(kDither) == kDitherOn;
  softKnee_ = Stored(kKnee) == kKneeSoft;
  ready_ = true;
  return true;
}

// --- processing ----------------------------------------------------------------------

std::int32_t MasteringEngine::ProcessStereo(float* left, float* right, std::int32_t frames,
                                            std::int32_t stride, bool reset, bool skip) {
  Lock hold(lock_);
  if (skip || frames <= 0 || left == nullptr || right == nullptr || stride < 1) return 0;
  return ProcessLocked(left, right, frames, stride, reset, true);
}

std::int32_t MasteringEngine::ProcessMono(float* buffer, std::int32_t frames, bool reset,
                                          bool skip) {
  Lock hold(lock_);
  if (skip || frames <= 0 || buffer == nullptr) return 0;
  return ProcessLocked(buffer, buffer, frames, 1, reset, false);
}

std::int32_t MasteringEngine::ProcessStereo(const float* inLeft, const float* inRight,
                                            float* outLeft, float* outRight, std::int32_t frames,
                                            std::int32_t stride, bool reset, bool skip,
                                            std::int32_t /*mix*/) {
  Lock hold(lock_);
  if (skip || frames <= 0 || inLeft == nullptr || inRight == nullptr || outLeft == nullptr ||
      outRight == nullptr || stride < 1) {
    return 0;
  }
  for (std::int32_t i = 0; i < frames; ++i) {
    const float l = inLeft[i * stride];
    const float r = inRight[i * stride];
    outLeft[i * stride] = l;
    outRight[i * stride] = r;
  }
  return ProcessLocked(outLeft, outRight, frames, stride, reset, true);
}

std::int32_t MasteringEngine::ProcessMono(const float* in, float* out, std::int32_t frames,
                                          bool reset, bool skip, std::int32_t /*mix*/) {
  Lock hold(lock_);
  if (skip || frames <= 0 || in == nullptr || out == nullptr) return 0;
  if (in != out) std::memmove(out, in, sizeof(float) * static_cast<std::size_t>(frames));
  return ProcessLocked(out, out, frames, 1, reset, false);
}

namespace {

// Raises a held peak to |v|; values that are not finite are not levels.
inline void RaisePeak(float& peak, float v) {
  const float a = std::fabs(v);
  if (a > peak && a <= FLT_MAX) peak = a;
}

// The ceiling: beyond it a sample becomes the ceiling and its gain member
// records the cut; a sample that is no number at all becomes silence.
inline void Clip(float& y, float& member, float c, float nc) {
  const float a = std::fabs(y);
  if (a <= c) return;
  if (a > c) {
    member = member * (c / a);
    y = y >= 0.0f ? c : nc;
  } else {
    y = 0.0f;
  }
}

// The dither filter's working copy for one block.
struct Shaper {
  float b0, b1, b2, a1, a2, x1, x2, y1, y2;

  explicit Shaper(const DitherGenerator& d)
      : b0(d.b0), b1(d.b1), b2(d.b2), a1(d.a1), a2(d.a2), x1(d.x1), x2(d.x2), y1(d.y1),
        y2(d.y2) {}
  void SaveTo(DitherGenerator& d) const {
    d.x1 = x1;
    d.x2 = x2;
    d.y1 = y1;
    d.y2 = y2;
  }
  // The noise value of one frame from one uniform value.
  double Next(float v) {
    const float y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    const double shaped = std::max(-1.0, std::min(1.0, y * kNoiseScale));
    return shaped * kHalfStep;
  }
};

}  // namespace

std::int32_t MasteringEngine::ProcessLocked(float* left, float* right, std::int32_t frames,
                                            std::ptrdiff_t stride, bool reset, bool stereo) {
  // A block that finds the engine unprepared and cannot prepare it passes
  // on unchanged.
  if (!ready_ && !PrepareLocked(reset)) return frames;
  const auto n = static_cast<std::size_t>(frames);

  // Every buffer the block needs is had before the block is touched.
  if (softKnee_) {
    const std::size_t needed = 3 * n;
    if (workCapacity_ < needed) {
      std::unique_ptr<float[]> l(new (std::nothrow) float[needed]());
      std::unique_ptr<float[]> r(new (std::nothrow) float[needed]());
      if (l == nullptr || r == nullptr) {
        workLeft_.reset();
        workRight_.reset();
        workCapacity_ = 0;
        return 0;
      }
      workLeft_ = std::move(l);
      workRight_ = std::move(r);
      workCapacity_ = needed;
    }
    if (!Grow(trace_, traceCapacity_, 4 * n)) return frames;
  }
  if (ditherOn_ && !Grow(dither_.buffer, dither_.capacity, n)) return frames;
  if (ditherOn_) {
    nspsbRandUni(&dither_.noise, dither_.buffer.get(), static_cast<std::uint32_t>(frames));
  }

  if (!softKnee_) {
    if (stereo) {
      ditherOn_ ? HardBlock<true, true>(left, right, frames, stride)
                : HardBlock<true, false>(left, right, frames, stride);
    } else {
      ditherOn_ ? HardBlock<false, true>(left, right, frames, stride)
                : HardBlock<false, false>(left, right, frames, stride);
    }
    return frames;
  }

  meters_.Update(kMeterInputLeft, static_cast<float>(PeakOf(left, frames, stride) * gainLeft_));
  if (stereo) {
    meters_.Update(kMeterInputRight,
                   static_cast<float>(PeakOf(right, frames, stride) * gainRight_));
  }
  float* wl = workLeft_.get();
  float* wr = workRight_.get();
  std::int32_t up = 0;
  std::int32_t produced = 0;
  if (stereo) {
    up = PolyphaseResampler::RunPair(*resamplers_[kUpLeft], *resamplers_[kUpRight], wl, wr, 1,
                                     left, right, stride, frames);
    StagesSoft<true>(wl, wr, up);
    produced = PolyphaseResampler::RunPair(*resamplers_[kDownLeft], *resamplers_[kDownRight],
                                           left, right, stride, wl, wr, 1, up);
  } else {
    up = resamplers_[kUpLeft]->Run(wl, 1, left, stride, frames);
    StagesSoft<false>(wl, wr, up);
    produced = resamplers_[kDownLeft]->Run(left, stride, wl, 1, up);
  }
  if (produced > frames) produced = frames;
  ClipDitherMeter(left, right, produced, stride, stereo);
  return produced;
}

template <bool kStereo, bool kDither>
void MasteringEngine::HardBlock(float* left, float* right, std::int32_t n,
                                std::ptrdiff_t stride) {
  const double gl = gainLeft_;
  const double gr = gainRight_;
  const double rise = riseLimiter_;
  const double keep = 1.0 - fall_;
  const double threshold = limiterThreshold_;
  const double constant = limiterConstant_;
  const double exponent = 1.0 / ratio_ - 1.0;
  const double m = makeup_;
  const float c = ceiling_;
  const float nc = negativeCeiling_;
  const float* noise = dither_.buffer.get();
  Shaper shaper(dither_);
  double e = envelope2_;
  float inLeft = 0.0f, inRight = 0.0f, outLeft = 0.0f, outRight = 0.0f;
  float gainLeft = 1.0f, gainRight = 1.0f;

  for (std::int32_t i = 0; i < n; ++i) {
    const float l = left[i * stride];
    const float r = kStereo ? right[i * stride] : 0.0f;
    RaisePeak(inLeft, l);
    if (kStereo) RaisePeak(inRight, r);

    // The limiter at the input levels; the make-up gain applies to what it
    // writes and then once more.
    const double xl = l * gl;
    const double xr = r * gr;
    const double p = kStereo ? Detected(std::fabs(xl), std::fabs(xr)) : Detected(std::fabs(xl), 0.0);
    // Both ways are worked out and one is taken: the choice follows the
    // signal and would defeat a branch predictor.
    const double rising = e + (p - e) * rise;
    const double falling = e * keep;
    e = p > e ? rising : falling;
    const double g = e > threshold ? std::pow(e, exponent) * constant : 1.0;
    const auto member = static_cast<float>(1.0f * g);

    float yl = static_cast<float>(static_cast<float>(xl * g * m) * m);
    float ml = member;
    Clip(yl, ml, c, nc);
    float yr = 0.0f;
    float mr = member;
    if (kStereo) {
      yr = static_cast<float>(static_cast<float>(xr * g * m) * m);
      Clip(yr, mr, c, nc);
    }
    if (kDither) {
      const double value = shaper.Next(noise[i]);
      yl = static_cast<float>(yl * kDitherHeadroom + value);
      if (kStereo) yr = static_cast<float>(yr * kDitherHeadroom + value);
    }

    left[i * stride] = yl;
    outLeft = std::fabs(yl) > outLeft ? std::fabs(yl) : outLeft;
    gainLeft = ml < gainLeft ? ml : gainLeft;
    if (kStereo) {
      right[i * stride] = yr;
      outRight = std::fabs(yr) > outRight ? std::fabs(yr) : outRight;
      gainRight = mr < gainRight ? mr : gainRight;
    }
  }
  envelope2_ = e;
  if (kDither) shaper.SaveTo(dither_);

  meters_.Update(kMeterInputLeft, static_cast<float>(inLeft * gl));
  meters_.Update(kMeterOutputLeft, outLeft);
  meters_.Update(kMeterGainLeft, gainLeft);
  if (kStereo) {
    meters_.Update(kMeterInputRight, static_cast<float>(inRight * gr));
    meters_.Update(kMeterOutputRight, outRight);
    meters_.Update(kMeterGainRight, gainRight);
  }
}

template <bool kStereo>
void MasteringEngine::StagesSoft(float* left, float* right, std::int32_t n) {
  const double gl = gainLeft_;
  const double gr = gainRight_;
  const double r = ratio_;
  const double exponent = 1.0 / r - 1.0;
  const double keep = 1.0 - fall_;
  const double rise1 = riseKnee_;
  const double rise2 = riseLimiter_;
  const double low = kneeLow_;
  const double high = kneeHigh_;
  const double centre = kneeCentre_;
  const double threshold = limiterThreshold_;
  const double constant = limiterConstant_;
  const double m = makeup_;
  double e1 = envelope1_;
  double e2 = envelope2_;
  float* trace = trace_.get();

  for (std::int32_t i = 0; i < n; ++i) {
    // Pre-stage: the input levels, the soft knee and the make-up gain.
    const double xl = left[i] * gl;
    const double xr = kStereo ? right[i] * gr : 0.0;
    const double p1 = Detected(std::fabs(xl), std::fabs(xr));
    const double rising1 = e1 + (p1 - e1) * rise1;
    const double falling1 = e1 * keep;
    e1 = p1 > e1 ? rising1 : falling1;
    double g1 = 1.0;
    if (e1 > low) {
      if (e1 >= high) {
        g1 = std::pow(e1, exponent) * constant;
      } else {
        const double q = std::pow(10.0, (e1 - low) / (high - low));
        const double d = q * (r - 1.0) / 9.0 + (10.0 - r) / 9.0;
        g1 = std::pow(centre, (d - 1.0) / d) * std::pow(e1, 1.0 / d - 1.0);
      }
    }
    const auto yl = static_cast<float>(xl * g1 * m);
    const auto yr = static_cast<float>(xr * g1 * m);
    const auto member = static_cast<float>(g1);

    // Limiter at unit input gain.
    const double zl = yl * 1.0;
    const double zr = yr * 1.0;
    const double p2 = Detected(std::fabs(zl), std::fabs(zr));
    const double rising2 = e2 + (p2 - e2) * rise2;
    const double falling2 = e2 * keep;
    e2 = p2 > e2 ? rising2 : falling2;
    const double g2 = e2 > threshold ? std::pow(e2, exponent) * constant : 1.0;
    const auto traced = static_cast<float>(member * g2);
    left[i] = static_cast<float>(zl * g2 * m);
    trace[2 * i] = traced;
    if (kStereo) {
      right[i] = static_cast<float>(zr * g2 * m);
      trace[2 * i + 1] = traced;
    }
  }
  envelope1_ = e1;
  envelope2_ = e2;
}

void MasteringEngine::ClipDitherMeter(float* left, float* right, std::int32_t n,
                                      std::ptrdiff_t stride, bool stereo) {
  // The gain trace holds one pair per frame at twice the rate; frame i of
  // the block takes pair 2i.
  const float c = ceiling_;
  const float nc = negativeCeiling_;
  const float* trace = trace_.get();
  const bool dither = ditherOn_;
  const float* noise = dither_.buffer.get();
  Shaper shaper(dither_);

  float outLeft = 0.0f;
  float outRight = 0.0f;
  float gainLeft = 1.0f;
  float gainRight = 1.0f;
  for (std::int32_t i = 0; i < n; ++i) {
    float ml = trace[4 * static_cast<std::ptrdiff_t>(i)];
    float yl = left[i * stride];
    Clip(yl, ml, c, nc);
    float mr = 1.0f;
    float yr = 0.0f;
    if (stereo) {
      mr = trace[4 * static_cast<std::ptrdiff_t>(i) + 1];
      yr = right[i * stride];
      Clip(yr, mr, c, nc);
    }
    if (dither) {
      const double value = shaper.Next(noise[i]);
      yl = static_cast<float>(yl * kDitherHeadroom + value);
      if (stereo) yr = static_cast<float>(yr * kDitherHeadroom + value);
    }
    left[i * stride] = yl;
    if (std::fabs(yl) > outLeft) outLeft = std::fabs(yl);
    if (ml < gainLeft) gainLeft = ml;
    if (stereo) {
      right[i * stride] = yr;
      if (std::fabs(yr) > outRight) outRight = std::fabs(yr);
      if (mr < gainRight) gainRight = mr;
    }
  }
  if (dither) shaper.SaveTo(dither_);

  meters_.Update(kMeterOutputLeft, outLeft);
  meters_.Update(kMeterGainLeft, gainLeft);
  if (stereo) {
    meters_.Update(kMeterOutputRight, outRight);
    meters_.Update(kMeterGainRight, gainRight);
  }
}

}  // namespace velmora::orvane
