#include "polyphase_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "maths/maths.h"
#include "maths/pairs.h"

#if VELMORA_FOUR_LANES
#include <immintrin.h>
#endif

namespace velmora::orvane {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Larger tables than this come only from rates with no small common ratio.
constexpr std::int64_t kMaxTableSize = std::int64_t{1} << 20;
constexpr int kMaxLanes = 2;
// The stretch-major batches' outputs per stretch at most, and the most
// taps they take.
constexpr std::int32_t kStretch = 128;
constexpr std::int32_t kStretchTaps = 1024;

// One output: the window times the taps, summed in order in double.
inline double Dot(const double* window, const double* taps, std::int32_t n) {
  double sum = 0.0;
  for (std::int32_t i = 0; i < n; ++i) sum += window[i] * taps[i];
  return sum;
}

// The kernels below compute several outputs at once, two to a vector; each
// vector lane adds its own products in the same order as Dot, so every
// output is bit for bit the one Dot gives.
#if defined(__SSE2__)

// Both phases of 2P consecutive inputs in each of C channels; the window of
// input k starts at start + k. doubled holds phase 0's taps, each twice,
// then phase 1's. result[c][p][j][lane] is phase j of input 2p + lane.
template <int C, int P>
inline void UpBatch(const double* const* history, std::ptrdiff_t start, const double* doubled,
                    std::int32_t taps, double (*result)[P][2][2]) {
  __m128d acc[C][P][2];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[c][p][0] = acc[c][p][1] = _mm_setzero_pd();
  }
  const double* phase1 = doubled + 2 * static_cast<std::ptrdiff_t>(taps);
  for (std::int32_t i = 0; i < taps; ++i) {
    const __m128d t0 = _mm_loadu_pd(doubled + 2 * i);
    const __m128d t1 = _mm_loadu_pd(phase1 + 2 * i);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int p = 0; p < P; ++p) {
        const __m128d x = _mm_loadu_pd(history[c] + start + 2 * p + i);
        acc[c][p][0] = _mm_add_pd(acc[c][p][0], _mm_mul_pd(x, t0));
        acc[c][p][1] = _mm_add_pd(acc[c][p][1], _mm_mul_pd(x, t1));
      }
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) {
      _mm_storeu_pd(result[c][p][0], acc[c][p][0]);
      _mm_storeu_pd(result[c][p][1], acc[c][p][1]);
    }
  }
}

// 2P consecutive outputs of a one-phase table that takes two inputs per
// output, in each of C channels. The window of output m starts at place
// start + 2m of the history; split holds the history by parity (size half
// each), so the two outputs of a vector read neighbouring values.
template <int C, int P>
inline void DownBatch(const double* const* split, std::int32_t half, std::ptrdiff_t start,
                      const double* doubled, std::int32_t taps, double (*result)[P][2]) {
  // Tap 2m sits at place start + 2m, tap 2m + 1 at start + 2m + 1.
  const bool odd = (start & 1) != 0;
  const std::ptrdiff_t evenTaps = odd ? half + (start - 1) / 2 : start / 2;
  const std::ptrdiff_t oddTaps = odd ? (start + 1) / 2 : half + start / 2;
  __m128d acc[C][P];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) acc[c][p] = _mm_setzero_pd();
  }
  std::int32_t i = 0;
  for (std::ptrdiff_t m = 0; i + 1 < taps; i += 2, ++m) {
    const __m128d t0 = _mm_loadu_pd(doubled + 2 * i);
    const __m128d t1 = _mm_loadu_pd(doubled + 2 * i + 2);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int p = 0; p < P; ++p) {
        const __m128d a = _mm_loadu_pd(split[c] + evenTaps + 2 * p + m);
        acc[c][p] = _mm_add_pd(acc[c][p], _mm_mul_pd(a, t0));
        const __m128d b = _mm_loadu_pd(split[c] + oddTaps + 2 * p + m);
        acc[c][p] = _mm_add_pd(acc[c][p], _mm_mul_pd(b, t1));
      }
    }
  }
  if (i < taps) {
    const __m128d t0 = _mm_loadu_pd(doubled + 2 * i);
    const std::ptrdiff_t m = i / 2;
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int p = 0; p < P; ++p) {
        const __m128d a = _mm_loadu_pd(split[c] + evenTaps + 2 * p + m);
        acc[c][p] = _mm_add_pd(acc[c][p], _mm_mul_pd(a, t0));
      }
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int p = 0; p < P; ++p) _mm_storeu_pd(result[c][p], acc[c][p]);
  }
}

#endif

// The same sums four outputs to a vector where the processor has AVX2 and
// FMA, and eight where it has AVX-512 too. A stored sample and a tap are
// floats, so their product is exact in double, and the fused multiply-add
// rounds the sum once, as the separate addition of that exact product does:
// every output keeps Dot's bits.
#if VELMORA_FOUR_LANES

// One vector width's operations on GCC's generic vectors, the fused
// multiply-add and the broadcast as one instruction each. Nothing here is
// compiled for any instruction set of its own: every member is inlined
// into the kernels below, which are (as maths/pairs.h's lanes are). Clang
// refuses the wide registers' assembly outside such functions; there the
// product and the sum go separately, to the same bits, the product being
// exact.
template <int W>
struct Wide {
  static constexpr int kWidth = W;
  typedef double V __attribute__((vector_size(8 * W)));
  [[gnu::always_inline]] static V Zero() { return V{}; }
  [[gnu::always_inline]] static V Each(const double* p) {
    V v;
#if defined(__clang__)
    for (int k = 0; k < W; ++k) v[k] = *p;
#else
    asm("vbroadcastsd %1, %0" : "=v"(v) : "m"(*p));
#endif
    return v;
  }
  [[gnu::always_inline]] static V Load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static V MulAdd(V a, V b, V c) {
#if defined(__clang__)
    return a * b + c;
#else
    asm("vfmadd231pd %2, %1, %0" : "+v"(c) : "v"(a), "vm"(b));
    return c;
#endif
  }
  [[gnu::always_inline]] static void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
};
using Ymm = Wide<4>;
using Zmm = Wide<8>;

// Eight lanes' windows that slide one place a step: the eight windows from
// the one at p on are taken from two whole loads, at p and p + 8, each one
// of them lanes of the two side by side (one shuffle). A load of a window of
// its own would cross a cache line seven times in eight.
typedef double Octet __attribute__((vector_size(64)));

template <int S>
[[gnu::always_inline]] inline Octet Slid(Octet from, Octet next) {
  if constexpr (S == 0) {
    return from;
  } else {
#if defined(__clang__)
    return __builtin_shufflevector(from, next, S, S + 1, S + 2, S + 3, S + 4, S + 5, S + 6, S + 7);
#else
    // GCC makes this a two-table permute, which takes an index vector and
    // overwrites a table, where one shift of the pair does.
    Octet window;
    asm("valignq %3, %2, %1, %0" : "=v"(window) : "v"(next), "v"(from), "i"(S));
    return window;
#endif
  }
}

// step.template operator()<S>() for S = 0 to 7, in order.
template <typename Step>
[[gnu::always_inline]] inline void EightSteps(Step&& step) {
  [&]<int... S>(std::integer_sequence<int, S...>) __attribute__((always_inline)) {
    (step.template operator()<S>(), ...);
  }
  (std::make_integer_sequence<int, 8>{});
}

// Both phases of W Q consecutive inputs in each of C channels, W the
// vector's width; the window of input k starts at start + k, table holds
// phase 0's taps then phase 1's. result[c][q][j][lane] is phase j of input
// W q + lane.
template <typename T, int C, int Q>
[[gnu::always_inline]] inline void UpBatchOf(const double* const* history, std::ptrdiff_t start,
                                             const double* table, std::int32_t taps,
                                             double (*result)[Q][2][T::kWidth]) {
  constexpr int kW = T::kWidth;
  typename T::V acc[C][Q][2];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int q = 0; q < Q; ++q) acc[c][q][0] = acc[c][q][1] = T::Zero();
  }
  const double* phase1 = table + taps;
  std::int32_t i = 0;
  if constexpr (kW == 8) {
    // Eight taps at a time, the windows slid from whole loads (Slid).
    for (; i + 8 <= taps; i += 8) {
      Octet x[C][Q + 1];
#pragma GCC unroll 8
      for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
        for (int q = 0; q <= Q; ++q) x[c][q] = T::Load(history[c] + start + kW * q + i);
      }
      EightSteps([&]<int S>() __attribute__((always_inline)) {
        const typename T::V t0 = T::Each(table + i + S);
        const typename T::V t1 = T::Each(phase1 + i + S);
#pragma GCC unroll 8
        for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
          for (int q = 0; q < Q; ++q) {
            // One step in eight loads its window whole, which leaves the
            // shuffle pipe some room beside the multiply-adds.
            Octet w;
            if constexpr (S == 4) {
              w = T::Load(history[c] + start + kW * q + i + S);
            } else {
              w = Slid<S>(x[c][q], x[c][q + 1]);
            }
            acc[c][q][0] = T::MulAdd(w, t0, acc[c][q][0]);
            acc[c][q][1] = T::MulAdd(w, t1, acc[c][q][1]);
          }
        }
      });
    }
  }
  for (; i < taps; ++i) {
    const typename T::V t0 = T::Each(table + i);
    const typename T::V t1 = T::Each(phase1 + i);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int q = 0; q < Q; ++q) {
        const typename T::V x = T::Load(history[c] + start + kW * q + i);
        acc[c][q][0] = T::MulAdd(x, t0, acc[c][q][0]);
        acc[c][q][1] = T::MulAdd(x, t1, acc[c][q][1]);
      }
    }
  }
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int q = 0; q < Q; ++q) {
      T::Store(result[c][q][0], acc[c][q][0]);
      T::Store(result[c][q][1], acc[c][q][1]);
    }
  }
}

// The taps from i on (tap 2m, then tap 2m + 1) of C N sums that take two
// inputs per output, one at a time: tap 2m of sum n in channel c is
// even[c][n apart + m step] times table[i], tap 2m + 1 the same of odd.
template <typename T, int C, int N>
[[gnu::always_inline]] inline void DownTaps(typename T::V (&acc)[C][N], const double* const* even,
                                            const double* const* odd, std::ptrdiff_t apart,
                                            std::ptrdiff_t step, const double* table,
                                            std::int32_t i, std::ptrdiff_t m, std::int32_t taps) {
  for (; i + 1 < taps; i += 2, ++m) {
    const typename T::V t0 = T::Each(table + i);
    const typename T::V t1 = T::Each(table + i + 1);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int n = 0; n < N; ++n) {
        acc[c][n] = T::MulAdd(T::Load(even[c] + n * apart + m * step), t0, acc[c][n]);
        acc[c][n] = T::MulAdd(T::Load(odd[c] + n * apart + m * step), t1, acc[c][n]);
      }
    }
  }
  if (i < taps) {
    // The last tap, even.
    const typename T::V t0 = T::Each(table + i);
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int n = 0; n < N; ++n) {
        acc[c][n] = T::MulAdd(T::Load(even[c] + n * apart + m * step), t0, acc[c][n]);
      }
    }
  }
}

// W Q consecutive outputs of a one-phase table that takes two inputs per
// output, in each of C channels, from the history split by parity.
template <typename T, int C, int Q>
[[gnu::always_inline]] inline void DownBatchOf(const double* const* split, std::int32_t half,
                                               std::ptrdiff_t start, const double* table,
                                               std::int32_t taps, double (*result)[Q][T::kWidth]) {
  constexpr int kW = T::kWidth;
  const bool odd = (start & 1) != 0;
  const std::ptrdiff_t evenTaps = odd ? half + (start - 1) / 2 : start / 2;
  const std::ptrdiff_t oddTaps = odd ? (start + 1) / 2 : half + start / 2;
  typename T::V acc[C][Q];
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int q = 0; q < Q; ++q) acc[c][q] = T::Zero();
  }
  std::int32_t i = 0;
  std::ptrdiff_t m = 0;
  if constexpr (kW == 8) {
    // Eight pairs of taps at a time, the windows of each parity slid from
    // whole loads (Slid). Each window here feeds one multiply-add, where the
    // up kernel's feeds two; slid at all seven steps, the shifts would hold
    // back the multiply-adds, which share a pipe with them. Three steps load
    // their windows whole instead: the loads across cache lines cost less.
    for (; i + 16 <= taps; i += 16, m += 8) {
      Octet a[C][Q + 1];
      Octet b[C][Q + 1];
#pragma GCC unroll 8
      for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
        for (int q = 0; q <= Q; ++q) {
          a[c][q] = T::Load(split[c] + evenTaps + kW * q + m);
          b[c][q] = T::Load(split[c] + oddTaps + kW * q + m);
        }
      }
      EightSteps([&]<int S>() __attribute__((always_inline)) {
        const typename T::V t0 = T::Each(table + i + 2 * S);
        const typename T::V t1 = T::Each(table + i + 2 * S + 1);
#pragma GCC unroll 8
        for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
          for (int q = 0; q < Q; ++q) {
            if constexpr (S == 2 || S == 4 || S == 6) {  // loaded whole
              acc[c][q] = T::MulAdd(T::Load(split[c] + evenTaps + kW * q + m + S), t0, acc[c][q]);
              acc[c][q] = T::MulAdd(T::Load(split[c] + oddTaps + kW * q + m + S), t1, acc[c][q]);
            } else {
              acc[c][q] = T::MulAdd(Slid<S>(a[c][q], a[c][q + 1]), t0, acc[c][q]);
              acc[c][q] = T::MulAdd(Slid<S>(b[c][q], b[c][q + 1]), t1, acc[c][q]);
            }
          }
        }
      });
    }
  }
  const double* evens[C];
  const double* odds[C];
  for (int c = 0; c < C; ++c) {
    evens[c] = split[c] + evenTaps;
    odds[c] = split[c] + oddTaps;
  }
  DownTaps<T, C, Q>(acc, evens, odds, kW, 1, table, i, m, taps);
#pragma GCC unroll 8
  for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
    for (int q = 0; q < Q; ++q) T::Store(result[c][q], acc[c][q]);
  }
}

template <int C, int Q>
VELMORA_FOUR_LANES_TARGET void UpBatchWide(const double* const* history, std::ptrdiff_t start,
                                           const double* table, std::int32_t taps,
                                           double (*result)[Q][2][4]) {
  UpBatchOf<Ymm, C, Q>(history, start, table, taps, result);
}

template <int C, int Q>
VELMORA_FOUR_LANES_TARGET void DownBatchWide(const double* const* split, std::int32_t half,
                                             std::ptrdiff_t start, const double* table,
                                             std::int32_t taps, double (*result)[Q][4]) {
  DownBatchOf<Ymm, C, Q>(split, half, start, table, taps, result);
}

template <int C, int Q>
VELMORA_EIGHT_LANES_TARGET void UpBatchWidest(const double* const* history, std::ptrdiff_t start,
                                              const double* table, std::int32_t taps,
                                              double (*result)[Q][2][8]) {
  UpBatchOf<Zmm, C, Q>(history, start, table, taps, result);
}

template <int C, int Q>
VELMORA_EIGHT_LANES_TARGET void DownBatchWidest(const double* const* split, std::int32_t half,
                                                std::ptrdiff_t start, const double* table,
                                                std::int32_t taps, double (*result)[Q][8]) {
  DownBatchOf<Zmm, C, Q>(split, half, start, table, taps, result);
}

// Stretch-major batches, for long runs of outputs. The W lanes of a vector
// (eight, or four where the processor has no AVX-512) hold W stretches of
// k consecutive outputs, the stretches side by side, and the history is
// first laid out the same way (Transpose): row j holds in lane l the sample
// at place j of stretch l's first window. A step's window is then one
// aligned row, with no shifting of lanes and no load across a cache line,
// and a row once loaded serves the next R outputs of every stretch in turn:
// row q of a block of W taps is tap q - r of output r. Each lane still adds
// its own products in Dot's order.

// W floats, as W doubles narrow to.
template <int W>
struct FloatLanes {
  typedef float V __attribute__((vector_size(4 * W)));
};

// Eight vectors of eight lanes turned about: lane l of v[i] becomes lane i
// of v[l].
template <typename V>
[[gnu::always_inline]] inline void Turn(V (&v)[8]) {
  V t[8], u[8];
#pragma GCC unroll 4
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(v[i], v[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    t[i + 1] = __builtin_shufflevector(v[i], v[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
#pragma GCC unroll 2
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 1] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 2] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  // u[0] holds lanes 0 and 4 of v[0..3], u[1] lanes 2 and 6, u[2] lanes 1
  // and 5, u[3] lanes 3 and 7; u[4..7] the same of v[4..7].
  constexpr int kFrom[4] = {0, 2, 1, 3};
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) {
    v[l] = __builtin_shufflevector(u[kFrom[l]], u[kFrom[l] + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    v[l + 4] = __builtin_shufflevector(u[kFrom[l]], u[kFrom[l] + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The same of four vectors of four lanes.
template <typename V>
[[gnu::always_inline]] inline void Turn(V (&v)[4]) {
  const V t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 2, 6);
  const V t1 = __builtin_shufflevector(v[0], v[1], 1, 5, 3, 7);
  const V t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 2, 6);
  const V t3 = __builtin_shufflevector(v[2], v[3], 1, 5, 3, 7);
  v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  v[1] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  v[2] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// rows[W j + l] = from[l * apart + j] for j < n: W stretches of a history
// laid side by side.
template <int W>
[[gnu::always_inline]] inline void TransposeOf(const double* from, std::ptrdiff_t apart,
                                               std::int32_t n, double* rows) {
  using V = typename Wide<W>::V;
  std::int32_t j = 0;
  for (; j + W <= n; j += W) {
    V v[W];
#pragma GCC unroll 8
    for (int l = 0; l < W; ++l) std::memcpy(&v[l], from + l * apart + j, sizeof v[l]);
    Turn(v);
#pragma GCC unroll 8
    for (int i = 0; i < W; ++i) std::memcpy(rows + W * (j + i), &v[i], sizeof v[i]);
  }
  for (; j < n; ++j) {
#pragma GCC unroll 8
    for (int l = 0; l < W; ++l) rows[W * j + l] = from[l * apart + j];
  }
}

// Lane l of v[i] to to[l * apart + i] as a float, for i and l below W: one
// store of W floats per lane.
template <int W>
[[gnu::always_inline]] inline void PutTurned(const typename Wide<W>::V (&v)[W], float* to,
                                             std::ptrdiff_t apart) {
  using F = typename FloatLanes<W>::V;
  F f[W];
#pragma GCC unroll 8
  for (int i = 0; i < W; ++i) f[i] = __builtin_convertvector(v[i], F);
  Turn(f);
#pragma GCC unroll 8
  for (int l = 0; l < W; ++l) std::memcpy(to + l * apart, &f[l], sizeof f[l]);
}

// PutTurned of eight vectors, W at a time: lane l of v[i] to
// to[l * apart + i].
template <int W>
[[gnu::always_inline]] inline void PutTurnedOf(const typename Wide<W>::V (&v)[8], float* to,
                                               std::ptrdiff_t apart) {
#pragma GCC unroll 2
  for (int g = 0; g < 8; g += W) {
    typename Wide<W>::V group[W];
#pragma GCC unroll 8
    for (int i = 0; i < W; ++i) group[i] = v[g + i];
    PutTurned<W>(group, to + g, apart);
  }
}

// run<Q>() for the rows Q = 0 to R + W - 2 of a block of W taps, in order:
// row Q is tap Q - r of output r, for the r that have it.
template <int R, int W, typename Run>
[[gnu::always_inline]] inline void RowsOfABlock(Run&& run) {
  [&]<int... Q>(std::integer_sequence<int, Q...>) __attribute__((always_inline)) {
    (run.template operator()<Q>(), ...);
  }
  (std::make_integer_sequence<int, R + W - 1>{});
}

// Both phases of k consecutive inputs in each of W stretches, from rows
// laid out by Transpose (k + taps - 1 of them): out[2 (l k + m) + j] is
// phase j of input m of stretch l. k is a multiple of 4.
template <typename T>
[[gnu::always_inline]] inline void UpStretchesOf(const double* rows, std::int32_t k,
                                                 const double* table, std::int32_t taps,
                                                 float* out) {
  constexpr int W = T::kWidth;
  constexpr int R = 4;
  const double* phase1 = table + taps;
  for (std::int32_t b = 0; b < k; b += R) {
    typename T::V acc[R][2];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) acc[r][0] = acc[r][1] = T::Zero();
    const double* at = rows + W * static_cast<std::ptrdiff_t>(b);
    std::int32_t i = 0;
    // Four lanes have the registers for the sums and a tap of each phase
    // only: they take the taps one at a time.
    for (; W == 8 && i + W <= taps; i += W) {
      typename T::V t0[W], t1[W];
#pragma GCC unroll 8
      for (int s = 0; s < W; ++s) {
        t0[s] = T::Each(table + i + s);
        t1[s] = T::Each(phase1 + i + s);
      }
      RowsOfABlock<R, W>([&]<int Q>() __attribute__((always_inline)) {
        const typename T::V w = T::Load(at + W * (i + Q));
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
          const int s = Q - r;
          if (s >= 0 && s < W) {
            acc[r][0] = T::MulAdd(w, t0[s], acc[r][0]);
            acc[r][1] = T::MulAdd(w, t1[s], acc[r][1]);
          }
        }
      });
    }
    for (; i < taps; ++i) {
      const typename T::V t0 = T::Each(table + i);
      const typename T::V t1 = T::Each(phase1 + i);
#pragma GCC unroll 8
      for (int r = 0; r < R; ++r) {
        const typename T::V w = T::Load(at + W * (i + r));
        acc[r][0] = T::MulAdd(w, t0, acc[r][0]);
        acc[r][1] = T::MulAdd(w, t1, acc[r][1]);
      }
    }
    typename T::V v[2 * R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
      v[2 * r] = acc[r][0];
      v[2 * r + 1] = acc[r][1];
    }
    PutTurnedOf<W>(v, out + 2 * b, 2 * static_cast<std::ptrdiff_t>(k));
  }
}

// k consecutive outputs in each of W stretches of a one-phase table that
// takes two inputs per output, in C channels, from the even and the odd
// places of the windows laid out by Transpose: out[C (l k + m) + c] is
// output m of stretch l in channel c. k is a multiple of 8 / C.
template <typename T, int C>
[[gnu::always_inline]] inline void DownStretchesOf(const double* const* even,
                                                   const double* const* odd, std::int32_t k,
                                                   const double* table, std::int32_t taps,
                                                   float* out) {
  constexpr int W = T::kWidth;
  constexpr int R = 8 / C;
  for (std::int32_t b = 0; b < k; b += R) {
    typename T::V acc[C][R];
#pragma GCC unroll 8
    for (int c = 0; c < C; ++c) {
#pragma GCC unroll 8
      for (int r = 0; r < R; ++r) acc[c][r] = T::Zero();
    }
    const std::ptrdiff_t at = W * static_cast<std::ptrdiff_t>(b);
    std::int32_t i = 0;
    std::ptrdiff_t m = 0;
    // Four lanes skip the blocks of eight tap pairs, as up skips its blocks
    // of eight taps, and take the taps a pair at a time (DownTaps).
    for (; W == 8 && i + 2 * W <= taps; i += 2 * W, m += W) {
      typename T::V t0[W], t1[W];
#pragma GCC unroll 8
      for (int s = 0; s < W; ++s) {
        t0[s] = T::Each(table + i + 2 * s);
        t1[s] = T::Each(table + i + 2 * s + 1);
      }
      RowsOfABlock<R, W>([&]<int Q>() __attribute__((always_inline)) {
#pragma GCC unroll 2
        for (int c = 0; c < C; ++c) {
          const typename T::V a = T::Load(even[c] + at + W * (m + Q));
          const typename T::V d = T::Load(odd[c] + at + W * (m + Q));
#pragma GCC unroll 8
          for (int r = 0; r < R; ++r) {
            const int s = Q - r;
            if (s >= 0 && s < W) {
              acc[c][r] = T::MulAdd(a, t0[s], acc[c][r]);
              acc[c][r] = T::MulAdd(d, t1[s], acc[c][r]);
            }
          }
        }
      });
    }
    const double* evenAt[C];
    const double* oddAt[C];
    for (int c = 0; c < C; ++c) {
      evenAt[c] = even[c] + at;
      oddAt[c] = odd[c] + at;
    }
    DownTaps<T, C, R>(acc, evenAt, oddAt, W, W, table, i, m, taps);
    typename T::V v[8];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
#pragma GCC unroll 2
      for (int c = 0; c < C; ++c) v[C * r + c] = acc[c][r];
    }
    PutTurnedOf<W>(v, out + C * b, C * static_cast<std::ptrdiff_t>(k));
  }
}

VELMORA_EIGHT_LANES_TARGET void Transpose(const double* from, std::ptrdiff_t apart, std::int32_t n,
                                          double* rows) {
  TransposeOf<8>(from, apart, n, rows);
}

VELMORA_EIGHT_LANES_TARGET void UpStretches(const double* rows, std::int32_t k, const double* table,
                                            std::int32_t taps, float* out) {
  UpStretchesOf<Zmm>(rows, k, table, taps, out);
}

template <int C>
VELMORA_EIGHT_LANES_TARGET void DownStretches(const double* const* even, const double* const* odd,
                                              std::int32_t k, const double* table,
                                              std::int32_t taps, float* out) {
  DownStretchesOf<Zmm, C>(even, odd, k, table, taps, out);
}

VELMORA_FOUR_LANES_TARGET void TransposeFour(const double* from, std::ptrdiff_t apart,
                                             std::int32_t n, double* rows) {
  TransposeOf<4>(from, apart, n, rows);
}

VELMORA_FOUR_LANES_TARGET void UpStretchesFour(const double* rows, std::int32_t k,
                                               const double* table, std::int32_t taps, float* out) {
  UpStretchesOf<Ymm>(rows, k, table, taps, out);
}

template <int C>
VELMORA_FOUR_LANES_TARGET void DownStretchesFour(const double* const* even,
                                                 const double* const* odd, std::int32_t k,
                                                 const double* table, std::int32_t taps,
                                                 float* out) {
  DownStretchesOf<Ymm, C>(even, odd, k, table, taps, out);
}

#endif

// The newest input of output o (o >= 0) at a ratio known when compiling:
// the division is then a shift.
template <std::int64_t kUp, std::int64_t kDown>
constexpr std::int64_t Newest(std::int64_t o) {
  return (o / kUp) * kDown + (o % kUp) * kDown / kUp;
}

}  // namespace

bool PolyphaseResampler::Configure(double inputRate, double outputRate, double cutoff,
                                   double width) {
  if (ConfiguredFor(inputRate, outputRate, cutoff, width)) return true;

  table_.reset();
  doubled_.reset();
  taps_ = up_ = down_ = 0;
  if (!(inputRate >= 1.0 && inputRate < 2147483648.0 && outputRate >= 1.0 &&
        outputRate < 2147483648.0 && width > 0.0 && std::isfinite(cutoff))) {
    return false;
  }
  const auto in = static_cast<std::int64_t>(inputRate);
  const auto out = static_cast<std::int64_t>(outputRate);
  const std::int64_t common = std::lcm(in, out);
  const std::int64_t up = common / in;
  const std::int64_t down = common / out;
  const double taps = std::sqrt(maths::log(maths::pow(10.0, 0.1)) / kPi) / width * inputRate + 1.0;
  if (!(taps < 1e6) || up * static_cast<std::int64_t>(taps) > kMaxTableSize ||
      down > kMaxTableSize) {
    return false;
  }

  gain_ = 1.0;
  taps_ = static_cast<std::int32_t>(taps);
  up_ = static_cast<std::int32_t>(up);
  down_ = static_cast<std::int32_t>(down);
  inputRate_ = inputRate;
  outputRate_ = outputRate;
  cutoff_ = cutoff;
  width_ = width;

  // Even, so that the two halves of the split history are equal.
  const std::int32_t historySize = std::max(kMinHistory, 2 * taps_ + 2);
  const auto tableSize = static_cast<std::size_t>(up_) * static_cast<std::size_t>(taps_);
  table_.reset(new (std::nothrow) double[tableSize]);
  doubled_.reset(new (std::nothrow) double[2 * tableSize]);
  const bool wantSplit = up_ == 1 && down_ == 2;
  if (historySize != historySize_ || history_ == nullptr || wantSplit != (split_ != nullptr)) {
    const auto allocated = static_cast<std::size_t>(historySize) + kReadSlack;
    history_.reset(new (std::nothrow) double[allocated]);
    split_.reset(wantSplit ? new (std::nothrow) double[allocated] : nullptr);
    historySize_ = historySize;
    if (history_ == nullptr || (wantSplit && split_ == nullptr)) {
      history_.reset();
      split_.reset();
      historySize_ = 0;
    }
  }
  if (table_ == nullptr || doubled_ == nullptr || history_ == nullptr) {
    table_.reset();
    doubled_.reset();
    return false;
  }
  rowsStore_.reset();
  rows_ = nullptr;
#if VELMORA_FOUR_LANES
  // Two sets of rows at most (the even and the odd places), aligned to 64
  // bytes. Without them the other batches serve.
  if (maths::lanes::FourLanes() && taps_ <= kStretchTaps &&
      ((up_ == 2 && down_ == 1) || (up_ == 1 && down_ == 2))) {
    rowsStore_.reset(
        new (std::nothrow) double[16 * static_cast<std::size_t>(kStretch + taps_ + 8)]);
    if (rowsStore_ != nullptr) {
      const auto address = reinterpret_cast<std::uintptr_t>(rowsStore_.get());
      rows_ = rowsStore_.get() + ((64 - address % 64) % 64) / sizeof(double);
    }
  }
#endif
  BuildTable();
  ClearHistory();
  return true;
}

void PolyphaseResampler::BuildTable() {
  const double centre = std::floor(taps_ * 0.5);
  for (std::int32_t j = 0; j < up_; ++j) {
    const double offset = std::fmod(static_cast<double>(j) * down_ / up_, 1.0);
    for (std::int32_t i = 0; i < taps_; ++i) {
      const double tau = (centre + offset - i) / inputRate_;
      const double x = 2.0 * kPi * cutoff_ * tau;
      const double s = std::fabs(x) < 1e-50 ? 1.0 : maths::sin(std::fmod(x, 2.0 * kPi)) / x;
      const double spread = 2.0 * width_ * tau;
      const double w = maths::exp(-kPi * (spread * spread));
      const auto c = static_cast<float>(2.0 * cutoff_ * s * w * gain_ / inputRate_);
      table_[static_cast<std::size_t>(j) * taps_ + i] = c;
    }
  }
  for (std::size_t k = 0; k < static_cast<std::size_t>(up_) * static_cast<std::size_t>(taps_); ++k) {
    doubled_[2 * k] = table_[k];
    doubled_[2 * k + 1] = table_[k];
  }
}

void PolyphaseResampler::ClearHistory() {
  const std::size_t allocated = static_cast<std::size_t>(historySize_) + kReadSlack;
  if (history_ != nullptr) std::memset(history_.get(), 0, sizeof(double) * allocated);
  if (split_ != nullptr) std::memset(split_.get(), 0, sizeof(double) * allocated);
  write_ = historySize_ - 1;
}

namespace {

typedef float FloatPair __attribute__((vector_size(8)));
typedef float FloatQuad __attribute__((vector_size(16)));
typedef double DoublePair __attribute__((vector_size(16)));

template <typename V>
[[gnu::always_inline]] inline V Load(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename V>
[[gnu::always_inline]] inline void Put(void* p, V v) {
  std::memcpy(p, &v, sizeof v);
}

#if VELMORA_FOUR_LANES
// Widen's first whole W samples at a time, W four or eight, for a stride
// of 1 or 2; returns how many it did (nothing past the last sample is
// read). The vectors move by plain copies: clang will not pass them by
// value to Load and Put, which are not compiled for these lanes.
template <int W>
[[gnu::always_inline]] inline std::int32_t WidenOf(const float* from, std::ptrdiff_t stride,
                                                   double* to, std::int32_t n) {
  using F = typename FloatLanes<W>::V;
  using D = typename Wide<W>::V;
  std::int32_t k = 0;
  if (stride == 1) {
    for (; k + W <= n; k += W) {
      F v;
      std::memcpy(&v, from + k, sizeof v);
      const D wide = __builtin_convertvector(v, D);
      std::memcpy(to + k, &wide, sizeof wide);
    }
  } else if (stride == 2) {
    for (; k + W + 1 <= n; k += W) {
      typename FloatLanes<2 * W>::V v;
      std::memcpy(&v, from + 2 * k, sizeof v);
      F even;
      if constexpr (W == 8) {
        even = __builtin_shufflevector(v, v, 0, 2, 4, 6, 8, 10, 12, 14);
      } else {
        even = __builtin_shufflevector(v, v, 0, 2, 4, 6);
      }
      const D wide = __builtin_convertvector(even, D);
      std::memcpy(to + k, &wide, sizeof wide);
    }
  }
  return k;
}

// The split's first whole 2 W places from an even one: from[k] to
// even[k / 2] or odd[k / 2] by its parity. Returns how many it did.
template <int W>
[[gnu::always_inline]] inline std::int32_t SplitOf(const double* from, double* even, double* odd,
                                                   std::int32_t n) {
  using D = typename Wide<W>::V;
  std::int32_t k = 0;
  for (; k + 2 * W <= n; k += 2 * W) {
    D a, b, evens, odds;
    std::memcpy(&a, from + k, sizeof a);
    std::memcpy(&b, from + k + W, sizeof b);
    if constexpr (W == 8) {
      evens = __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14);
      odds = __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15);
    } else {
      evens = __builtin_shufflevector(a, b, 0, 2, 4, 6);
      odds = __builtin_shufflevector(a, b, 1, 3, 5, 7);
    }
    std::memcpy(even + k / 2, &evens, sizeof evens);
    std::memcpy(odd + k / 2, &odds, sizeof odds);
  }
  return k;
}

VELMORA_EIGHT_LANES_TARGET std::int32_t WidenEights(const float* from, std::ptrdiff_t stride,
                                                    double* to, std::int32_t n) {
  return WidenOf<8>(from, stride, to, n);
}

VELMORA_FOUR_LANES_TARGET std::int32_t WidenFours(const float* from, std::ptrdiff_t stride,
                                                  double* to, std::int32_t n) {
  return WidenOf<4>(from, stride, to, n);
}

VELMORA_EIGHT_LANES_TARGET std::int32_t SplitSixteens(const double* from, double* even, double* odd,
                                                      std::int32_t n) {
  return SplitOf<8>(from, even, odd, n);
}

VELMORA_FOUR_LANES_TARGET std::int32_t SplitEights(const double* from, double* even, double* odd,
                                                   std::int32_t n) {
  return SplitOf<4>(from, even, odd, n);
}
#endif

// to[k] = from[k * stride] for n samples, several at a time where the
// stride is 1 or 2 (one channel of an interleaved pair).
void Widen(const float* from, std::ptrdiff_t stride, double* to, std::int32_t n) {
  std::int32_t k = 0;
#if VELMORA_FOUR_LANES
  if (maths::lanes::EightLanes()) {
    k = WidenEights(from, stride, to, n);
  } else if (maths::lanes::FourLanes()) {
    k = WidenFours(from, stride, to, n);
  }
#endif
  if (stride == 1) {
    for (; k + 2 <= n; k += 2) {
      Put(to + k, __builtin_convertvector(Load<FloatPair>(from + k), DoublePair));
    }
  } else if (stride == 2) {
    // Four floats are read for two samples: the last ones go one at a time,
    // so that nothing past the last sample is read.
    for (; k + 3 <= n; k += 2) {
      const FloatQuad q = Load<FloatQuad>(from + 2 * k);
      Put(to + k, __builtin_convertvector(__builtin_shufflevector(q, q, 0, 2), DoublePair));
    }
  }
  for (; k < n; ++k) to[k] = from[k * stride];
}

// to[2k] = first[k] and to[2k + 1] = second[k] as floats, for k < n (n
// even): the two phases of the inputs at twice the rate, or the two
// channels of an interleaved pair.
void PutInterleaved(float* to, const double* first, const double* second, int n) {
  for (int k = 0; k < n; k += 2) {
    const FloatPair a = __builtin_convertvector(Load<DoublePair>(first + k), FloatPair);
    const FloatPair b = __builtin_convertvector(Load<DoublePair>(second + k), FloatPair);
    Put(to + 2 * k, __builtin_shufflevector(a, b, 0, 2, 1, 3));
  }
}

// to[k] = from[k] as floats, for k < n (n even).
void PutPlain(float* to, const double* from, int n) {
  for (int k = 0; k < n; k += 2) {
    Put(to + k, __builtin_convertvector(Load<DoublePair>(from + k), FloatPair));
  }
}

}  // namespace

void PolyphaseResampler::Take(const float* x, std::ptrdiff_t stride, std::int32_t n) {
  const std::int32_t first = write_ + 1;
  double* const to = history_.get() + first;
  Widen(x, stride, to, n);
  write_ += n;
  if (split_ == nullptr) return;
  // Place p goes to the half of its parity, at p / 2: the samples of each
  // parity go side by side. From an even place on they go in pairs of
  // places, two pairs at a time.
  std::int32_t k = 0;
  if ((first & 1) != 0 && n > 0) Store(first, to[k++]);
  double* const even = split_.get() + (first + k) / 2;
  double* const odd = even + historySize_ / 2;
#if VELMORA_FOUR_LANES
  if (maths::lanes::EightLanes()) {
    k += SplitSixteens(to + k, even, odd, n - k);
  } else if (maths::lanes::FourLanes()) {
    k += SplitEights(to + k, even, odd, n - k);
  }
#endif
  std::int32_t j = (k - (first & 1)) / 2;
  for (; k + 4 <= n; k += 4, j += 2) {
    const DoublePair a = Load<DoublePair>(to + k);
    const DoublePair b = Load<DoublePair>(to + k + 2);
    Put(even + j, __builtin_shufflevector(a, b, 0, 2));
    Put(odd + j, __builtin_shufflevector(a, b, 1, 3));
  }
  for (; k < n; ++k) Store(first + k, to[k]);
}

void PolyphaseResampler::Shift() {
  // Keep the newest N - 1 samples at the start and go on after them.
  const std::int32_t keep = taps_ - 1;
  std::memmove(history_.get(), history_.get() + write_ + 1 - keep,
               sizeof(double) * static_cast<std::size_t>(keep));
  write_ = keep - 1;
  if (split_ != nullptr) {
    for (std::int32_t place = 0; place < keep; ++place) Store(place, history_[place]);
  }
}

float PolyphaseResampler::Coefficient(std::int32_t phase, std::int32_t tap) const {
  if (table_ == nullptr || phase < 0 || phase >= up_ || tap < 0 || tap >= taps_) return 0.0f;
  return static_cast<float>(table_[static_cast<std::size_t>(phase) * taps_ + tap]);
}

std::int32_t PolyphaseResampler::RunLanes(PolyphaseResampler* const* lanes, int laneCount,
                                          float* const* out, std::ptrdiff_t outStride,
                                          const float* const* in, std::ptrdiff_t inStride,
                                          std::int32_t count) {
  PolyphaseResampler& first = *lanes[0];
  const std::int32_t taps = first.taps_;
  const std::int32_t up = first.up_;
  const std::int32_t down = first.down_;
  const std::int32_t size = first.historySize_;
  const double* history[kMaxLanes] = {};
  const double* split[kMaxLanes] = {};
  for (int c = 0; c < laneCount; ++c) {
    history[c] = lanes[c]->history_.get();
    split[c] = lanes[c]->split_.get();
  }
  const double* table = first.table_.get();
  const double* doubled = first.doubled_.get();

  // Output o takes phase o mod L and has as newest input (o div L) * M +
  // (phase * M) div L, counted from the first input of this call.
  const auto newest = [&](std::int64_t o) {
    const auto phase = static_cast<std::int32_t>(o % up);
    return (o / up) * down + static_cast<std::int64_t>(phase) * down / up;
  };
  const auto put = [&](int c, std::int64_t o, double value) {
    out[c][o * outStride] = static_cast<float>(value);
  };

  // Two channels that go into one interleaved pair.
  const bool interleavedPair = laneCount == 2 && outStride == 2 && out[1] == out[0] + 1;

  std::int64_t o = 0;
  std::int32_t taken = 0;
  while (taken < count) {
    if (first.write_ == size - 1) {
      for (int c = 0; c < laneCount; ++c) lanes[c]->Shift();
    }
    const std::int32_t chunk = std::min(size - 1 - first.write_, count - taken);
    for (int c = 0; c < laneCount; ++c) {
      PolyphaseResampler& r = *lanes[c];
      r.Take(in[c] + taken * inStride, inStride, chunk);
    }
    taken += chunk;

    // Every output whose newest input has arrived; its window ends there.
    const std::int32_t write = first.write_;
    // The first input of the window whose newest input is `last`.
    const auto start = [&](std::int64_t last) {
      return static_cast<std::ptrdiff_t>(write - (taken - 1 - last) - (taps - 1));
    };
    // A batch's outputs, G groups of W lanes in each channel: at twice the
    // rate, phase j of input W g + lane; at half the rate, output W g + lane.
    const auto putUp = [&]<int G, int W>(const double (&result)[kMaxLanes][G][2][W]) {
      for (int c = 0; c < laneCount; ++c) {
        for (int g = 0; g < G; ++g) {
          if (outStride == 1) {
            PutInterleaved(out[c] + o + 2 * W * g, result[c][g][0], result[c][g][1], W);
            continue;
          }
          for (int lane = 0; lane < W; ++lane) {
            const std::int64_t input = o + 2 * (W * g + lane);
            put(c, input, result[c][g][0][lane]);
            put(c, input + 1, result[c][g][1][lane]);
          }
        }
      }
      o += 2 * W * G;
    };
    const auto putDown = [&]<int G, int W>(const double (&result)[kMaxLanes][G][W]) {
      if (interleavedPair) {
        for (int g = 0; g < G; ++g) {
          PutInterleaved(out[0] + 2 * (o + W * g), result[0][g], result[1][g], W);
        }
        o += W * G;
        return;
      }
      for (int c = 0; c < laneCount; ++c) {
        for (int g = 0; g < G; ++g) {
          if (outStride == 1) {
            PutPlain(out[c] + o + W * g, result[c][g], W);
            continue;
          }
          for (int lane = 0; lane < W; ++lane) put(c, o + W * g + lane, result[c][g][lane]);
        }
      }
      o += W * G;
    };
    // Whole batches of G groups of W lanes, by the kernels for two
    // channels and for one, for as long as a batch's last output has its
    // newest input.
    const auto upBatches = [&]<int G, int W>(auto both, auto one, const double* phases) {
      while (Newest<2, 1>(o + 2 * W * G - 1) < taken) {
        double result[kMaxLanes][G][2][W];
        const std::ptrdiff_t s = start(Newest<2, 1>(o));
        (laneCount == 2 ? both : one)(history, s, phases, taps, result);
        putUp(result);
      }
    };
    const auto downBatches = [&]<int G, int W>(auto both, auto one, const double* phases) {
      while (Newest<1, 2>(o + W * G - 1) < taken) {
        double result[kMaxLanes][G][W];
        const std::ptrdiff_t s = start(Newest<1, 2>(o));
        (laneCount == 2 ? both : one)(split, size / 2, s, phases, taps, result);
        putDown(result);
      }
    };
    const bool twice = up == 2 && down == 1;
    const bool half = up == 1 && down == 2 && split[0] != nullptr;
    (void)upBatches;
    (void)downBatches;
    (void)twice;
    (void)half;
#if VELMORA_FOUR_LANES
    // Stretch-major batches first, for as long as W stretches of at least
    // a few outputs have their newest inputs, where the outputs of each
    // channel lie side by side (or, at half the rate, the two channels
    // interleave): eight lanes where the processor has them, else four.
    bool stretches = maths::lanes::FourLanes();
    for (int c = 0; c < laneCount; ++c) stretches = stretches && lanes[c]->rows_ != nullptr;
    const bool eight = maths::lanes::EightLanes();
    const std::int32_t w = eight ? 8 : 4;
    // The most outputs per stretch, and the multiple they come in.
    const auto stretch = [w](std::int64_t ready, std::int32_t multiple) {
      return static_cast<std::int32_t>(std::min<std::int64_t>(kStretch, ready / w) / multiple *
                                       multiple);
    };
    if (stretches && twice && outStride == 1) {
      for (std::int32_t k; (k = stretch(taken - Newest<2, 1>(o), 4)) >= 4;) {
        const std::ptrdiff_t s = start(Newest<2, 1>(o));
        for (int c = 0; c < laneCount; ++c) {
          double* rows = lanes[c]->rows_;
          if (eight) {
            Transpose(history[c] + s, k, k + taps - 1, rows);
            UpStretches(rows, k, table, taps, out[c] + o);
          } else {
            TransposeFour(history[c] + s, k, k + taps - 1, rows);
            UpStretchesFour(rows, k, table, taps, out[c] + o);
          }
        }
        o += 2 * w * static_cast<std::int64_t>(k);
      }
    } else if (stretches && half && (outStride == 1 || interleavedPair)) {
      for (std::int32_t k; (k = stretch(taken / 2 - o, 8)) >= 8;) {
        // Tap 2m of output o sits at place s + 2m, tap 2m + 1 after it.
        const std::ptrdiff_t s = start(Newest<1, 2>(o));
        const std::ptrdiff_t evenAt = (s & 1) != 0 ? size / 2 + (s - 1) / 2 : s / 2;
        const std::ptrdiff_t oddAt = (s & 1) != 0 ? (s + 1) / 2 : size / 2 + s / 2;
        const double* even[kMaxLanes] = {};
        const double* odd[kMaxLanes] = {};
        for (int c = 0; c < laneCount; ++c) {
          double* rows = lanes[c]->rows_;
          double* oddRows = rows + w * static_cast<std::ptrdiff_t>(kStretch + taps);
          const auto transpose = eight ? Transpose : TransposeFour;
          transpose(split[c] + evenAt, k, k + (taps - 1) / 2, rows);
          transpose(split[c] + oddAt, k, k + (taps - 2) / 2, oddRows);
          even[c] = rows;
          odd[c] = oddRows;
        }
        if (interleavedPair) {
          (eight ? DownStretches<2> : DownStretchesFour<2>)(even, odd, k, table, taps,
                                                            out[0] + 2 * o);
        } else {
          for (int c = 0; c < laneCount; ++c) {
            (eight ? DownStretches<1> : DownStretchesFour<1>)(even + c, odd + c, k, table, taps,
                                                              out[c] + o);
          }
        }
        o += w * static_cast<std::int64_t>(k);
      }
    }
    if (maths::lanes::EightLanes() && twice) {
      upBatches.template operator()<2, 8>(UpBatchWidest<2, 2>, UpBatchWidest<1, 2>, table);
    } else if (maths::lanes::EightLanes() && half) {
      downBatches.template operator()<3, 8>(DownBatchWidest<2, 3>, DownBatchWidest<1, 3>, table);
    }
    if (maths::lanes::FourLanes() && twice) {
      upBatches.template operator()<3, 4>(UpBatchWide<2, 3>, UpBatchWide<1, 3>, table);
    } else if (maths::lanes::FourLanes() && half) {
      downBatches.template operator()<5, 4>(DownBatchWide<2, 5>, DownBatchWide<1, 5>, table);
    }
#endif
#if defined(__SSE2__)
    if (twice) {
      upBatches.template operator()<2, 2>(UpBatch<2, 2>, UpBatch<1, 2>, doubled);
    } else if (half) {
      downBatches.template operator()<3, 2>(DownBatch<2, 3>, DownBatch<1, 3>, doubled);
    }
#else
    (void)doubled;
#endif
    while (newest(o) < taken) {
      const double* phaseTaps = table + static_cast<std::size_t>(o % up) * taps;
      const std::ptrdiff_t s = start(newest(o));
      for (int c = 0; c < laneCount; ++c) put(c, o, Dot(history[c] + s, phaseTaps, taps));
      ++o;
    }
  }
  return static_cast<std::int32_t>(o);
}

std::int32_t PolyphaseResampler::Run(float* out, std::ptrdiff_t outStride, const float* in,
                                     std::ptrdiff_t inStride, std::int32_t count) {
  if (table_ == nullptr || count <= 0) return 0;
  PolyphaseResampler* lanes[1] = {this};
  float* outs[1] = {out};
  const float* ins[1] = {in};
  return RunLanes(lanes, 1, outs, outStride, ins, inStride, count);
}

std::int32_t PolyphaseResampler::RunPair(PolyphaseResampler& left, PolyphaseResampler& right,
                                         float* outLeft, float* outRight,
                                         std::ptrdiff_t outStride, const float* inLeft,
                                         const float* inRight, std::ptrdiff_t inStride,
                                         std::int32_t count) {
  const bool lockstep = left.table_ != nullptr && right.table_ != nullptr &&
                        left.taps_ == right.taps_ && left.up_ == right.up_ &&
                        left.down_ == right.down_ && left.write_ == right.write_ &&
                        left.historySize_ == right.historySize_ &&
                        std::memcmp(left.table_.get(), right.table_.get(),
                                    sizeof(double) * static_cast<std::size_t>(left.up_) *
                                        static_cast<std::size_t>(left.taps_)) == 0;
  if (!lockstep) {
    const std::int32_t n = left.Run(outLeft, outStride, inLeft, inStride, count);
    right.Run(outRight, outStride, inRight, inStride, count);
    return n;
  }
  if (count <= 0) return 0;
  PolyphaseResampler* lanes[2] = {&left, &right};
  float* outs[2] = {outLeft, outRight};
  const float* ins[2] = {inLeft, inRight};
  return RunLanes(lanes, 2, outs, outStride, ins, inStride, count);
}

}  // namespace velmora::orvane
