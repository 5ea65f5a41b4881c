#include "mastering_engine.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <utility>

#include "maths/maths.h"
#include "orvane_descriptor.h"

namespace velmora::orvane {

namespace {

constexpr double kFall = 0.0001841764560172;
constexpr double kWindowWidth = 205.0;

enum Resampler { kUpLeft = 0, kUpRight, kDownLeft, kDownRight };

// The parameters in the record's order, and the order a load sets them in.
constexpr std::int32_t kStoredOrder[] = {kThreshold, kThresholdRight, kRelease,
                                         kLeftInput, kRightInput,     kGang,
                                         kCeiling,   kKnee,           kDither};
constexpr std::int32_t kLoadOrder[] = {kRelease, kLeftInput, kRightInput, kGang,          kKnee,
                                       kDither,  kCeiling,   kThreshold,  kThresholdRight};
static_assert(std::size(kStoredOrder) * 4 + 20 == kRecordSize);

// The resamplers' cutoff for a rate; a rate is usable when it is positive.
double CutoffFor(double fs) { return 0.48 * fs - 205.0 * 0.4341463414634; }
bool UsableRate(double fs) { return fs >= 1.0 && fs <= FLT_MAX && CutoffFor(fs) > 0.0; }

// Rates of resampler i at the stream's rate fs: up at fs to 2 fs, down back.
double InputRateOf(int i, double fs) { return i < kDownLeft ? fs : 2.0 * fs; }
double OutputRateOf(int i, double fs) { return i < kDownLeft ? 2.0 * fs : fs; }

}  // namespace

MasteringEngine::Workspace MasteringEngine::Workspace::Make() {
  constexpr auto n = static_cast<std::size_t>(kChunkFrames);
  Workspace w;
  // Up to twice the rate with room to spare, a gain pair per frame at twice
  // the rate.
  w.left.reset(new (std::nothrow) float[3 * n]());
  w.right.reset(new (std::nothrow) float[3 * n]());
  w.trace.reset(new (std::nothrow) float[4 * n]());
  w.noise.reset(new (std::nothrow) float[n + 8]());
  return w;
}

MasteringEngine::MasteringEngine()
    : EngineParameters(orvane::Descriptor(), ParameterSpecs(),
                       EngineRecordLayout{kStoredOrder, kLoadOrder}, kMeterCount),
      work_(Workspace::Make()) {
  meters_.Reset();
}

const Guid& MasteringEngine::Identifier() const { return RecordIdentifier(); }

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
                          maths::pow(10.0, -301.0301 / (0.5 * maths::pow(1000.0, position)) / fs));
    } else if (id == kCeiling) {
      p->CacheMappedValue(maths::pow(10.0, 3.0 * position - 1.5));
    }
  }
  return p->MappedValue();
}

// --- format and lifecycle ------------------------------------------------------------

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
    sink = SinkLocked();
  }
  Provide();
  if (sink != nullptr) sink->FormatChanged();
}

EngineFormat MasteringEngine::GetFormat() {
  Lock hold(lock_);
  return format_;
}

void MasteringEngine::Provide() {
  double fs = 0.0;
  bool needWork = false;
  std::array<bool, 4> need{};
  {
    Lock hold(lock_);
    fs = format_.sampleRate;
    needWork = !work_.Complete();
    for (int i = 0; i < 4; ++i) {
      const auto& r = resamplers_[static_cast<std::size_t>(i)];
      need[static_cast<std::size_t>(i)] =
          r == nullptr || (UsableRate(fs) && !r->ConfiguredFor(InputRateOf(i, fs),
                                                                OutputRateOf(i, fs),
                                                                CutoffFor(fs), kWindowWidth));
    }
  }
  if (!needWork && need == std::array<bool, 4>{}) return;

  Workspace work = needWork ? Workspace::Make() : Workspace{};
  Resamplers made;
  for (int i = 0; i < 4; ++i) {
    const auto s = static_cast<std::size_t>(i);
    if (!need[s]) continue;
    made[s].reset(new (std::nothrow) PolyphaseResampler());
    // A table that cannot be had leaves the resampler without one: the
    // preparation then fails and blocks pass unchanged.
    if (made[s] && UsableRate(fs)) {
      made[s]->Configure(InputRateOf(i, fs), OutputRateOf(i, fs), CutoffFor(fs), kWindowWidth);
    }
  }
  {
    Lock hold(lock_);
    if (needWork && !work_.Complete() && work.Complete()) {
      std::swap(work_, work);
      reseed_ = true;
    }
    // Made for the rate it was made for only; a rate set meanwhile has
    // provided for itself.
    if (format_.sampleRate == fs) {
      for (std::size_t s = 0; s < 4; ++s) {
        if (!made[s]) continue;
        if (resamplers_[s] == nullptr) reseed_ = true;
        std::swap(resamplers_[s], made[s]);
      }
    }
  }
  // What was replaced is freed here, outside the lock.
}

bool MasteringEngine::Prepare(bool reset) {
  Provide();
  Lock hold(lock_);
  return PrepareLocked(reset);
}

void MasteringEngine::Restart() {
  Provide();
  Lock hold(lock_);
  envelope1_ = 0.0;
  envelope2_ = 0.0;
  PrepareLocked(true);
}

void MasteringEngine::ReleaseBuffers() {
  Resamplers released;
  Lock hold(lock_);
  std::swap(released, resamplers_);
  ready_ = false;
}

bool MasteringEngine::Start() {
  Provide();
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

bool MasteringEngine::PrepareLocked(bool reset) {
  ready_ = false;
  const double fs = format_.sampleRate;
  const double cutoff = CutoffFor(fs);
  // Without a usable rate nothing can be computed; blocks then pass unchanged.
  if (!UsableRate(fs)) return false;
  // What Provide makes; without it blocks pass unchanged.
  if (!work_.Complete()) return false;
  for (const auto& r : resamplers_) {
    if (r == nullptr) return false;
  }
  // New memory starts the noise afresh, as a reset does.
  if (reset || reseed_) dither_.Seed();
  reseed_ = false;
  dither_.Design(fs);

  const std::int32_t gl = Stored(kLeftInput);
  const std::int32_t gr = Stored(kRightInput);
  const std::int32_t t = Stored(kThreshold);
  const std::int32_t r = Stored(kRelease);
  const std::int32_t c = Stored(kCeiling);

  gainLeft_ = maths::pow(10.0, gl * 0.0005);
  gainRight_ = maths::pow(10.0, gr * 0.0005);
  ratio_ = 50.0;
  limiterThreshold_ = maths::pow(10.0, 2 * t * 0.0005);
  kneeCentre_ = maths::pow(10.0, 3 * t * 0.0005);
  // Large Release values make the power infinite and the coefficient 0: the
  // envelope then never rises, which is the slowest release there is.
  riseKnee_ =
      0.025 * (1.0 - maths::pow(10.0, -301.0301 / (0.5 * maths::pow(1000.0, 4 * r * 0.00482143)) / fs));
  riseLimiter_ =
      0.025 * (1.0 - maths::pow(10.0, -301.0301 / (0.5 * maths::pow(1000.0, r * 0.00482143)) / fs));
  fall_ = kFall;
  limiterConstant_ = maths::pow(limiterThreshold_, 0.98);
  kneeLow_ = maths::pow(10.0, (20.0 * maths::log10(kneeCentre_) - 5.0) * 0.05);
  kneeHigh_ = maths::pow(10.0, (20.0 * maths::log10(kneeCentre_) + 5.0) * 0.05);
  makeup_ = maths::pow(10.0, (c * 0.01 - t * 0.01) * 0.025);
  envelope1_ = 0.0;
  envelope2_ = 0.0;
  ceiling_ = static_cast<float>(maths::pow(10.0, c * 0.0005));
  negativeCeiling_ = -ceiling_;

  // Provide configured them for this rate; a table is never built here.
  for (int i = 0; i < 4; ++i) {
    if (!resamplers_[static_cast<std::size_t>(i)]->ConfiguredFor(
            InputRateOf(i, fs), OutputRateOf(i, fs), cutoff, kWindowWidth)) {
      return false;
    }
  }

  ditherOn_ = Stored(kDither) == kDitherOn;
  softKnee_ = Stored(kKnee) == kKneeSoft;
  ready_ = true;
  return true;
}

}  // namespace velmora::orvane
