#include "effects/hallmere/reverb_engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "effects/hallmere/hallmere_fields.h"
#include "maths/maths.h"
#include "maths/pairs.h"
#include "shell/finite_sample.h"
#include "shell/sample_buffer.h"

namespace velmora::hallmere {
namespace {

constexpr std::int32_t kLevelFloor = -600;

// Base lengths in samples at the reference rate of 29761 Hz and room size 50.
constexpr std::array<std::int32_t, kElementCount> kBaseLengths = {
    142, 107, 379, 277, 672, 4453, 1800, 3720, 908, 4217, 2656, 3163};
constexpr double kReferenceRate = 29761.0;
constexpr double kInverseReferenceRate = 0.00003360102147105272;  // 1 / 29761

// All-pass coefficients in the precision of the network.
template <typename T>
struct AllPass;
template <>
struct AllPass<float> {
  static constexpr float kDiffuse1 = 0.81f;
  static constexpr float kDiffuse2 = 0.71f;
  static constexpr float kTankIn = 0.7f;
  static constexpr float kTankOut = 0.5f;
};
template <>
struct AllPass<double> {
  static constexpr double kDiffuse1 = 0.81;
  static constexpr double kDiffuse2 = 0.71;
  static constexpr double kTankIn = 0.7;
  static constexpr double kTankOut = 0.5;
};

// A zeroed buffer of length values: the spare one when it holds them,
// else a new one.
template <typename T>
bool TakeZeroed(std::unique_ptr<T[]>& buffer, std::unique_ptr<T[]>& spare, std::int32_t& held,
                std::int32_t length) {
  if (spare && held >= length) {
    buffer = std::move(spare);
    std::fill_n(buffer.get(), static_cast<std::size_t>(std::max(length, 0)), T{});
    return true;
  }
  spare.reset();
  buffer = NewZeroedSamples<T>(static_cast<std::uint64_t>(length));
  held = buffer ? length : 0;
  return buffer != nullptr;
}

template <typename T>
bool AllWithin(const T* values, std::int32_t count, double level) {
  const auto bound = static_cast<T>(level);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!(values[i] > -bound && values[i] < bound)) return false;
  }
  return true;
}

}  // namespace

double LevelFactor(std::int32_t tenthsDb) {
  if (tenthsDb <= kLevelFloor) return 0.0;
  return maths::pow(10.0, static_cast<double>(tenthsDb) * 0.005);
}

std::array<std::int32_t, kElementCount> ElementLengths(std::uint32_t sampleRate,
                                                       std::int32_t roomSize) {
  const double f =
      ((static_cast<double>(sampleRate) - kReferenceRate) * kInverseReferenceRate + 1) *
      static_cast<double>(roomSize) * 0.02;
  std::array<std::int32_t, kElementCount> lengths{};
  for (int i = 0; i < kElementCount; ++i) {
    const double length = static_cast<double>(kBaseLengths[i]) * f;
    // Truncated toward zero; at least one sample, and never past what a
    // 32-bit length holds (no real rate comes near).
    if (!(length >= 1.0)) {
      lengths[i] = 1;
    } else if (length >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
      lengths[i] = std::numeric_limits<std::int32_t>::max();
    } else {
      lengths[i] = static_cast<std::int32_t>(length);
    }
  }
  return lengths;
}

ReverbEngine::ReverbEngine() = default;
ReverbEngine::~ReverbEngine() = default;

void ReverbEngine::SetParameters(const std::int32_t* block) {
  inputGain_ = LevelFactor(block[kInput]);
  dryGain_ = LevelFactor(block[kDry]);
  wetGain_ = LevelFactor(block[kVerb]) * 0.6;
  decay_ = static_cast<double>(block[kDecay]) * 0.008;
  bandwidth_ = static_cast<double>(block[kColour]) * 0.01;
  damping_ = static_cast<double>(block[kDamping]) * 0.01;
  decayFloat_ = static_cast<float>(decay_);
  bandwidthFloat_ = static_cast<float>(bandwidth_);
  dampingFloat_ = static_cast<float>(damping_);
}

bool ReverbEngine::Built() const {
  if (precision_ != kPrecision32 && precision_ != kPrecision64) return false;
  for (int i = 0; i < kElementCount; ++i) {
    const bool present =
        precision_ == kPrecision64 ? doubleBuffers_[i] != nullptr : floatBuffers_[i] != nullptr;
    if (!present) return false;
  }
  return true;
}

bool ReverbEngine::Quiet(double level) const {
  if (cleared_) return true;
  for (int i = 0; i < kElementCount; ++i) {
    if (doubleBuffers_[i] && !AllWithin(doubleBuffers_[i].get(), lengths_[i], level)) return false;
    if (floatBuffers_[i] && !AllWithin(floatBuffers_[i].get(), lengths_[i], level)) return false;
  }
  return true;
}

HRESULT ReverbEngine::RebuildNetwork(std::int32_t bits, std::int32_t roomSize, ProcessMode mode,
                                     std::uint32_t sampleRate) {
  std::int32_t precision = precision_;
  if (bits == 0) precision = kPrecision32;
  if (bits == 1) precision = kPrecision64;

  if (mode != kProcessFirst && precision == precision_ && roomSize == roomSize_ &&
      sampleRate == sampleRate_ && Built()) {
    return S_OK;
  }

  ResetStates();
  lengths_ = ElementLengths(sampleRate, roomSize);
  ReleaseBuffers();
  precision_ = precision;
  roomSize_ = roomSize;
  sampleRate_ = sampleRate;
  ResetPositions();
  cleared_ = true;
  if (precision != kPrecision32 && precision != kPrecision64) return S_OK;  // never built

  bool allocated = true;
  for (int i = 0; i < kElementCount && allocated; ++i) {
    allocated = precision == kPrecision64
                    ? TakeZeroed(doubleBuffers_[i], spareDouble_[i], doubleHeld_[i], lengths_[i])
                    : TakeZeroed(floatBuffers_[i], spareFloat_[i], floatHeld_[i], lengths_[i]);
  }
  if (!allocated) {
    // Nothing half-built is kept; the next block tries again.
    ReleaseBuffers();
    roomSize_ = -1;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void ReverbEngine::ClearNetwork() {
  if (cleared_) return;  // nothing has run since: positions, buffers and states are still clear
  ResetPositions();
  ResetStates();
  for (int i = 0; i < kElementCount; ++i) {
    const auto n = static_cast<std::size_t>(lengths_[i]);
    if (doubleBuffers_[i]) std::fill_n(doubleBuffers_[i].get(), n, 0.0);
    if (floatBuffers_[i]) std::fill_n(floatBuffers_[i].get(), n, 0.0f);
  }
  cleared_ = true;
}

void ReverbEngine::FreeNetwork() {
  reserved_ = false;
  ReleaseBuffers();
}

bool ReverbEngine::Reserve(std::int32_t largestRoomSize, std::uint32_t sampleRate) {
  reserved_ = false;
  ReleaseBuffers();
  const auto lengths = ElementLengths(sampleRate, largestRoomSize);
  for (int i = 0; i < kElementCount; ++i) {
    spareDouble_[i] = NewZeroedSamples<double>(static_cast<std::uint64_t>(lengths[i]));
    spareFloat_[i] = NewZeroedSamples<float>(static_cast<std::uint64_t>(lengths[i]));
    if (!spareDouble_[i] || !spareFloat_[i]) {
      ReleaseBuffers();
      return false;
    }
    doubleHeld_[i] = floatHeld_[i] = lengths[i];
  }
  reserved_ = true;
  return true;
}

void ReverbEngine::ReleaseBuffers() {
  // Reserved memory goes back to the spares; anything else is freed.
  for (int i = 0; i < kElementCount; ++i) {
    if (reserved_) {
      if (doubleBuffers_[i]) spareDouble_[i] = std::move(doubleBuffers_[i]);
      if (floatBuffers_[i]) spareFloat_[i] = std::move(floatBuffers_[i]);
      continue;
    }
    doubleBuffers_[i].reset();
    floatBuffers_[i].reset();
    spareDouble_[i].reset();
    spareFloat_[i].reset();
    doubleHeld_[i] = floatHeld_[i] = 0;
  }
}

void ReverbEngine::ResetStates() {
  bandwidthState_ = 0;
  leftDampingState_ = 0;
  rightDampingState_ = 0;
  bandwidthStateFloat_ = 0;
  leftDampingStateFloat_ = 0;
  rightDampingStateFloat_ = 0;
}

void ReverbEngine::ResetPositions() {
  positions_.fill(0);
  // A tap reads after its element's position has stepped from 0 to length - 1.
  for (int t = 0; t < kTapCount; ++t) {
    const std::int64_t length = std::max(lengths_[kTaps[t].element], 1);
    cursors_[t] = static_cast<std::int32_t>((length - 1 + kTaps[t].offset) % length);
  }
  // An output tap reads the value its element took (offset - 1) mod length
  // frames earlier; that value stays in place for the rest of the length.
  for (int t = 0; t < kOutputTaps; ++t) {
    const std::int64_t length = std::max(lengths_[kTaps[t].element], 1);
    const std::int64_t lag = (kTaps[t].offset - 1) % length;
    tapSpans_[t] = static_cast<std::int32_t>(length - lag);
  }
}

double ReverbEngine::Stored(int element, std::int32_t index) const {
  if (element < 0 || element >= kElementCount || index < 0 || index >= lengths_[element]) return 0;
  if (doubleBuffers_[element]) return doubleBuffers_[element][static_cast<std::size_t>(index)];
  if (floatBuffers_[element]) return floatBuffers_[element][static_cast<std::size_t>(index)];
  return 0;
}

namespace {

// The network's state over one call, in locals.
template <typename T>
struct NetworkState {
  T decay;
  T bandwidth;
  T damping;
  T bandwidthState;
  T leftState;
  T rightState;
  double inputGain;
};

// The longest stretch and the longest chunk; their intermediate values fit
// in scratch on the stack.
constexpr std::int32_t kMaxStretch = 256;
constexpr std::int32_t kMaxChunk = 256;

// The network runs as separate loops, each over many frames. A block goes
// chunk by chunk: the diffused input of a whole chunk first, then over each
// stretch of it the tank, then the output taps. This gives the same values
// as running it frame by frame, because the diffused input depends on
// nothing in the tank, and a stretch ends before any output tap's value
// would be written again (see ResetPositions). Each loop then carries at
// most three short recurrences, and the tap loops run several frames at a
// time. The diffusers' short elements wrap often; their wraps cut only
// their own loop. The bandwidth filter's recurrence, which waits on nothing
// in the network, runs for the next chunk beside the tank's, so that the
// processor works the two at once.
//
// Frame j uses index -j from each element's start pointer.

// The bandwidth filter's input for each frame, u[j] for frame j, each
// product rounded to the network's precision.
template <typename T, bool kStereo>
void FilterInputs(const float* __restrict source, T* __restrict u, std::ptrdiff_t n,
                  double inputGain) {
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    if constexpr (kStereo) {
      const auto inL =
          static_cast<T>(static_cast<double>(FiniteOrZero(source[2 * j])) * inputGain);
      const auto inR =
          static_cast<T>(static_cast<double>(FiniteOrZero(source[2 * j + 1])) * inputGain);
      u[j] = (inL + inR) * T(0.5);
    } else {
      u[j] = static_cast<T>(static_cast<double>(FiniteOrZero(source[j])) * inputGain);
    }
  }
}

// The bandwidth filter's state after input u.
template <typename T>
[[gnu::always_inline]] inline T Filtered(T state, T u, T bandwidth) {
  return state + bandwidth * (u - state);
}

// The tank's input through the bandwidth filter, from its inputs u: frame
// j's value at top[-j], as the elements hold theirs.
template <typename T>
void RunBandwidth(const T* __restrict u, T* __restrict top, std::ptrdiff_t n,
                  NetworkState<T>& state) {
  T filtered = state.bandwidthState;
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    filtered = Filtered(filtered, u[j], state.bandwidth);
    top[-j] = filtered;
  }
  state.bandwidthState = filtered;
}

// The values of an SSE2 register.
template <typename T>
struct VectorOf;
template <>
struct VectorOf<float> {
  typedef float Type __attribute__((vector_size(16)));
};
template <>
struct VectorOf<double> {
  typedef double Type __attribute__((vector_size(16)));
};

// One all-pass diffuser's step: z is the element's value at the frame's
// index, which takes v; the return value goes on.
template <typename V, typename T>
[[gnu::always_inline]] inline V Diffuse(V u, T* at, T coefficient) {
  V z;
  std::memcpy(&z, at, sizeof z);
  const V v = u - coefficient * z;
  std::memcpy(at, &v, sizeof v);
  return z + coefficient * v;
}

// The four diffusers over the values at top[-j], in place. Within a stretch
// each frame has its own index in every element, so no value a diffuser
// takes there is read back in the same stretch, and the frames go a vector
// at a time: each lane meets the very operations of its frame alone, and
// the lanes sit in the elements' descending order.
template <typename T>
void RunDiffusers(T* __restrict top, T* __restrict e1, T* __restrict e2, T* __restrict e3,
                  T* __restrict e4, std::ptrdiff_t n) {
  using C = AllPass<T>;
  using V = typename VectorOf<T>::Type;
  constexpr std::ptrdiff_t kWidth = 16 / sizeof(T);
  std::ptrdiff_t j = 0;
  for (; j + kWidth <= n; j += kWidth) {
    const std::ptrdiff_t k = -j - (kWidth - 1);
    V u;
    std::memcpy(&u, top + k, sizeof u);
    u = Diffuse<V>(u, e1 + k, C::kDiffuse1);
    u = Diffuse<V>(u, e2 + k, C::kDiffuse1);
    u = Diffuse<V>(u, e3 + k, C::kDiffuse2);
    u = Diffuse<V>(u, e4 + k, C::kDiffuse2);
    std::memcpy(top + k, &u, sizeof u);
  }
  for (; j < n; ++j) {
    const std::ptrdiff_t k = -j;
    T u = top[k];
    u = Diffuse<T>(u, e1 + k, C::kDiffuse1);
    u = Diffuse<T>(u, e2 + k, C::kDiffuse1);
    u = Diffuse<T>(u, e3 + k, C::kDiffuse2);
    top[k] = Diffuse<T>(u, e4 + k, C::kDiffuse2);
  }
}

// Both tank halves, each an inverted all-pass, a delay, damping, an
// all-pass and a delay. The left half is fed from R4 before the right half
// writes it; the right half is fed from L4 just after the left half wrote it.
// With kInput, the first frames of the stretch (up to `inputs`) also run
// the next chunk's inputs through the bandwidth filter, frame j's to next[-j].
template <typename T, bool kInput>
void RunTank(const T* __restrict top, const std::array<T*, kElementCount>& e,
             std::ptrdiff_t feedOffset, std::ptrdiff_t n, NetworkState<T>& state,
             const T* __restrict nextInputs, T* __restrict next, std::ptrdiff_t inputs) {
  using C = AllPass<T>;
  T* __restrict const l1 = e[kL1];
  T* __restrict const l2 = e[kL2];
  T* __restrict const l3 = e[kL3];
  T* __restrict const l4 = e[kL4];
  T* __restrict const r1 = e[kR1];
  T* __restrict const r2 = e[kR2];
  T* __restrict const r3 = e[kR3];
  T* __restrict const r4 = e[kR4];
  const T decay = state.decay;
  const T damping = state.damping;
  T leftState = state.leftState;
  T rightState = state.rightState;
  const T bandwidth = state.bandwidth;
  T filtered = state.bandwidthState;
  for (std::ptrdiff_t j = 0; j < n; ++j) {
    const std::ptrdiff_t k = -j;
    if constexpr (kInput) {
      if (j < inputs) next[k] = filtered = Filtered(filtered, nextInputs[j], bandwidth);
    }
    const T u = top[k];

    T t = u + decay * r4[k];
    T z = l1[k];
    T v = t + C::kTankIn * z;
    l1[k] = v;
    t = z - C::kTankIn * v;
    T r = l2[k];
    l2[k] = t;
    leftState = r + damping * (leftState - r);
    z = l3[k];
    v = leftState * decay - C::kTankOut * z;
    l3[k] = v;
    t = z + C::kTankOut * v;
    l4[k] = t;
    const T feed = l4[feedOffset + k];

    t = u + decay * feed;
    z = r1[k];
    v = t + C::kTankIn * z;
    r1[k] = v;
    t = z - C::kTankIn * v;
    r = r2[k];
    r2[k] = t;
    rightState = r + damping * (rightState - r);
    z = r3[k];
    v = rightState * decay - C::kTankOut * z;
    r3[k] = v;
    t = z + C::kTankOut * v;
    r4[k] = t;
  }
  state.leftState = leftState;
  state.rightState = rightState;
  state.bandwidthState = filtered;
}

// One output channel's taps over a stretch whose network has already run:
// y[j] is the signed sum, in order, of the seven taps' values at index -j.
// A vector of frames is summed as the taps hold it, in descending order,
// and turned round once.
template <typename T>
void SumTaps(const T* __restrict a, const T* __restrict b, const T* __restrict c,
             const T* __restrict d, const T* __restrict e, const T* __restrict f,
             const T* __restrict g, T* __restrict y, std::ptrdiff_t n) {
  using V = typename VectorOf<T>::Type;
  constexpr std::ptrdiff_t kWidth = 16 / sizeof(T);
  const auto at = [](const T* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  std::ptrdiff_t j = 0;
  for (; j + kWidth <= n; j += kWidth) {
    const std::ptrdiff_t k = -j - (kWidth - 1);
    const V sum = at(a + k) + at(b + k) - at(c + k) + at(d + k) - at(e + k) - at(f + k) - at(g + k);
    V forward;
    if constexpr (kWidth == 4) {
      forward = __builtin_shufflevector(sum, sum, 3, 2, 1, 0);
    } else {
      forward = __builtin_shufflevector(sum, sum, 1, 0);
    }
    std::memcpy(y + j, &forward, sizeof forward);
  }
  for (; j < n; ++j) {
    const std::ptrdiff_t k = -j;
    y[j] = a[k] + b[k] - c[k] + d[k] - e[k] - f[k] - g[k];
  }
}

// The vectors of F frames at a time for the output: F floats of one
// channel (Part), the 2F samples of the frames (Samples), and F doubles.
// Each Samples holds {left, right} of each frame in turn.
template <int F>
struct MixVectors {
  typedef float Part __attribute__((vector_size(4 * F)));
  typedef float Samples __attribute__((vector_size(8 * F)));
  typedef double Doubles __attribute__((vector_size(8 * F)));
  typedef std::uint32_t Words __attribute__((vector_size(8 * F)));
  using One = std::make_integer_sequence<int, F>;
  using Two = std::make_integer_sequence<int, 2 * F>;

  // Lane i of a0 b0 a1 b1 ... for two vectors of F lanes.
  static constexpr int Zipped(int i) { return i % 2 != 0 ? F + i / 2 : i / 2; }
  // Lanes kFrom on of that, or of a and b one after the other.
  template <int kFrom, typename V, int... I>
  [[gnu::always_inline]] static auto Zip(V a, V b, std::integer_sequence<int, I...>) {
    return __builtin_shufflevector(a, b, Zipped(kFrom + I)...);
  }
  template <int kFrom, typename V, int... I>
  [[gnu::always_inline]] static auto Follow(V a, V b, std::integer_sequence<int, I...>) {
    return __builtin_shufflevector(a, b, (kFrom + I)...);
  }

  // Each sample of a mono part twice, for left and right.
  [[gnu::always_inline]] static Samples Twice(Part m) { return Zip<0>(m, m, Two{}); }
  [[gnu::always_inline]] static Samples Interleaved(Part l, Part r) { return Zip<0>(l, r, Two{}); }
  // The first and second F samples of the frames of l and r.
  [[gnu::always_inline]] static Doubles FirstOf(Doubles l, Doubles r) {
    return Zip<0>(l, r, One{});
  }
  [[gnu::always_inline]] static Doubles SecondOf(Doubles l, Doubles r) {
    return Zip<F>(l, r, One{});
  }
  [[gnu::always_inline]] static Part First(Samples x) { return Follow<0>(x, x, One{}); }
  [[gnu::always_inline]] static Part Second(Samples x) { return Follow<F>(x, x, One{}); }
  [[gnu::always_inline]] static Samples Joined(Part a, Part b) { return Follow<0>(a, b, Two{}); }
};

// The output frames: the tap sums × wet gain plus the dry signal. Without a
// pre-delay the dry signal is the input × input gain (rounded to the
// network's precision) × dry gain, summed with the wet value in double;
// with one (kDelayed) it is the raw input × dry gain, added to the wet value
// once that is rounded to a float. F frames at a time from j on, each lane
// one sample given the operations of the frame-by-frame loop at the end;
// returns the first frame left over.
template <int F, typename T, bool kStereo, bool kDelayed>
[[gnu::always_inline]] inline std::ptrdiff_t MixFrames(const T* __restrict yL,
                                                      const T* __restrict yR,
                                                      const float* __restrict dry,
                                                      float* __restrict out, std::ptrdiff_t j,
                                                      std::ptrdiff_t n, double inputGain,
                                                      double wetGain, double dryGain) {
  using M = MixVectors<F>;
  using Part = typename M::Part;
  using Samples = typename M::Samples;
  using Doubles = typename M::Doubles;
  using Words = typename M::Words;
  const T dryGainT = static_cast<T>(dryGain);
  for (; j + F <= n; j += F) {
    Samples x;
    if constexpr (kStereo) {
      std::memcpy(&x, dry + 2 * j, sizeof x);
    } else {
      Part m;
      std::memcpy(&m, dry + j, sizeof m);
      x = M::Twice(m);
    }
    x = FiniteLanesOf<Words>(x);
    Doubles wet0;
    Doubles wet1;
    if constexpr (std::is_same_v<T, double>) {
      Doubles l;
      Doubles r;
      std::memcpy(&l, yL + j, sizeof l);
      std::memcpy(&r, yR + j, sizeof r);
      wet0 = M::FirstOf(l, r);
      wet1 = M::SecondOf(l, r);
    } else {
      Part l;
      Part r;
      std::memcpy(&l, yL + j, sizeof l);
      std::memcpy(&r, yR + j, sizeof r);
      const Samples y = M::Interleaved(l, r);
      wet0 = __builtin_convertvector(M::First(y), Doubles);
      wet1 = __builtin_convertvector(M::Second(y), Doubles);
    }
    const Doubles x0 = __builtin_convertvector(M::First(x), Doubles);
    const Doubles x1 = __builtin_convertvector(M::Second(x), Doubles);
    Samples y;
    if constexpr (kDelayed) {
      const Part w0 = __builtin_convertvector(wet0 * wetGain, Part);
      const Part w1 = __builtin_convertvector(wet1 * wetGain, Part);
      if constexpr (std::is_same_v<T, double>) {
        const Doubles o0 = __builtin_convertvector(w0, Doubles) + x0 * dryGainT;
        const Doubles o1 = __builtin_convertvector(w1, Doubles) + x1 * dryGainT;
        y = M::Joined(__builtin_convertvector(o0, Part), __builtin_convertvector(o1, Part));
      } else {
        y = M::Joined(w0, w1) + x * dryGainT;
      }
    } else {
      Doubles d0 = x0 * inputGain;
      Doubles d1 = x1 * inputGain;
      if constexpr (!std::is_same_v<T, double>) {
        d0 = __builtin_convertvector(__builtin_convertvector(d0, Part), Doubles);
        d1 = __builtin_convertvector(__builtin_convertvector(d1, Part), Doubles);
      }
      y = M::Joined(__builtin_convertvector(wet0 * wetGain + d0 * dryGain, Part),
                    __builtin_convertvector(wet1 * wetGain + d1 * dryGain, Part));
    }
    std::memcpy(out + 2 * j, &y, sizeof y);
  }
  return j;
}

#if VELMORA_FOUR_LANES
template <typename T, bool kStereo, bool kDelayed>
VELMORA_FOUR_LANES_TARGET std::ptrdiff_t MixFramesWide(const T* yL, const T* yR, const float* dry,
                                                       float* out, std::ptrdiff_t n,
                                                       double inputGain, double wetGain,
                                                       double dryGain) {
  return MixFrames<4, T, kStereo, kDelayed>(yL, yR, dry, out, 0, n, inputGain, wetGain, dryGain);
}
#endif

template <typename T, bool kStereo, bool kDelayed>
void MixOutputs(const T* __restrict yL, const T* __restrict yR, const float* __restrict dry,
                float* __restrict out, std::ptrdiff_t n, double inputGain, double wetGain,
                double dryGain) {
  std::ptrdiff_t j = 0;
#if VELMORA_FOUR_LANES
  if (maths::lanes::FourLanes()) {
    j = MixFramesWide<T, kStereo, kDelayed>(yL, yR, dry, out, n, inputGain, wetGain, dryGain);
  }
#endif
  j = MixFrames<2, T, kStereo, kDelayed>(yL, yR, dry, out, j, n, inputGain, wetGain, dryGain);
  const T dryGainT = static_cast<T>(dryGain);
  for (; j < n; ++j) {
    const float xL = FiniteOrZero(kStereo ? dry[2 * j] : dry[j]);
    const float xR = FiniteOrZero(kStereo ? dry[2 * j + 1] : dry[j]);
    if constexpr (kDelayed) {
      const auto wetL = static_cast<float>(static_cast<double>(yL[j]) * wetGain);
      const auto wetR = static_cast<float>(static_cast<double>(yR[j]) * wetGain);
      out[2 * j] = static_cast<float>(static_cast<T>(wetL) + static_cast<T>(xL) * dryGainT);
      out[2 * j + 1] = static_cast<float>(static_cast<T>(wetR) + static_cast<T>(xR) * dryGainT);
    } else {
      const auto dL = static_cast<T>(static_cast<double>(xL) * inputGain);
      const auto dR = static_cast<T>(static_cast<double>(xR) * inputGain);
      out[2 * j] = static_cast<float>(static_cast<double>(yL[j]) * wetGain +
                                      static_cast<double>(dL) * dryGain);
      out[2 * j + 1] = static_cast<float>(static_cast<double>(yR[j]) * wetGain +
                                          static_cast<double>(dR) * dryGain);
    }
  }
}

}  // namespace

// Every element is written at descending addresses, and every tap reads at
// descending addresses, so a block is cut into stretches over which no
// position and no tap wraps and no output tap's value is overwritten.
template <typename Sample, bool kStereo, bool kDelayed>
void ReverbEngine::Run(const float* source, const float* dry, float* out, std::uint32_t frames) {
  using T = Sample;
  constexpr bool kDouble = std::is_same_v<T, double>;

  std::array<T*, kElementCount> buffers{};
  for (int i = 0; i < kElementCount; ++i) {
    if constexpr (kDouble) {
      buffers[i] = doubleBuffers_[i].get();
    } else {
      buffers[i] = floatBuffers_[i].get();
    }
  }
  std::array<std::int32_t, kElementCount> positions = positions_;
  std::array<std::int32_t, kTapCount> cursors = cursors_;
  const std::array<std::int32_t, kElementCount> lengths = lengths_;
  const std::array<std::int32_t, kOutputTaps> spans = tapSpans_;

  NetworkState<T> state;
  if constexpr (kDouble) {
    state = {decay_,          bandwidth_,        damping_,
             bandwidthState_, leftDampingState_, rightDampingState_,
             inputGain_};
  } else {
    state = {decayFloat_,
             bandwidthFloat_,
             dampingFloat_,
             bandwidthStateFloat_,
             leftDampingStateFloat_,
             rightDampingStateFloat_,
             inputGain_};
  }
  const double inputGain = inputGain_;
  const double wetGain = wetGain_;
  const double dryGain = dryGain_;
  if constexpr (!kDelayed) dry = source;
  constexpr std::size_t kInStride = kStereo ? 2 : 1;

  // Steps an element's position back over n frames, wrapping at its start.
  const auto step = [&](int i, std::int32_t n) {
    positions[i] -= n;
    if (positions[i] < 0) positions[i] += lengths[i];
  };

  // Two chunks' diffused input: the next one's filtered input is made
  // while this one's goes through the tank.
  T diffused[2][kMaxChunk];
  std::uint32_t chunk = 0;
  while (frames > 0) {
    const std::int32_t m = static_cast<std::int32_t>(
        std::min<std::uint32_t>(frames, static_cast<std::uint32_t>(kMaxChunk)));

    // The diffused input of the chunk, frame j at top[-j]: the bandwidth
    // filter over all of it (the first chunk's here, the others' beside the
    // tank of the chunk before), then the diffusers over stretches in which
    // none of theirs wraps.
    T* const top = diffused[chunk % 2] + kMaxChunk - 1;
    T* const next = diffused[(chunk + 1) % 2] + kMaxChunk - 1;
    T inputs[kMaxChunk];
    if (chunk == 0) {
      FilterInputs<T, kStereo>(source, inputs, m, inputGain);
      RunBandwidth<T>(inputs, top, m, state);
    }
    ++chunk;
    const std::int32_t following = static_cast<std::int32_t>(std::min<std::uint32_t>(
        frames - static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(kMaxChunk)));
    FilterInputs<T, kStereo>(source + static_cast<std::size_t>(m) * kInStride, inputs, following,
                             inputGain);
    for (std::int32_t b = 0; b < m;) {
      std::int32_t n = m - b;
      for (int i = kD1; i <= kD4; ++i) n = std::min(n, positions[i] + 1);
      const auto at = [&](int i) { return buffers[i] + positions[i]; };
      RunDiffusers<T>(top - b, at(kD1), at(kD2), at(kD3), at(kD4), n);
      for (int i = kD1; i <= kD4; ++i) step(i, n);
      b += n;
    }

    // The tank, the taps and the output over stretches in which no tank
    // element and no tap wraps and no output tap's value is overwritten.
    for (std::int32_t b = 0; b < m;) {
      std::int32_t n = std::min(m - b, kMaxStretch);
      for (int i = kL1; i < kElementCount; ++i) n = std::min(n, positions[i] + 1);
      for (int t = 0; t < kTapCount; ++t) n = std::min(n, cursors[t] + 1);
      for (int t = 0; t < kOutputTaps; ++t) n = std::min(n, spans[t]);

      std::array<T*, kElementCount> at;
      for (int i = 0; i < kElementCount; ++i) at[i] = buffers[i] + positions[i];
      std::array<const T*, kTapCount> taps;
      for (int t = 0; t < kTapCount; ++t) taps[t] = buffers[kTaps[t].element] + cursors[t];

      const std::ptrdiff_t feed = cursors[kOutputTaps] - positions[kL4];
      if (b < following) {
        RunTank<T, true>(top - b, at, feed, n, state, inputs + b, next - b, following - b);
      } else {
        RunTank<T, false>(top - b, at, feed, n, state, nullptr, nullptr, 0);
      }
      T sumL[kMaxStretch];
      T sumR[kMaxStretch];
      SumTaps<T>(taps[0], taps[1], taps[2], taps[3], taps[4], taps[5], taps[6], sumL, n);
      SumTaps<T>(taps[7], taps[8], taps[9], taps[10], taps[11], taps[12], taps[13], sumR, n);
      const auto done = static_cast<std::size_t>(b);
      MixOutputs<T, kStereo, kDelayed>(sumL, sumR, dry + done * kInStride, out + done * 2, n,
                                       inputGain, wetGain, dryGain);

      for (int i = kL1; i < kElementCount; ++i) step(i, n);
      for (int t = 0; t < kTapCount; ++t) {
        cursors[t] -= n;
        if (cursors[t] < 0) cursors[t] += lengths[kTaps[t].element];
      }
      b += n;
    }

    const auto count = static_cast<std::size_t>(m);
    source += count * kInStride;
    dry += count * kInStride;
    out += count * 2;
    frames -= static_cast<std::uint32_t>(m);
  }

  positions_ = positions;
  cursors_ = cursors;
  if constexpr (kDouble) {
    bandwidthState_ = state.bandwidthState;
    leftDampingState_ = state.leftState;
    rightDampingState_ = state.rightState;
  } else {
    bandwidthStateFloat_ = state.bandwidthState;
    leftDampingStateFloat_ = state.leftState;
    rightDampingStateFloat_ = state.rightState;
  }
}

template <bool kDelayed>
HRESULT ReverbEngine::Dispatch(const float* source, const float* dry, float* out,
                               std::uint32_t frames, bool stereo) {
  if (!Built()) return E_FAIL;
  if (frames == 0) return S_OK;
  cleared_ = false;
  if (precision_ == kPrecision64) {
    if (stereo) {
      Run<double, true, kDelayed>(source, dry, out, frames);
    } else {
      Run<double, false, kDelayed>(source, dry, out, frames);
    }
  } else {
    if (stereo) {
      Run<float, true, kDelayed>(source, dry, out, frames);
    } else {
      Run<float, false, kDelayed>(source, dry, out, frames);
    }
  }
  return S_OK;
}

HRESULT ReverbEngine::RunNetwork(const float* source, float* out, std::uint32_t frames,
                                 bool stereo) {
  return Dispatch<false>(source, nullptr, out, frames, stereo);
}

HRESULT ReverbEngine::RunNetworkDelayed(const float* source, const float* dry, float* out,
                                        std::uint32_t frames, bool stereo) {
  return Dispatch<true>(source, dry, out, frames, stereo);
}

}  // namespace velmora::hallmere
