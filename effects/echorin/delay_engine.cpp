#include "effects/echorin/delay_engine.h"

#include <algorithm>
#include <array>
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

using RunFn = void (*)(LoopContext&, const float*, float*, std::uint32_t, float*);

// Two frames of a side to a vector: SSE2, which every x86-64 processor has.
namespace narrow {
constexpr int kWidth = 2;
#include "effects/echorin/delay_engine_frames.h"
}  // namespace narrow

// Four frames of a side to a vector, for processors with AVX2, where the
// compiler keeps the stack aligned for its registers: 64-bit x86 outside
// Windows. Elsewhere the two-frame loops serve every processor.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("avx2")
namespace wide {
constexpr int kWidth = 4;
#include "effects/echorin/delay_engine_frames.h"
}  // namespace wide
#pragma GCC pop_options

bool ProcessorHasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#else
namespace wide = narrow;
bool ProcessorHasAvx2() { return false; }
#endif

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
  // A tone filter goes one frame after another, and reaching single lanes of
  // the wider vectors costs more than their width saves: with tone, the
  // narrow loops.
  const bool wide = wideLoops_ && (flags & (kLoopLeftTone | kLoopRightTone)) == 0;
  const auto& table = wide ? wide::kRunTable : narrow::kRunTable;
  table[flags](context, in, out, frames, taps);

  left_.position = context.leftPosition;
  right_.position = context.rightPosition;
  leftToneState_ = context.leftToneState;
  rightToneState_ = context.rightToneState;
}

DelayEngine::DelayEngine() : wideLoops_(ProcessorHasAvx2()) {}

void DelayEngine::UseWideLoops(bool wide) { wideLoops_ = wide && ProcessorHasAvx2(); }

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
