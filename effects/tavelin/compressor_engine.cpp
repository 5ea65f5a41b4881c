/*
 * Maps Tavelin's parameter positions to ratios, levels, gains and per-frame time coefficients,
 * caches each until its parameter changes, and copies them into the members the block loops read.
 * State is read and written under lock_. Provide allocates the RMS window with the lock released
 * and parks it in spareRing_. PrepareLocked swaps it into ring_ once its size fits the rate, so
 * nothing is allocated under the lock, and Release frees both windows after unlocking.
 */
#include "compressor_engine.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "maths/maths.h"
#include "tavelin_descriptor.h"

namespace velmora::tavelin {

namespace {

constexpr double kLimiterAttack = 0.001123942856464;
constexpr double kLimiterRelease = 0.0001841764560172;

// Record order of the values from offset 20.
constexpr std::int32_t kRecordOrder[] = {kThreshold, kRatio,     kAttack,      kRelease,
                                         kInputGain, kOutputGain, kKnee,       kMeterMode,
                                         kAutoRelease, kCeiling,  kWall,       kDetector};
// The order a load sets them in.
constexpr std::int32_t kLoadOrder[] = {kAttack,    kInputGain,  kKnee,  kAutoRelease,
                                       kWall,      kDetector,   kMeterMode, kOutputGain,
                                       kRatio,     kRelease,    kThreshold, kCeiling};
// kRecordOrder must list exactly as many four-byte values as fit after the 20-byte head, so
// 12*4+20 must equal kRecordSize.
static_assert(std::size(kRecordOrder) * 4 + 20 == kRecordSize);

}  // namespace

CompressorEngine::CompressorEngine()
    : EngineParameters(tavelin::Descriptor(), ParameterSpecs(),
                       EngineRecordLayout{kRecordOrder, kLoadOrder},
                       1) {
  meterMode_ = Stored(kMeterMode);
}

const Guid& CompressorEngine::Identifier() const { return RecordIdentifier(); }

float CompressorEngine::ReadMeter(std::int32_t /*index*/) {
  Lock hold(lock_);
  const float value = meter_;
  // Outside gain mode each read returns the held value and then decays it: 1.0 reads as 1.0 and
  // leaves 0.7, then 0.49, and so on down to a floor of 0.1.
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
  // The cache holds until the parameter changes. SetSampleRate marks attack and release changed
  // because their coefficients use fs.
  if (!object->Changed()) return object->MappedValue();
  const double p = object->Position();
  const double fs = sampleRate_;
  double mapped = object->Value();
  switch (id) {
    case kRatio:
      // A ratio at p=0.5 gives 30^0.5 ≈ 5.48. The threshold runs from 0.001 at p=0 to 1 at p=1.
      mapped = maths::pow(30.0, p);
      break;
    case kThreshold:
      mapped = maths::pow(10.0, 3.0 * p - 3.0);
      break;
    case kAttack: {
      const double t = 0.5 * maths::pow(1000.0, p) - 0.4 * (1.0 - p);
      // At fs=48000, p=0 gives t=0.1, an exponent of -301.0301/4800 ≈ -0.0627 and a coefficient ≈
      // 0.134. Release at p=0 gives t=5 and ≈ 0.0029.
      mapped = 1.0 - maths::pow(10.0, -301.0301 / (t * fs));
      break;
    }
    case kRelease: {
      const double t = 5.0 * maths::pow(1000.0, p);
      mapped = 1.0 - maths::pow(10.0, -301.0301 / (t * fs));
      break;
    }
    case kInputGain:
    case kOutputGain:
      mapped = maths::pow(10.0, 3.0 * p - 1.5);
      break;
    case kCeiling:
      // The ceiling uses the stored value, not the position: 0 gives 1, and -200 gives 10^-0.1 ≈
      // 0.79.
      mapped = maths::pow(10.0, object->Value() * 0.0005);
      break;
    default:
      break;  // switches: the stored value itself
  }
  object->CacheMappedValue(mapped);
  return mapped;
}

// --- lifecycle -----------------------------------------------------------------------

void CompressorEngine::SetSampleRate(float sampleRate, std::int32_t /*reserved*/) {
  {
    Lock hold(lock_);
    if (sampleRate != sampleRate_) {
      // The cached time coefficients belong to the old rate.
      Find(kAttack)->MarkChanged();
      Find(kRelease)->MarkChanged();
      ready_ = false;
    }
    sampleRate_ = sampleRate;
  }
  Provide();
}

namespace {

// Frames in the RMS window at a rate: 5 ms; 0 where the rate is unusable.
std::int32_t RingFramesAt(double fs) {
  // The negated test also rejects NaN. At 200 Hz the window holds exactly one frame, 48000 gives
  // 240 frames, and 44100 gives 220 after truncation.
  if (!(fs >= 200.0 && fs <= FLT_MAX)) return 0;
  return static_cast<std::int32_t>(fs * 5 * 0.001);
}

}  // namespace

void CompressorEngine::Provide() {
  // A mismatched spare moves here and is freed on return, after the lock guard has gone.
  std::unique_ptr<RmsEntry[]> stale;
  std::int32_t frames = 0;
  {
    Lock hold(lock_);
    frames = RingFramesAt(sampleRate_);
    if (spareRing_ != nullptr && spareSize_ != frames) {
      stale = std::move(spareRing_);
      spareSize_ = 0;
    }
    // Nothing is made when the rate is unusable, the live ring already fits, or a spare is already
    // waiting.
    if (frames == 0 || (ring_ != nullptr && ringSize_ == frames) || spareRing_ != nullptr) return;
  }
  // A failed allocation leaves no spare; the next preparation then fails and blocks pass
  // unchanged.
  std::unique_ptr<RmsEntry[]> made(new (std::nothrow) RmsEntry[static_cast<std::size_t>(frames)]);
  if (made == nullptr) return;
  Lock hold(lock_);
  if (spareRing_ == nullptr && RingFramesAt(sampleRate_) == frames) {
    spareRing_ = std::move(made);
    spareSize_ = frames;
  }
}

float CompressorEngine::SampleRate() {
  Lock hold(lock_);
  return sampleRate_;
}

bool CompressorEngine::Prepare(bool reset) {
  Provide();
  Lock hold(lock_);
  return PrepareLocked(reset);
}

void CompressorEngine::Restart() {
  Provide();
  Lock hold(lock_);
  envelope_ = 0.0;
  limiterEnvelope_ = 0.0;
  above_ = 0;
  PrepareLocked(true);
}

void CompressorEngine::Release() {
  std::unique_ptr<RmsEntry[]> ring;
  std::unique_ptr<RmsEntry[]> spare;
  Lock hold(lock_);
  ResetMeterLocked();
  // These are moved into locals declared before the guard, so they are freed after the lock is
  // released.
  ring = std::move(ring_);
  spare = std::move(spareRing_);
  ringSize_ = 0;
  spareSize_ = 0;
  ready_ = false;
}

bool CompressorEngine::Start() {
  Provide();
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
  // The ring is refilled on reset, when it is missing, or when the rate's size differs from the
  // live ring's.
  if (reset || ring_ == nullptr || frames != ringSize_) {
    if (ring_ == nullptr || frames != ringSize_) {
      // The window Provide made for this rate; without one, nothing works.
      if (spareRing_ == nullptr || spareSize_ != frames) {
        ring_.reset();
        ringSize_ = 0;
        return false;
      }
      // The old ring goes to spareRing_, where Provide frees it outside the lock because its size
      // no longer fits.
      std::swap(ring_, spareRing_);
      std::swap(ringSize_, spareSize_);
    }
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
  // Entering gain mode restarts the meter at 1; leaving it keeps the last value.
  if (mode != meterMode_ && mode == kMeterGain) meter_ = 1.0f;
  meterMode_ = mode;

  makeup_ = inputGain_ * outputGain_;
  // This makes the hard-knee gain e^(1/R-1)*k equal 1 at the threshold: a threshold of 0.1 with
  // ratio 4 gives k = 0.1^0.75 ≈ 0.178.
  kneeConstant_ = maths::pow(threshold_, (ratio_ - 1.0) / ratio_);

  above_ = 0;
  frames20_ = static_cast<std::int32_t>(static_cast<std::int32_t>(fs) * 20 / 1000);
  msPerFrame_ = static_cast<float>(1000.0 / fs);
  autoBase_ = -60.20602 / fs;
  limiterExponent_ = -0.98;

  const std::int32_t ceiling = Stored(kCeiling);
  // The limiter threshold sits 300 stored units below the ceiling: a ceiling of 0 gives 10^-0.15 ≈
  // 0.708 against a clip level of 1.
  limiterThreshold_ = maths::pow(10.0, (ceiling - 300) * 0.0005);
  ceiling_ = static_cast<float>(maths::pow(10.0, ceiling * 0.0005));
  negativeCeiling_ = -ceiling_;
  limiterAttack_ = kLimiterAttack;
  limiterRelease_ = kLimiterRelease;
  // lt^0.98 * e^-0.98 comes to 1 when the limiter envelope e reaches lt.
  limiterConstant_ = static_cast<float>(maths::pow(limiterThreshold_, 0.98));

  ready_ = true;
  return true;
}

}  // namespace velmora::tavelin
