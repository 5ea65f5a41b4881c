#include "effects/echorin/delay_engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "effects/echorin/echorin_fields.h"
#include "maths/maths.h"
#include "shell/finite_sample.h"
#include "shell/sample_buffer.h"

namespace velmora::echorin {
namespace {

// Below this magnitude the mono path stores a line value as exactly 0, so a
// dying tail never reaches denormal arithmetic.
constexpr double kMonoFlush = 9.313225746154785e-10;  // 2^-30
static_assert(kMonoFlush == 1.0 / 1073741824.0);

// A stored value this small (or not finite) no longer counts as tail.
constexpr double kTailThreshold = 0.00001;

constexpr std::int32_t kGainFloor = -960;
constexpr std::int32_t kLevelFloor = -600;
constexpr std::int32_t kToneOff = 100;
constexpr std::int64_t kTenthsOfMsPerSecond = 10000;

// a × b / d rounded to nearest, halves away from zero. Caller keeps d != 0
// and |a × b| within 63 bits.
std::int64_t RoundedMulDiv(std::int64_t a, std::int64_t b, std::int64_t d) {
  const std::int64_t product = a * b;
  const bool negative = (product < 0) != (d < 0);
  const std::uint64_t magnitude =
      product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
  const std::uint64_t divisor =
      d < 0 ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
  const std::uint64_t quotient = (magnitude + divisor / 2) / divisor;
  // |quotient| <= 2^62 here, so the signed conversion is exact.
  const auto signedQuotient = static_cast<std::int64_t>(quotient);
  return negative ? -signedQuotient : signedQuotient;
}

std::uint32_t LineLength(std::int32_t effectiveTime, std::uint32_t sampleRate) {
  const std::int64_t length = RoundedMulDiv(effectiveTime, sampleRate, kTenthsOfMsPerSecond);
  // A line always holds at least one sample, even at absurdly low rates.
  const std::int64_t limited =
      std::clamp<std::int64_t>(length, 1, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(limited);
}

bool AllocateLine(DelayLine& line, std::uint32_t length) {
  line.buffer = NewZeroedSamples<double>(length);
  line.length = line.buffer ? length : 0;
  line.capacity = line.length;
  return line.buffer != nullptr;
}

// An empty line of the given length, in the memory it has when that holds
// it.
bool FitLine(DelayLine& line, std::uint32_t length) {
  if (line.buffer && line.capacity >= length) {
    std::fill_n(line.buffer.get(), length, 0.0);
    line.length = length;
    return true;
  }
  line.buffer.reset();
  return AllocateLine(line, length);
}

void ZeroLine(DelayLine& line) {
  if (line.buffer) std::fill_n(line.buffer.get(), line.length, 0.0);
}

void ReleaseLine(DelayLine& line) {
  line.buffer.reset();
  line.length = 0;
  line.capacity = 0;
}

bool LineTailFinished(const DelayLine& line) {
  const double* values = line.buffer.get();
  if (values == nullptr) return true;
  for (std::uint32_t i = 0; i < line.length; ++i) {
    const double v = values[i];
    if (std::isfinite(v) && std::fabs(v) > kTailThreshold) return false;
  }
  return true;
}

// Everything the frame loop reads, copied out of the engine so the loop keeps
// it in registers; the loop's own state is written back once per call.
struct LoopContext {
  double directGain;
  double leftSend;
  double rightSend;
  double leftFeedback;
  double rightFeedback;
  double leftToneCoefficient;
  double rightToneCoefficient;
  double leftToneState;
  double rightToneState;
  double* leftLine;
  double* rightLine;
  std::uint32_t leftLength;
  std::uint32_t rightLength;
  std::uint32_t leftPosition;
  std::uint32_t rightPosition;
};

// Loop variants, chosen once per call.
enum LoopFlags : unsigned {
  kLoopMono = 1u,
  kLoopLeftTone = 2u,
  kLoopRightTone = 4u,
  kLoopTaps = 8u,
  kLoopVariants = 16u,
};

// GCC's and Clang's generic vectors: element-wise IEEE arithmetic on SSE2
// registers, rounding every lane exactly as the lone operation would. The
// loop keeps two consecutive frames of one side in the lanes of a pair, as the
// lines store them.
typedef double Doubles __attribute__((vector_size(16)));
typedef double FourDoubles __attribute__((vector_size(32)));
typedef float FloatPair __attribute__((vector_size(8)));
typedef float Floats __attribute__((vector_size(16)));
typedef std::uint32_t FloatBits __attribute__((vector_size(16)));
typedef std::uint64_t DoubleBits __attribute__((vector_size(16)));

// FiniteOrZero on each of four samples.
Floats FiniteOrZero4(Floats samples) {
  constexpr std::uint32_t kExponent = 0x7F800000u;
  const auto bits = std::bit_cast<FloatBits>(samples);
  const auto notFinite = std::bit_cast<FloatBits>((bits & kExponent) == kExponent);
  return std::bit_cast<Floats>(bits & ~notFinite);
}

// The mono flush on both lanes: a magnitude below the limit becomes +0.
Doubles FlushTiny(Doubles v) {
  constexpr std::uint64_t kMagnitude = 0x7FFFFFFFFFFFFFFFu;
  const auto bits = std::bit_cast<DoubleBits>(v);
  const auto magnitude = std::bit_cast<Doubles>(bits & kMagnitude);
  const auto tiny = std::bit_cast<DoubleBits>(magnitude < kMonoFlush);
  return std::bit_cast<Doubles>(bits & ~tiny);
}

// Loads and stores of kFrames (1 or 2) frames, one side to a pair; with one
// frame the second lane is 0 and is never stored.
template <int kFrames>
Doubles ReadLine(const double* line) {
  if constexpr (kFrames == 2) {
    Doubles v;
    std::memcpy(&v, line, sizeof v);
    return v;
  } else {
    return Doubles{line[0], 0.0};
  }
}

template <int kFrames>
void WriteLine(double* line, Doubles v) {
  if constexpr (kFrames == 2) {
    std::memcpy(line, &v, sizeof v);
  } else {
    line[0] = v[0];
  }
}

// The sides of the input, made finite; mono feeds both.
template <bool kMono, int kFrames>
void ReadInput(const float* in, Doubles& left, Doubles& right) {
  if constexpr (kFrames == 1) {
    left = Doubles{FiniteOrZero(in[0]), 0.0};
    right = kMono ? left : Doubles{FiniteOrZero(in[1]), 0.0};
  } else if constexpr (kMono) {
    FloatPair pair;
    std::memcpy(&pair, in, sizeof pair);
    const Floats samples = __builtin_shufflevector(pair, pair, 0, 1, 0, 1);
    const FourDoubles wide = __builtin_convertvector(FiniteOrZero4(samples), FourDoubles);
    left = right = __builtin_shufflevector(wide, wide, 0, 1);
  } else {
    Floats samples;
    std::memcpy(&samples, in, sizeof samples);
    samples = __builtin_shufflevector(samples, samples, 0, 2, 1, 3);
    const FourDoubles wide = __builtin_convertvector(FiniteOrZero4(samples), FourDoubles);
    left = __builtin_shufflevector(wide, wide, 0, 1);
    right = __builtin_shufflevector(wide, wide, 2, 3);
  }
}

// Interleaved stereo floats from the two sides.
template <int kFrames>
void WriteStereo(float* out, Doubles left, Doubles right) {
  if constexpr (kFrames == 2) {
    const Floats sides = __builtin_convertvector(
        __builtin_shufflevector(left, right, 0, 1, 2, 3), Floats);
    const Floats frames = __builtin_shufflevector(sides, sides, 0, 2, 1, 3);
    std::memcpy(out, &frames, sizeof frames);
  } else {
    out[0] = static_cast<float>(left[0]);
    out[1] = static_cast<float>(right[0]);
  }
}

// The one-pole tone filter over one side's frames, in order.
template <int kFrames>
void Tone(Doubles& delayed, double& state, double coefficient) {
  for (int k = 0; k < kFrames; ++k) {
    state = state + (delayed[k] - state) * coefficient;
    delayed[k] = state;
  }
}

// One stretch of frames over which neither line wraps, so the loop runs
// straight through both buffers. The per-frame arithmetic is exactly the plain
// formula, in the same order, for every variant. Frames go two at a time, an
// odd last one alone.
template <unsigned kFlags>
void RunStretch(const float* in, float* out, float* taps, double* __restrict left,
                double* __restrict right, std::uint32_t count, const LoopContext& context,
                double& leftToneStateOut, double& rightToneStateOut) {
  constexpr bool kMono = (kFlags & kLoopMono) != 0;
  constexpr bool kToneL = (kFlags & kLoopLeftTone) != 0;
  constexpr bool kToneR = (kFlags & kLoopRightTone) != 0;
  constexpr bool kTaps = (kFlags & kLoopTaps) != 0;
  constexpr std::size_t kInChannels = kMono ? 1 : 2;

  const Doubles direct = {context.directGain, context.directGain};
  const Doubles leftSend = {context.leftSend, context.leftSend};
  const Doubles rightSend = {context.rightSend, context.rightSend};
  const Doubles leftFeedback = {context.leftFeedback, context.leftFeedback};
  const Doubles rightFeedback = {context.rightFeedback, context.rightFeedback};
  const double leftCoefficient = context.leftToneCoefficient;
  const double rightCoefficient = context.rightToneCoefficient;
  double leftState = leftToneStateOut;
  double rightState = rightToneStateOut;

  const auto frames = [&]<int kFrames>(std::size_t i) {
    Doubles inL;
    Doubles inR;
    ReadInput<kMono, kFrames>(in + kInChannels * i, inL, inR);
    Doubles ld = ReadLine<kFrames>(left + i);
    Doubles rd = ReadLine<kFrames>(right + i);
    if constexpr (kTaps) WriteStereo<kFrames>(taps + 2 * i, ld, rd);
    if constexpr (kToneL) Tone<kFrames>(ld, leftState, leftCoefficient);
    if constexpr (kToneR) Tone<kFrames>(rd, rightState, rightCoefficient);
    Doubles newL = inL * leftSend + ld * leftFeedback;
    Doubles newR = inR * rightSend + rd * rightFeedback;
    if constexpr (kMono) {
      newL = FlushTiny(newL);
      newR = FlushTiny(newR);
    }
    WriteStereo<kFrames>(out + 2 * i, inL * direct + ld, inR * direct + rd);
    WriteLine<kFrames>(left + i, newL);
    WriteLine<kFrames>(right + i, newR);
  };

  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) frames.template operator()<2>(i);
  if (i < count) frames.template operator()<1>(i);

  if constexpr (kToneL) leftToneStateOut = leftState;
  if constexpr (kToneR) rightToneStateOut = rightState;
}

// Splits the block at every point where either line wraps.
template <unsigned kFlags>
void RunFrames(LoopContext& context, const float* in, float* out, std::uint32_t frames,
               float* taps) {
  constexpr std::uint32_t kInChannels = (kFlags & kLoopMono) != 0 ? 1 : 2;
  constexpr bool kTaps = (kFlags & kLoopTaps) != 0;

  double* const leftLine = context.leftLine;
  double* const rightLine = context.rightLine;
  const std::uint32_t leftLength = context.leftLength;
  const std::uint32_t rightLength = context.rightLength;
  std::uint32_t leftPosition = context.leftPosition;
  std::uint32_t rightPosition = context.rightPosition;

  while (frames > 0) {
    const std::uint32_t count =
        std::min({frames, leftLength - leftPosition, rightLength - rightPosition});
    RunStretch<kFlags>(in, out, taps, leftLine + leftPosition, rightLine + rightPosition, count,
                       context, context.leftToneState, context.rightToneState);
    in += static_cast<std::size_t>(count) * kInChannels;
    out += static_cast<std::size_t>(count) * 2;
    if constexpr (kTaps) taps += static_cast<std::size_t>(count) * 2;
    frames -= count;
    leftPosition += count;
    if (leftPosition == leftLength) leftPosition = 0;
    rightPosition += count;
    if (rightPosition == rightLength) rightPosition = 0;
  }

  context.leftPosition = leftPosition;
  context.rightPosition = rightPosition;
}

using RunFn = void (*)(LoopContext&, const float*, float*, std::uint32_t, float*);

template <std::size_t... kIndex>
constexpr std::array<RunFn, sizeof...(kIndex)> MakeRunTable(std::index_sequence<kIndex...>) {
  return {&RunFrames<static_cast<unsigned>(kIndex)>...};
}

constexpr std::array<RunFn, kLoopVariants> kRunTable =
    MakeRunTable(std::make_index_sequence<kLoopVariants>{});

}  // namespace

double LevelFactor(std::int32_t tenthsDb, std::int32_t floor) {
  if (tenthsDb <= floor) return 0.0;
  return maths::pow(10.0, static_cast<double>(tenthsDb) * 0.005);
}

std::int32_t EffectiveTime(std::int32_t rawTime, std::int32_t range) {
  std::int32_t time;
  switch (range) {
    case 0:
      time = rawTime / 3;
      break;
    case 1:
      time = static_cast<std::int32_t>(static_cast<std::int64_t>(rawTime) * 2 / 3);
      break;
    default:
      time = rawTime;
      break;
  }
  return time < 1 ? 1 : time;
}

std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return -1;
  const std::int64_t result = RoundedMulDiv(value, numerator, denominator);
  // Like the platform call, a result that does not fit gives -1.
  if (result > std::numeric_limits<std::int32_t>::max() ||
      result < -std::numeric_limits<std::int32_t>::max()) {
    return -1;
  }
  return static_cast<std::int32_t>(result);
}

HRESULT DelayEngine::Prepare(const std::int32_t* block, ProcessMode mode,
                             std::uint32_t sampleRate) {
  bypass_ = block[kBypass] != 0;

  const double gain = LevelFactor(block[kGain], kGainFloor);
  directGain_ = LevelFactor(block[kMix], kLevelFloor) * gain;
  leftSend_ = gain * LevelFactor(block[kLeftDelayLevel], kLevelFloor);
  rightSend_ = gain * LevelFactor(block[kRightDelayLevel], kLevelFloor);

  leftFeedback_ = static_cast<double>(block[kLeftSpin]) * 0.01;
  rightFeedback_ = static_cast<double>(block[kRightSpin]) * 0.01;

  leftToneCoefficient_ = static_cast<double>(block[kLeftTone]) * 0.01;
  rightToneCoefficient_ = static_cast<double>(block[kRightTone]) * 0.01;
  leftToneOn_ = block[kLeftTone] != kToneOff;
  rightToneOn_ = block[kRightTone] != kToneOff;

  const std::uint32_t leftLength =
      LineLength(EffectiveTime(block[kLeftTime], block[kLeftRange]), sampleRate);
  const std::uint32_t rightLength =
      LineLength(EffectiveTime(block[kRightTime], block[kRightRange]), sampleRate);

  if (left_.buffer && right_.buffer && left_.length == leftLength && right_.length == rightLength) {
    if (mode == kProcessFirst) Clear();
    ready_ = true;
    return S_OK;
  }

  // A new length empties both lines, whichever side changed.
  if (!FitLine(left_, leftLength) || !FitLine(right_, rightLength)) {
    ReleaseLine(left_);
    ReleaseLine(right_);
    ready_ = false;
    return E_OUTOFMEMORY;
  }
  left_.position = std::min(left_.position, left_.length - 1);
  right_.position = std::min(right_.position, right_.length - 1);
  ready_ = true;
  return S_OK;
}

void DelayEngine::Process(const float* in, float* out, std::uint32_t frames,
                          std::uint32_t inChannels, float* taps) {
  const bool mono = inChannels == 1;

  // Without lines (never prepared, freed, or a failed allocation) nothing can
  // be read or stored: the block gets the direct signal as if both lines were
  // silent, the taps read 0, and positions and tone states stay as they are.
  if (!left_.buffer || !right_.buffer) {
    for (std::uint32_t i = 0; i < frames; ++i) {
      const double inL = static_cast<double>(FiniteOrZero(mono ? in[i] : in[2 * i]));
      const double inR = static_cast<double>(FiniteOrZero(mono ? in[i] : in[2 * i + 1]));
      out[2 * i] = static_cast<float>(inL * directGain_ + 0.0);
      out[2 * i + 1] = static_cast<float>(inR * directGain_ + 0.0);
      if (taps != nullptr) {
        taps[2 * i] = 0.0f;
        taps[2 * i + 1] = 0.0f;
      }
    }
    return;
  }

  LoopContext context{directGain_,           leftSend_,           rightSend_,
                      leftFeedback_,         rightFeedback_,      leftToneCoefficient_,
                      rightToneCoefficient_, leftToneState_,      rightToneState_,
                      left_.buffer.get(),    right_.buffer.get(), left_.length,
                      right_.length,         left_.position,      right_.position};

  const unsigned flags = (mono ? kLoopMono : 0u) | (leftToneOn_ ? kLoopLeftTone : 0u) |
                         (rightToneOn_ ? kLoopRightTone : 0u) | (taps != nullptr ? kLoopTaps : 0u);
  kRunTable[flags](context, in, out, frames, taps);

  left_.position = context.leftPosition;
  right_.position = context.rightPosition;
  leftToneState_ = context.leftToneState;
  rightToneState_ = context.rightToneState;
}

void DelayEngine::Clear() {
  ZeroLine(left_);
  ZeroLine(right_);
}

bool DelayEngine::Reserve(std::int32_t effectiveTime, std::uint32_t sampleRate) {
  const std::uint32_t length = LineLength(effectiveTime, sampleRate);
  for (DelayLine* line : {&left_, &right_}) {
    if (line->capacity >= length) continue;
    auto buffer = NewZeroedSamples<double>(length);
    if (!buffer) return false;
    // Nothing of the old line is kept: the next preparation empties it.
    line->buffer = std::move(buffer);
    line->capacity = length;
    line->length = 0;
  }
  return true;
}

void DelayEngine::Free() {
  // Positions stay: the next allocation limits them to its lengths.
  ReleaseLine(left_);
  ReleaseLine(right_);
  ready_ = false;
}

void DelayEngine::ResetToneStates() {
  leftToneState_ = 0;
  rightToneState_ = 0;
}

bool DelayEngine::TailFinished() const {
  return LineTailFinished(left_) && LineTailFinished(right_);
}

}  // namespace velmora::echorin
