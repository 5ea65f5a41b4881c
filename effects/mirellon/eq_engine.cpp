/*
 * Runs eight biquad sections per channel (six peaking bands, a low and a high shelf) over float
 * blocks. UpdateCoefficients turns a parameter block into band settings, designs identical left
 * and right sections and lists in active_ the bands whose gain is not 1. ProcessBlock only reads
 * these and carries filter states from block to block. It widens each chunk into a double scratch
 * with the input gain and runs the active bands over it in place, two at a time. It then narrows
 * the scratch back with the output gain and reports whether anything exceeded +1.
 */
#include "eq_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "maths/maths.h"
#include "mirellon_fields.h"
#include "shell/finite_sample.h"

namespace velmora::mirellon {

namespace {

// States whose magnitude is below this, or that are not finite, are zeroed after each block, so
// decaying tails reach exact zero and a NaN cannot keep feeding back.
constexpr double kFlushLevel = 2.3283064365386963e-10;  // 2^-32
constexpr double kHalfLn2 = std::numbers::ln2 / 2.0;

double Flushed(double v) {
  return (v > -kFlushLevel && v < kFlushLevel) || !std::isfinite(v) ? 0.0 : v;
}

// The recursion of one section, or of the left and right sections of a band
// side by side in the two lanes of a vector: lane by lane the arithmetic is
// the same as one channel's alone. The sum runs in the order
// b0 x + b2 x2 + b1 x1 - a1 y1 - a2 y2.
using Pair = double __attribute__((vector_size(16)));

template <typename T>
struct Lanes;

template <>
struct Lanes<double> {
  // Mono: one double per frame, and only s[0] is read or written, so the right channel's sections
  // stay untouched.
  static constexpr std::size_t kWidth = 1;
  static double Load(const double* p) { return *p; }
  static void Store(double* p, double v) { *p = v; }
  static double Gather(BiquadSection* const* s, double BiquadSection::*field) {
    return s[0]->*field;
  }
  static void Scatter(BiquadSection* const* s, double BiquadSection::*field, double v) {
    s[0]->*field = v;
  }
};

template <>
struct Lanes<Pair> {
  // Stereo: lane 0 is the left sample of an interleaved frame and belongs to s[0], lane 1 is the
  // right sample and belongs to s[1].
  static constexpr std::size_t kWidth = 2;
  static Pair Load(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static void Store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }
  static Pair Gather(BiquadSection* const* s, double BiquadSection::*field) {
    return Pair{s[0]->*field, s[1]->*field};
  }
  static void Scatter(BiquadSection* const* s, double BiquadSection::*field, Pair v) {
    s[0]->*field = v[0];
    s[1]->*field = v[1];
  }
};

template <typename T, bool kPost>
class Recursion {
 public:
  // States live in locals during the loop and reach the sections only through Save.
  explicit Recursion(BiquadSection* const* sections)
      : sections_(sections),
        b0_(L::Gather(sections, &BiquadSection::b0)),
        b1_(L::Gather(sections, &BiquadSection::b1)),
        b2_(L::Gather(sections, &BiquadSection::b2)),
        a1_(L::Gather(sections, &BiquadSection::a1)),
        a2_(L::Gather(sections, &BiquadSection::a2)),
        post_(L::Gather(sections, &BiquadSection::postGain)),
        x1_(L::Gather(sections, &BiquadSection::x1)),
        x2_(L::Gather(sections, &BiquadSection::x2)),
        y1_(L::Gather(sections, &BiquadSection::y1)),
        y2_(L::Gather(sections, &BiquadSection::y2)) {}

  // The buffer value that replaces x: y, or y times the post gain.
  T Step(T x) {
    // a0 is not used, since DesignSection divides every term by its normaliser and sets a0 to 1.
    const T y = b0_ * x + b2_ * x2_ + b1_ * x1_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    // The post gain scales only what is returned, while y1 and y2 keep the unscaled output, so the
    // gain sits outside the feedback.
    if constexpr (kPost) {
      return y * post_;
    } else {
      return y;
    }
  }

  void Save() const {
    L::Scatter(sections_, &BiquadSection::x1, x1_);
    L::Scatter(sections_, &BiquadSection::x2, x2_);
    L::Scatter(sections_, &BiquadSection::y1, y1_);
    L::Scatter(sections_, &BiquadSection::y2, y2_);
  }

 private:
  using L = Lanes<T>;
  BiquadSection* const* sections_;
  T b0_, b1_, b2_, a1_, a2_, post_;
  T x1_, x2_, y1_, y2_;
};

// One band over n >= 1 frames.
template <typename T, bool kPost>
void RunOne(BiquadSection* const* sections, double* buffer, std::size_t n) {
  using L = Lanes<T>;
  Recursion<T, kPost> band(sections);
  for (std::size_t i = 0; i < n; ++i) {
    double* at = buffer + i * L::kWidth;
    L::Store(at, band.Step(L::Load(at)));
  }
  band.Save();
}

// Two consecutive bands over n >= 1 frames, the second one frame behind the
// first: each step of the loop advances both recursions, which do not wait
// on each other, and every value meets the same operations in the same order
// as when the first band finishes the block before the second starts.
template <typename T, bool kPostFirst, bool kPostSecond>
void RunTwo(BiquadSection* const* first, BiquadSection* const* second, double* buffer,
            std::size_t n) {
  using L = Lanes<T>;
  constexpr std::size_t w = L::kWidth;
  Recursion<T, kPostFirst> a(first);
  Recursion<T, kPostSecond> b(second);
  T pending = a.Step(L::Load(buffer));
  // Band a reads frame i before band b overwrites frame i-1, so no input is lost in place. With n
  // = 3: a reads 0; a reads 1 and b writes 0; a reads 2 and b writes 1; the tail writes 2.
  for (std::size_t i = 1; i < n; ++i) {
    const T next = a.Step(L::Load(buffer + i * w));
    L::Store(buffer + (i - 1) * w, b.Step(pending));
    pending = next;
  }
  // With n = 0 this would store before the buffer, hence n >= 1.
  L::Store(buffer + (n - 1) * w, b.Step(pending));
  a.Save();
  b.Save();
}

template <typename T>
void RunBands(BiquadSection* const* first, BiquadSection* const* second, double* buffer,
              std::size_t n) {
  // Only high shelves get a postGain other than 1.0, so the other modes skip the multiply. The
  // flag is read from the left section, since both sides share a mode.
  const bool postFirst = first[0]->mode == kHighShelf;
  if (second == nullptr) {
    postFirst ? RunOne<T, true>(first, buffer, n) : RunOne<T, false>(first, buffer, n);
    return;
  }
  const bool postSecond = second[0]->mode == kHighShelf;
  if (postFirst) {
    postSecond ? RunTwo<T, true, true>(first, second, buffer, n)
               : RunTwo<T, true, false>(first, second, buffer, n);
  } else {
    postSecond ? RunTwo<T, false, true>(first, second, buffer, n)
               : RunTwo<T, false, false>(first, second, buffer, n);
  }
}

// The chain's input and output, four samples at a time in vectors of
// floats, each lane given the operations of one sample alone.
using finite::Floats;
using Words = finite::Bits;

// When kScale is set, the gain is applied in float before widening, in the four-lane body and the
// scalar tail alike, so both round the same way.
template <bool kScale>
void TakeInput(const float* source, double* scratch, std::size_t count, float gain) {
  const Floats g = {gain, gain, gain, gain};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Floats v;
    std::memcpy(&v, source + i, sizeof v);
    v = FiniteLanes(v);
    if constexpr (kScale) v = v * g;
    const Pair low = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1), Pair);
    const Pair high = __builtin_convertvector(__builtin_shufflevector(v, v, 2, 3), Pair);
    std::memcpy(scratch + i, &low, sizeof low);
    std::memcpy(scratch + i + 2, &high, sizeof high);
  }
  for (; i < count; ++i) {
    const float x = FiniteOrZero(source[i]);
    scratch[i] = kScale ? x * gain : x;
  }
}

// Whether a sample written exceeds +1.0.
template <bool kScale>
bool GiveOutput(const double* scratch, float* target, std::size_t count, float gain) {
  using Halves = float __attribute__((vector_size(8)));
  const Floats g = {gain, gain, gain, gain};
  const Floats one = {1.0f, 1.0f, 1.0f, 1.0f};
  Words over{};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    Pair low;
    Pair high;
    std::memcpy(&low, scratch + i, sizeof low);
    std::memcpy(&high, scratch + i + 2, sizeof high);
    // Each double is narrowed to float before the gain is applied, the same order as the scalar
    // tail.
    Floats v = __builtin_shufflevector(__builtin_convertvector(low, Halves),
                                       __builtin_convertvector(high, Halves), 0, 1, 2, 3);
    if constexpr (kScale) v = v * g;
    std::memcpy(target + i, &v, sizeof v);
    // A true lane is all ones, so any sample over +1.0 leaves a nonzero word. NaN compares false,
    // and values below -1.0 are not reported.
    over |= __builtin_bit_cast(Words, v > one);
  }
  bool clipped = (over[0] | over[1] | over[2] | over[3]) != 0;
  for (; i < count; ++i) {
    float v = static_cast<float>(scratch[i]);
    if (kScale) v = v * gain;
    target[i] = v;
    clipped = clipped || v > 1.0f;
  }
  return clipped;
}

}  // namespace

// Each shelf is built as a peak centred at 20 Hz whose width in octaves reaches past the corner: a
// low shelf at 160 Hz gets log2(8) + 3 = 6. A high shelf is a cut of 1/gain over such a peak
// (log2(f/20) + 6 octaves), followed by postGain = gain. The lows therefore end near unity and the
// rest is raised by gain.
void DesignSection(BiquadSection& s, double frequency, double width, double sampleRate,
                   double gain) {
  double f = frequency;
  double bw = width;
  double g = gain;
  s.designGain = g;
  s.postGain = 1.0;
  if (s.mode == kLowShelf) {
    bw = maths::log2(f / 20.0) + 3.0;
    f = 20.0;
  }
  if (s.mode == kHighShelf) {
    bw = maths::log2(f / 20.0) + 6.0;
    f = 20.0;
    s.postGain = g;
    g = 1.0 / g;
    s.designGain = g;
  }
  if (s.mode < kPeak || s.mode > kHighShelf) return;
  // w0 is 2πf / sampleRate, so 1 kHz at 48 kHz gives about 0.1309.
  const double w0 = std::numbers::pi * f / (sampleRate * 0.5);
  // Unity gain leaves the earlier coefficients in place. UpdateCoefficients keeps such a band out
  // of active_, so they do not run.
  if (g == 1.0) return;
  const double a = std::sqrt(g);
  const double sinW0 = maths::sin(w0);
  const double alpha = sinW0 * maths::sinh(kHalfLn2 * bw * w0 / sinW0);
  const double n = 1.0 + alpha / a;
  const double b0 = (1.0 + alpha * a) / n;
  const double b1 = -2.0 * maths::cos(w0) / n;
  const double b2 = (1.0 - alpha * a) / n;
  const double a1 = -2.0 * maths::cos(w0) / n;
  const double a2 = (1.0 - alpha / a) / n;
  s.a0 = 1.0;
  // A zero peaking gain makes a = 0, and then a2 is NaN. For a high shelf, the inverted gain is
  // infinite and b0 overflows, while postGain stays 0. Any non-finite term makes the section a
  // pass-through.
  if (std::isfinite(b0) && std::isfinite(b1) && std::isfinite(b2) && std::isfinite(a1) &&
      std::isfinite(a2)) {
    s.b0 = b0;
    s.b1 = b1;
    s.b2 = b2;
    s.a1 = a1;
    s.a2 = a2;
  } else {
    s.b0 = 1.0;
    s.b1 = s.b2 = s.a1 = s.a2 = 0.0;
  }
}

void FlushSectionState(BiquadSection& s) {
  s.x1 = Flushed(s.x1);
  s.x2 = Flushed(s.x2);
  s.y1 = Flushed(s.y1);
  s.y2 = Flushed(s.y2);
}

void RunSection(BiquadSection& s, double* buffer, std::size_t count) {
  BiquadSection* const sections[1] = {&s};
  // A count of 0 skips the recursion, which needs at least one frame, but the states are still
  // flushed.
  if (count > 0) RunBands<double>(sections, nullptr, buffer, count);
  FlushSectionState(s);
}

// Tenths of a dB become an amplitude, 10^(t/200): 60 gives about 1.995 and -60 about 0.501.
double GainFactor(double tenthsDb) {
  return tenthsDb <= -960.0 ? 0.0 : maths::pow(10.0, tenthsDb * 0.005);
}

// The range scales the gain setting before conversion. Range 1 turns 120 into 60, about +6 dB; a
// value outside 0..2 gives full range.
double RangeFactor(std::int32_t range) {
  switch (range) {
    case 0: return 0.25;
    case 1: return 0.5;
    case 2: return 0.75;
    default: return 1.0;
  }
}

std::array<EqBandSettings, 8> BandSettings(const std::int32_t* block, double sampleRate) {
  static constexpr int kGain[8] = {kBand1Gain, kBand2Gain, kBand3Gain,   kBand4Gain,
                                   kBand5Gain, kBand6Gain, kLowShelfGain, kHighShelfGain};
  static constexpr int kRange[8] = {kBand1Range, kBand2Range, kBand3Range,   kBand4Range,
                                    kBand5Range, kBand6Range, kLowShelfRange, kHighShelfRange};
  static constexpr int kOn[8] = {kBand1On, kBand2On, kBand3On,   kBand4On,
                                 kBand5On, kBand6On, kLowShelfOn, kHighShelfOn};
  std::array<EqBandSettings, 8> bands{};
  for (int b = 0; b < kBandCount; ++b) {
    EqBandSettings& band = bands[b];
    band.gain = GainFactor(block[kGain[b]] * RangeFactor(block[kRange[b]]));
    // A band that is switched off gets unity gain, which keeps it out of active_.
    if (block[kOn[b]] == 0) band.gain = 1.0;
    if (b < kPeakingBands) {
      band.frequency = block[kBand1Freq + b];
      // The width is in tenths of an octave, so 10 gives one octave.
      band.width = block[kBand1Width + b] * 0.1;
    }
    band.sampleRate = sampleRate;
  }
  // The scale flag picks the unit of the shelf frequency. For the low shelf, 1 takes the value as
  // it stands and anything else takes tenths (500 gives 50); the high shelf is the other way
  // round.
  bands[6].frequency =
      block[kLowShelfFreqScale] == 1 ? block[kLowShelfFreq] : block[kLowShelfFreq] * 0.1;
  bands[7].frequency =
      block[kHighShelfFreqScale] == 1 ? block[kHighShelfFreq] * 0.1 : block[kHighShelfFreq];
  return bands;
}

EqEngine::EqEngine() {
  for (auto& channel : sections_) {
    for (int b = 0; b < kBandCount; ++b) {
      channel[b] = BiquadSection(b == 6 ? kLowShelf : b == 7 ? kHighShelf : kPeak);
    }
  }
}

// Filter states are kept, so new settings continue from the old history.
void EqEngine::UpdateCoefficients(const std::int32_t* block, double sampleRate) {
  // The two gains are tested on the integer.
  inputGain_ = block[kInputGain] < -959 ? 0.0 : GainFactor(block[kInputGain]);
  outputGain_ = block[kOutputGain] < -959 ? 0.0 : GainFactor(block[kOutputGain]);
  bypass_ = block[kBypass] != 0;
  sampleRate_ = sampleRate;
  bands_ = BandSettings(block, sampleRate);
  activeCount_ = 0;
  for (int b = 0; b < kBandCount; ++b) {
    const EqBandSettings& band = bands_[b];
    DesignSection(sections_[0][b], band.frequency, band.width, band.sampleRate, band.gain);
    DesignSection(sections_[1][b], band.frequency, band.width, band.sampleRate, band.gain);
    // active_ holds the bands in ascending order.
    if (band.gain != 1.0) active_[activeCount_++] = b;
  }
  initialised_ = true;
}

bool EqEngine::ProcessBlock(const float* in, float* out, std::uint32_t frames,
                            std::uint32_t channels) {
  // Any channel count other than 1 is handled as interleaved stereo.
  const std::size_t width = channels == 1 ? 1 : 2;
  if (bypass_) {
    // A bypassed block reports no clipping and leaves the states as they were.
    if (in != out) std::memmove(out, in, sizeof(float) * width * frames);
    return false;
  }
  const bool scaleIn = inputGain_ != 1.0;
  const bool scaleOut = outputGain_ != 1.0;
  const auto gainIn = static_cast<float>(inputGain_);
  const auto gainOut = static_cast<float>(outputGain_);
  bool clipped = false;

  double* scratch = scratch_.data();
  // Each chunk is read wholly into scratch before anything is written, so out may equal in.
  for (std::size_t done = 0; done < frames;) {
    const std::size_t n = std::min<std::size_t>(kChunkFrames, frames - done);
    const std::size_t count = n * width;
    const float* source = in + done * width;
    float* target = out + done * width;
    if (scaleIn) {
      TakeInput<true>(source, scratch, count, gainIn);
    } else {
      TakeInput<false>(source, scratch, count, gainIn);
    }
    // Active bands go in pairs; with an odd count the last runs alone. Five bands run as (0,1),
    // (2,3), then 4.
    for (int k = 0; k < activeCount_; k += 2) {
      const int b = active_[k];
      BiquadSection* const first[2] = {&sections_[0][b], &sections_[1][b]};
      BiquadSection* second[2] = {nullptr, nullptr};
      if (k + 1 < activeCount_) {
        second[0] = &sections_[0][active_[k + 1]];
        second[1] = &sections_[1][active_[k + 1]];
      }
      BiquadSection* const* next = second[0] != nullptr ? second : nullptr;
      if (width == 1) {
        RunBands<double>(first, next, scratch, n);
      } else {
        RunBands<Pair>(first, next, scratch, n);
      }
    }
    const bool over = scaleOut ? GiveOutput<true>(scratch, target, count, gainOut)
                               : GiveOutput<false>(scratch, target, count, gainOut);
    clipped = clipped || over;
    done += n;
  }
  // States are flushed once per block, and the right channel's only when it ran.
  for (int k = 0; k < activeCount_; ++k) {
    FlushSectionState(sections_[0][active_[k]]);
    if (width == 2) FlushSectionState(sections_[1][active_[k]]);
  }
  return clipped;
}

}  // namespace velmora::mirellon
