// exp and pow several arguments at a time, for loops whose arguments do not
// depend on each other's results. Each lane goes through exactly the
// operations of the one-at-a-time functions in maths.h, in the same order,
// on a vector of doubles the compiler keeps in one register; IEEE-754
// rounds every lane as it would round the lone operation, so each result
// has the same bits as maths::exp or maths::pow of that lane. A lane whose
// argument is outside the common range, or whose cheap pass leaves the
// rounding in doubt, is handed to the one-at-a-time function.
//
// Lanes<2, false> is two lanes in an SSE2 register, for every x86 build.
// Lanes<4, true> is four lanes in an AVX2 register whose exact products'
// rounding errors come from one fused multiply-add each: that error is a
// double exactly (none of the products it is taken of comes near the
// subnormals), so the fused operation returns the very number the split
// products sum to. Its cheap passes also fuse some products into the sums
// that take them (MulAdd); that changes a pass's last bits but not its
// error bound, and where the pass is sure it gives the one correctly
// rounded result, the same bits as two lanes and as maths.h. Its
// functions are meant to be inlined into functions compiled for AVX2 and
// FMA (VELMORA_FOUR_LANES_TARGET), called only where FourLanes() says the
// processor has them. Lanes<8, true> is the same in an AVX-512 register,
// inlined into functions compiled for it (VELMORA_EIGHT_LANES_TARGET) and
// called where EightLanes() says so.
//
// The loops over lanes are unrolled, so that each lane stays in its
// register. Every function the lanes call on vectors is inlined or a
// builtin, in every build type: an out-of-line function would take and
// return the four-lane vectors in the caller's registers only where both
// are compiled for AVX.
//
// Like maths.h, this must be compiled without contraction into fused
// multiply-add (-ffp-contract=off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "maths/maths.h"

// Four lanes where the processor may have AVX2 and FMA and the compiler
// keeps the stack aligned for them: 64-bit x86 outside Windows.
#if defined(__x86_64__) && !defined(_WIN32) && defined(__GNUC__)
#define VELMORA_FOUR_LANES 1
#define VELMORA_FOUR_LANES_TARGET [[gnu::target("avx2,fma")]]
#define VELMORA_EIGHT_LANES_TARGET [[gnu::target("avx2,fma,avx512f,avx512dq")]]
#else
#define VELMORA_FOUR_LANES 0
#endif

namespace velmora::maths {

namespace lanes {

// Whether this build and processor run four lanes; a test may turn them
// off (and on again where the processor has them).
bool FourLanes();
void AllowFourLanes(bool allow);
// Whether the kernels that have an eight-lane form (AVX-512) run it: only
// where four lanes run too, and the processor has it.
bool EightLanes();
void AllowEightLanes(bool allow);

// The constants of the lanes' arithmetic, each in every lane. Kept in
// memory, out of the compiler's sight, each is one whole load; built from
// one double it would cost a load and a shuffle every time.
template <typename D>
struct ConstantsOf {
  D splitter;
  D twoTo52;
  D upperStart;
  D bias;
  D one;
  D two;
  D minusHalf;
  D log3;
  D log4;
  D log5;
  D log6;
  D log7;
  D log8;
  D log9;
  D log10;
  D half;
  D ln2Hi;
  D ln2Lo;
  D invLn2Over256;
  D round;
  D ln2Over256Hi;
  D ln2Over256Mid33;
  D ln2Over256Lo33;
  D exp3;
  D exp4;
  D exp5;
  D exp6;
  D exp7;
  D expError;
  D lowestScale;
  D zero;
  D exponentLimit;
  D expLimit;
  D logError;
  D smallestNormal;
  D largest;
};

// GCC's and Clang's generic vectors: element-wise IEEE arithmetic, the
// same in the native and the mingw-w64 builds.
template <int N>
struct VectorsOf {
  typedef double Doubles __attribute__((vector_size(8 * N)));
  typedef std::uint64_t Words __attribute__((vector_size(8 * N)));
  typedef std::int64_t Integers __attribute__((vector_size(8 * N)));
};

extern const ConstantsOf<VectorsOf<2>::Doubles> kConstants2;
#if VELMORA_FOUR_LANES
extern const ConstantsOf<VectorsOf<4>::Doubles> kConstants4;
extern const ConstantsOf<VectorsOf<8>::Doubles> kConstants8;
#endif

template <int N, bool kFused>
struct Lanes {
  static constexpr int kCount = N;
  using Doubles = typename VectorsOf<N>::Doubles;
  using Words = typename VectorsOf<N>::Words;
  using Integers = typename VectorsOf<N>::Integers;

  struct Sum {
    Doubles hi;
    Doubles lo;
  };

  [[gnu::always_inline]] static constexpr Doubles Both(double v) {
#if !defined(__clang__)
    // One broadcast of a value known only when it runs: GCC 12, left to
    // itself, sets the eight lanes one masked broadcast at a time.
    if constexpr (N == 8) {
      if (!std::is_constant_evaluated() && !__builtin_constant_p(v)) {
        Doubles r;
        asm("vbroadcastsd %1, %0" : "=v"(r) : "v"(v));
        return r;
      }
    }
#endif
    if constexpr (N == 2) {
      return Doubles{v, v};
    } else if constexpr (N == 4) {
      return Doubles{v, v, v, v};
    } else {
      return Doubles{v, v, v, v, v, v, v, v};
    }
  }
  [[gnu::always_inline]] static Doubles Load(const double* p) {
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  [[gnu::always_inline]] static void Store(double* p, Doubles v) { std::memcpy(p, &v, sizeof v); }
#if !defined(__clang__)
  // Whether all or any of four or eight lanes are set, from their sign bits
  // in one instruction (eight by way of a mask register). It is inline
  // assembly because the wide builtins are refused in functions not
  // compiled for AVX, as these members are; they only ever end up inlined
  // into functions that are. GCC, left to itself, tests the lanes one at a
  // time.
  static constexpr bool kSigns = N >= 4;
  [[gnu::always_inline]] static int Signs(Integers m) {
    if constexpr (N == 8) {
      unsigned char bits;
      asm("vpmovq2m %1, %0" : "=k"(bits) : "v"(m));
      return bits;
    } else {
      int bits;
      asm("vmovmskpd %1, %0" : "=r"(bits) : "x"(m));
      return bits;
    }
  }
  // The fused operations of four or eight lanes as one instruction each,
  // for the same reason; GCC, left to itself, fuses them a lane at a time.
  static constexpr bool kFusedAsm = kFused && N >= 4;
#else
  static constexpr bool kSigns = false;
  static constexpr bool kFusedAsm = false;
#endif
  [[gnu::always_inline]] static bool All(Integers m) {
    if constexpr (kSigns) return Signs(m) == (1 << N) - 1;
    bool all = true;
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) all = all && m[k] != 0;
    return all;
  }
  [[gnu::always_inline]] static bool Any(Integers m) {
    if constexpr (kSigns) return Signs(m) != 0;
    bool any = false;
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) any = any || m[k] != 0;
    return any;
  }

  // Each lane of v as an integer, by way of memory: the loads put them in
  // the integer registers without the vector unit's moves, whose pipes the
  // arithmetic around them keeps busy.
  template <typename V>
  [[gnu::always_inline]] static void Spill(V v, std::int64_t (&lanes)[N]) {
    static_assert(sizeof v == sizeof lanes);
    std::memcpy(lanes, &v, sizeof v);
#if !defined(__clang__)
    asm("" : "+m"(lanes));
#endif
  }

  // Eight lanes from two halves, or four from two pairs: one insertion,
  // where GCC 12 would first copy the low half to clear the register's
  // upper lanes.
  template <typename Whole = Doubles, typename Half>
  [[gnu::always_inline]] static Whole Joined(Half low, Half high) {
    static_assert(N == 8 && sizeof(Half) * 2 == sizeof(Whole));
#if !defined(__clang__)
    Whole joined;
    if constexpr (sizeof(Whole) == 64) {
      asm("vinsertf64x4 $1, %2, %g1, %0" : "=v"(joined) : "v"(low), "v"(high));
    } else {
      asm("vinsertf128 $1, %2, %t1, %0" : "=v"(joined) : "v"(low), "v"(high));
    }
    return joined;
#else
    if constexpr (sizeof(Whole) == 64) {
      return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    } else {
      return __builtin_shufflevector(low, high, 0, 1, 2, 3);
    }
#endif
  }

  // The pairs of doubles at p[0] to p[N - 1], each one whole load, as a
  // vector of their first members and one of their second.
  [[gnu::always_inline]] static Sum Columns(const double* const* p) {
    using Pair = typename VectorsOf<2>::Doubles;
    Pair v[N];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) std::memcpy(&v[k], p[k], sizeof(Pair));
    if constexpr (N == 2) {
      return {__builtin_shufflevector(v[0], v[1], 0, 2), __builtin_shufflevector(v[0], v[1], 1, 3)};
    } else if constexpr (N == 4) {
      const Doubles a = __builtin_shufflevector(v[0], v[2], 0, 1, 2, 3);
      const Doubles b = __builtin_shufflevector(v[1], v[3], 0, 1, 2, 3);
      return {__builtin_shufflevector(a, b, 0, 4, 2, 6), __builtin_shufflevector(a, b, 1, 5, 3, 7)};
    } else {
      using Quad = typename VectorsOf<4>::Doubles;
      const Quad a0 = __builtin_shufflevector(v[0], v[2], 0, 1, 2, 3);
      const Quad a1 = __builtin_shufflevector(v[4], v[6], 0, 1, 2, 3);
      const Quad b0 = __builtin_shufflevector(v[1], v[3], 0, 1, 2, 3);
      const Quad b1 = __builtin_shufflevector(v[5], v[7], 0, 1, 2, 3);
      const Doubles a = Joined(a0, a1);
      const Doubles b = Joined(b0, b1);
      return {__builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14),
              __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15)};
    }
  }

  // The doubles *p[0] to *p[N - 1] as a vector: two to a pair, the pairs
  // joined, where GCC 12 would set eight lanes one masked load at a time.
  [[gnu::always_inline]] static Doubles Each(const double* const* p) {
    using Pair = typename VectorsOf<2>::Doubles;
    Pair v[N / 2];
    #pragma GCC unroll 4
    for (int k = 0; k < N / 2; ++k) v[k] = Pair{*p[2 * k], *p[2 * k + 1]};
    if constexpr (N == 2) {
      return v[0];
    } else if constexpr (N == 4) {
      return __builtin_shufflevector(v[0], v[1], 0, 1, 2, 3);
    } else {
      using Quad = typename VectorsOf<4>::Doubles;
      return Joined(Joined<Quad>(v[0], v[1]), Joined<Quad>(v[2], v[3]));
    }
  }

  // A comparison's lanes, kept as they are. GCC 12 turns the combinations
  // of eight lanes' comparisons into code a lane at a time where it meets
  // them in a function not compiled for AVX-512, as these members are; it
  // cannot see through this.
  [[gnu::always_inline]] static Integers Mask(Integers m) {
#if !defined(__clang__)
    if constexpr (N == 8) asm("" : "+v"(m));
#endif
    return m;
  }
  // Which lanes passed a comparison of doubles (a NaN fails it): with eight
  // lanes a bit each, as the processor's mask registers hold them, where
  // GCC 12 would move each comparison's mask to a vector and back; else a
  // vector whose passing lanes are all ones.
#if !defined(__clang__)
  static constexpr bool kPassedBits = N == 8;
#else
  static constexpr bool kPassedBits = false;
#endif
  using Passed = std::conditional_t<kPassedBits, unsigned, Integers>;
  // The comparisons' predicates: ordered, but for kUnequal, which a NaN
  // passes, as != does.
  enum class Test {
    kEqual = 0x00,
    kUnequal = 0x04,
    kBelow = 0x11,
    kAtMost = 0x12,
    kAtLeast = 0x1d,
    kAbove = 0x1e
  };
  template <Test kTest>
  [[gnu::always_inline]] static Passed Compare(Doubles a, Doubles b) {
    if constexpr (kPassedBits) {
      unsigned char bits;
      asm("vcmppd %3, %2, %1, %0" : "=k"(bits) : "v"(a), "vm"(b), "i"(static_cast<int>(kTest)));
      return bits;
    } else if constexpr (kTest == Test::kEqual) {
      return Mask(a == b);
    } else if constexpr (kTest == Test::kUnequal) {
      return Mask(a != b);
    } else if constexpr (kTest == Test::kBelow) {
      return Mask(a < b);
    } else if constexpr (kTest == Test::kAtMost) {
      return Mask(a <= b);
    } else if constexpr (kTest == Test::kAtLeast) {
      return Mask(a >= b);
    } else {
      return Mask(a > b);
    }
  }
  [[gnu::always_inline]] static bool AllPassed(Passed p) {
    if constexpr (kPassedBits) {
      return p == (1u << N) - 1;
    } else {
      return All(p);
    }
  }
  [[gnu::always_inline]] static bool LanePassed(Passed p, int k) {
    if constexpr (kPassedBits) {
      return (p >> k & 1) != 0;
    } else {
      return p[k] != 0;
    }
  }

  // Whether each lane is positive, normal and finite (a NaN is not).
  [[gnu::always_inline]] static Passed Normal(Doubles x) {
    return Compare<Test::kAtLeast>(x, C().smallestNormal) & Compare<Test::kAtMost>(x, C().largest);
  }

  [[gnu::always_inline]] static Words AsWords(Doubles v) { return __builtin_bit_cast(Words, v); }
  [[gnu::always_inline]] static Doubles AsDoubles(Words v) { return __builtin_bit_cast(Doubles, v); }

  [[gnu::always_inline]] static const ConstantsOf<Doubles>& C() {
#if VELMORA_FOUR_LANES
    if constexpr (N == 8) {
      return kConstants8;
    } else if constexpr (N == 4) {
      return kConstants4;
    } else {
      return kConstants2;
    }
#else
    static_assert(N == 2, "four lanes only where the build has them");
    return kConstants2;
#endif
  }

  [[gnu::always_inline]] static Sum FastTwoSum(Doubles a, Doubles b) {
    const Doubles s = a + b;
    const Doubles z = s - a;
    return {s, b - z};
  }

  [[gnu::always_inline]] static Sum TwoSum(Doubles a, Doubles b) {
    const Doubles s = a + b;
    const Doubles bb = s - a;
    const Doubles e = (a - (s - bb)) + (b - bb);
    return {s, e};
  }

  [[gnu::always_inline]] static Sum Split(Doubles a) {
    const Doubles t = C().splitter * a;
    const Doubles hi = t - (t - a);
    return {hi, a - hi};
  }

  // a * b - p, exactly, for p = a * b rounded.
  [[gnu::always_inline]] static Doubles ProductError(Doubles a, Doubles b, Doubles p) {
    if constexpr (kFusedAsm) {
      // One instruction: GCC leaves some of the lane loop below to one
      // lane at a time.
      return Fused<Form::kMulSub>(a, b, p);
    } else if constexpr (kFused) {
      Doubles e;
      #pragma GCC unroll 8
      for (int k = 0; k < N; ++k) e[k] = __builtin_fma(a[k], b[k], -p[k]);
      return e;
    } else {
      const Sum as = Split(a);
      const Sum bs = Split(b);
      return ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    }
  }

  // a * b + c, a * b - c and c - a * b: one fused operation each where the
  // lanes have it, else a product and a sum, as written. Only the cheap
  // passes use them, and only where their error bounds hold either way:
  // fusing leaves out the product's rounding and keeps the sum's, of the
  // same size. A pass that is sure then gives the one correctly rounded
  // result, the same bits whichever way it went.
  enum class Form { kMulAdd, kMulSub, kSubMul };
  template <Form kForm>
  [[gnu::always_inline]] static Doubles Fused(Doubles a, Doubles b, Doubles c) {
    if constexpr (kFusedAsm) {
      // c is the one the instruction overwrites: often a product or sum
      // that is not needed after, where a or b would have to be copied.
      if constexpr (kForm == Form::kMulAdd) {
        asm("vfmadd231pd %2, %1, %0" : "+v"(c) : "v"(a), "vm"(b));
      } else if constexpr (kForm == Form::kMulSub) {
        asm("vfmsub231pd %2, %1, %0" : "+v"(c) : "v"(a), "vm"(b));
      } else {
        asm("vfnmadd231pd %2, %1, %0" : "+v"(c) : "v"(a), "vm"(b));
      }
      return c;
    } else if constexpr (kFused) {
      Doubles r;
      #pragma GCC unroll 8
      for (int k = 0; k < N; ++k) {
        r[k] = __builtin_fma(kForm == Form::kSubMul ? -a[k] : a[k], b[k],
                             kForm == Form::kMulSub ? -c[k] : c[k]);
      }
      return r;
    } else if constexpr (kForm == Form::kMulAdd) {
      return a * b + c;
    } else if constexpr (kForm == Form::kMulSub) {
      return a * b - c;
    } else {
      return c - a * b;
    }
  }

  [[gnu::always_inline]] static Doubles MulAdd(Doubles a, Doubles b, Doubles c) {
    return Fused<Form::kMulAdd>(a, b, c);
  }
  [[gnu::always_inline]] static Doubles MulSub(Doubles a, Doubles b, Doubles c) {
    return Fused<Form::kMulSub>(a, b, c);
  }
  [[gnu::always_inline]] static Doubles SubMul(Doubles c, Doubles a, Doubles b) {
    return Fused<Form::kSubMul>(a, b, c);
  }

  // a * a - square, exactly, for square = a * a rounded.
  [[gnu::always_inline]] static Doubles SquareError(Doubles a, Doubles square) {
    if constexpr (kFused) {
      return ProductError(a, a, square);
    } else {
      const Sum halves = Split(a);
      return ((halves.hi * halves.hi - square) + C().two * halves.hi * halves.lo) +
             halves.lo * halves.lo;
    }
  }

  [[gnu::always_inline]] static Sum TwoProduct(Doubles a, Doubles b) {
    const Doubles p = a * b;
    return {p, ProductError(a, b, p)};
  }

  // detail::LogFast, lane by lane; every lane positive and normal.
  [[gnu::always_inline]] static Sum LogFast(Doubles x) {
    using namespace detail;
    const Words u = AsWords(x);
    std::int64_t bits[N];
    Spill(u, bits);
    const double* at[N];
    const double* lows[N];
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      const LogEntry& entry =
          kLogTable[static_cast<std::uint64_t>(bits[k]) >> 44 & (kLogTableSize - 1)];
      at[k] = &entry.r;
      lows[k] = &entry.minusLog.lo;
    }
    const Doubles minusLogLo = Each(lows);
    // r and the high part of -log r side by side in each entry.
    static_assert(offsetof(LogEntry, minusLog) == sizeof(double));
    const Sum column = Columns(at);
    const Doubles r = column.hi;
    const Doubles minusLogHi = column.lo;
    const Words mantissa = (u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    const Doubles m = AsDoubles(mantissa);
    // The exponent as a double, exactly: its field placed under 2^52's bits.
    // The table counts it one higher from entry kLogUpperStart, where m
    // passes 1 + kLogUpperStart / 256.
    const Doubles field = AsDoubles((u >> 52) | Bits(0x1p52)) - C().twoTo52;
    const Integers upperHalf = Mask(m >= C().upperStart);
    const Doubles ed = (field - C().bias) + AsDoubles(__builtin_bit_cast(Words, upperHalf) & Bits(1.0));
    const Doubles upper = AsDoubles(mantissa & ~0xfffffULL);
    const Doubles lower = m - upper;
    // upper * r is exact, so fused or not the difference is the same.
    const Sum z = TwoSum(MulSub(upper, r, C().one), lower * r);
    const Doubles zh = z.hi;

    const Doubles square = zh * zh;
    const Doubles squareError = SquareError(zh, square);
    const Sum c = FastTwoSum(zh, C().minusHalf * square);
    const Doubles fourth = square * square;
    const Doubles series =
        MulAdd(fourth,
               MulAdd(square, MulAdd(zh, C().log10, C().log9), MulAdd(zh, C().log8, C().log7)),
               MulAdd(square, MulAdd(zh, C().log6, C().log5), MulAdd(zh, C().log4, C().log3)));
    const Doubles small =
        c.lo + MulAdd(square * zh, series, SubMul(SubMul(z.lo, zh, z.lo), C().half, squareError));

    const Sum a = TwoSum(ed * C().ln2Hi, minusLogHi);
    const Sum b = TwoSum(a.hi, c.hi);
    return FastTwoSum(b.hi, b.lo + (a.lo + (minusLogLo + MulAdd(ed, C().ln2Lo, small))));
  }

  // detail::ExpFast, lane by lane, for |xh| < 708: the results, with `sure`
  // passed in each lane whose rounding the cheap pass settles.
  [[gnu::always_inline]] static Doubles ExpFast(Doubles xh, Doubles xl, Doubles slack,
                                                Passed& sure) {
    using namespace detail;
    constexpr double kRound = 0x1.8p52;
    const Doubles shifted = MulAdd(xh, C().invLn2Over256, C().round);
    const Doubles kd = shifted - C().round;
    // kd is an integer far below 2^51, so the shifted value's low bits hold it.
    const Integers k = __builtin_bit_cast(Integers, AsWords(shifted) - Bits(kRound));
    const Integers e = k >> 8;
    // The first two products are exact, fused or not.
    const Doubles t = SubMul(xh, kd, C().ln2Over256Hi);
    const Sum r = TwoSum(t, -(kd * C().ln2Over256Mid33));
    const Doubles rh = r.hi;
    const Doubles rl = SubMul(r.lo, kd, C().ln2Over256Lo33) + xl;
    const Doubles r2 = rh * rh;
    const Doubles series =
        MulAdd(r2, MulAdd(r2, MulAdd(rh, C().exp7, C().exp6), MulAdd(rh, C().exp5, C().exp4)),
               MulAdd(rh, C().exp3, C().half));
    const Doubles w = rl + MulAdd(r2, series, rh * rl);
    std::int64_t j[N];
    Spill(k, j);
    const double* at[N];
    #pragma GCC unroll 8
    for (int lane = 0; lane < N; ++lane) at[lane] = &kExp2Table[j[lane] & (kExpTableSize - 1)].hi;
    const Sum entries = Columns(at);
    const Doubles th = entries.hi;
    const Doubles tl = entries.lo;
    const Sum p = TwoProduct(th, rh);
    const Sum v = FastTwoSum(th, p.hi);
    const Doubles lo = v.lo + (p.lo + (tl + MulAdd(th, w, tl * rh)));
    const Doubles bound = C().expError + slack;
    const Doubles above = v.hi + (lo + bound);
    const Doubles below = v.hi + (lo - bound);
    // e >= -1021, told from kd as doubles compare (SSE2 has no 64-bit one).
    sure = Compare<Test::kEqual>(above, below) & Compare<Test::kAtLeast>(kd, C().lowestScale);
    // Lanes that are not sure may hold any exponent; their scale is unused.
    const Words scale = __builtin_bit_cast(Words, e + 1023) << 52;
    return above * AsDoubles(scale);
  }

  // Whether every lane of y is nonzero, below 2^63 in magnitude and not 2,
  // in comparisons of doubles (a NaN fails them).
  [[gnu::always_inline]] static Passed CommonExponents(Doubles y) {
    const Doubles ay = AsDoubles(AsWords(y) & detail::kAbsMask);
    return Compare<Test::kAbove>(ay, C().zero) & Compare<Test::kBelow>(ay, C().exponentLimit) &
           Compare<Test::kUnequal>(y, C().two);
  }

  // pow's common path from log x (in l) on: y times it, and exp of that.
  [[gnu::always_inline]] static Doubles PowFromLog(Doubles x, Doubles y, Sum l) {
    Sum t = TwoProduct(y, l.hi);
    t.lo = MulAdd(y, l.lo, t.lo);
    const Doubles magnitude = AsDoubles(AsWords(t.hi) & detail::kAbsMask);
    const Passed inRange = Compare<Test::kBelow>(magnitude, C().expLimit);
    Passed sure;
    Doubles result = ExpFast(t.hi, t.lo, magnitude * C().logError, sure);
    sure &= inRange;
    if (AllPassed(sure)) return result;
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      if (!LanePassed(sure, k)) result[k] = maths::pow(x[k], y[k]);
    }
    return result;
  }

  // maths::pow of each lane.
  [[gnu::always_inline]] static Doubles Pow(Doubles x, Doubles y) {
    // PowCommon in every lane, in comparisons of doubles (any NaN fails them).
    const Passed common = Normal(x) & CommonExponents(y);
    if (!AllPassed(common)) {
      Doubles result;
      #pragma GCC unroll 8
      for (int k = 0; k < N; ++k) result[k] = maths::pow(x[k], y[k]);
      return result;
    }
    return PowFromLog(x, y, LogFast(x));
  }

  // maths::exp of each lane.
  [[gnu::always_inline]] static Doubles Exp(Doubles x) {
    const Doubles magnitude = AsDoubles(AsWords(x) & detail::kAbsMask);
    if (!AllPassed(Compare<Test::kBelow>(magnitude, C().expLimit))) {
      Doubles result;
      #pragma GCC unroll 8
      for (int k = 0; k < N; ++k) result[k] = maths::exp(x[k]);
      return result;
    }
    Passed sure;
    Doubles result = ExpFast(x, C().zero, C().zero, sure);
    if (AllPassed(sure)) return result;
    #pragma GCC unroll 8
    for (int k = 0; k < N; ++k) {
      if (!LanePassed(sure, k)) result[k] = maths::exp(x[k]);
    }
    return result;
  }

  // Powers of one base, its logarithm taken once: Raise gives
  // maths::pow(base, y[k]) in each lane k. Like the lanes' functions, it is
  // built inline, in the caller's instruction set.
  class PowersOf {
   public:
    [[gnu::always_inline]] explicit PowersOf(double base)
        : base_(base),
          common_(detail::Bits(base) - detail::kMinNormal <
                  detail::kInfinity - detail::kMinNormal) {
      if (common_) {
        const detail::DoubleDouble l = detail::LogFast(base);
        log_ = {Both(l.hi), Both(l.lo)};
      }
    }

    [[gnu::always_inline]] Doubles Raise(Doubles y) const {
      if (!common_ || !AllPassed(CommonExponents(y))) {
        Doubles result;
        #pragma GCC unroll 8
        for (int k = 0; k < N; ++k) result[k] = maths::pow(base_, y[k]);
        return result;
      }
      return PowFromLog(Both(base_), y, log_);
    }

   private:
    double base_;
    bool common_;
    Sum log_{};
  };

  // out[i] = pow(x[i], y) * factor for each x[i] above the threshold and 1
  // for the others, as a compressor's gain follows its envelope; lanes
  // with a value above the threshold are raised together, a lane at or
  // under it raising 1 instead and keeping 1. The logarithms of a stretch
  // come first and their exponentials after: each loop is short enough for
  // the processor to overlap several of its turns.
  [[gnu::always_inline]] static void RaiseAbove(const double* x, double* out, std::int32_t n,
                                                double threshold, double y, double factor) {
    constexpr std::int32_t kStretch = 64 * N;
    enum : unsigned char { kNone, kCommon, kAlone };
    alignas(8 * N) double logHi[kStretch];
    alignas(8 * N) double logLo[kStretch];
    unsigned char kind[kStretch / N];
    const bool commonExponent = AllPassed(CommonExponents(Both(y)));
    std::int32_t i = 0;
    while (i + N <= n) {
      const std::int32_t stretch = (n - i) / N * N < kStretch ? (n - i) / N * N : kStretch;
      for (std::int32_t j = 0; j < stretch; j += N) {
        const Doubles v = Load(x + i + j);
        const Integers above = v > Both(threshold);
        unsigned char& k = kind[j / N];
        if (!Any(above)) {
          k = kNone;
          continue;
        }
        const Doubles b = above ? v : Both(1.0);
        if (!commonExponent || !AllPassed(Normal(b))) {
          k = kAlone;
          continue;
        }
        k = kCommon;
        const Sum l = LogFast(b);
        Store(logHi + j, l.hi);
        Store(logLo + j, l.lo);
      }
      for (std::int32_t j = 0; j < stretch; j += N) {
        const unsigned char k = kind[j / N];
        if (k == kNone) {
          Store(out + i + j, Both(1.0));
          continue;
        }
        const Doubles v = Load(x + i + j);
        const Integers above = v > Both(threshold);
        const Doubles b = above ? v : Both(1.0);
        const Doubles raised = k == kCommon
                                   ? PowFromLog(b, Both(y), Sum{Load(logHi + j), Load(logLo + j)})
                                   : Pow(b, Both(y));
        Store(out + i + j, above ? raised * Both(factor) : Both(1.0));
      }
      i += stretch;
    }
    for (; i < n; ++i) out[i] = x[i] > threshold ? maths::pow(x[i], y) * factor : 1.0;
  }
};

// Frames that follow(i) works out one at a time, stored in x[i], with
// work beside them a lane set of kN frames at a time: work.Set(at) for the
// set at x[at], once the next set has been followed, so that the processor
// has it to do while it waits on each frame's result; then work.Frame(i)
// for each frame after the last whole set. follow runs as a copy held in
// locals and is given back at the end: an envelope it carries by value
// then stays in a register, where one it reached through a reference would
// go to memory and back on every frame, as any store might be to it. The
// frames go to x one at a time and are read back as a lane set: gathering
// them in a register would take shuffles from the vector unit that the
// work keeps busy.
template <int kN, typename Follow, typename Work>
[[gnu::always_inline]] inline void FollowBeside(double* x, std::int32_t n, Follow& follow,
                                                const Work& work) {
  Follow f = follow;
  std::int32_t i = 0;
  for (; i + kN <= n; i += kN) {
    #pragma GCC unroll 8
    for (int k = 0; k < kN; ++k) x[i + k] = f(i + k);
    if (i > 0) work.Set(i - kN);
  }
  if (i > 0) work.Set(i - kN);
  for (; i < n; ++i) {
    x[i] = f(i);
    work.Frame(i);
  }
  follow = f;
}

// Two works beside the same frames (FollowBeside), the first then the
// second on each lane set and each frame after the last.
template <typename First, typename Second>
struct BothBeside {
  First first;
  Second second;

  [[gnu::always_inline]] void Set(std::int32_t at) const {
    first.Set(at);
    second.Set(at);
  }
  [[gnu::always_inline]] void Frame(std::int32_t i) const {
    first.Frame(i);
    second.Frame(i);
  }
};

using Pairs = Lanes<2, false>;
using Quads = Lanes<4, true>;
using Octets = Lanes<8, true>;

void RaiseAboveFour(const double* x, double* out, std::int32_t n, double threshold, double y,
                    double factor);

}  // namespace lanes

// The two-lane names the engines and tests use.
namespace pairs {

using Doubles = lanes::Pairs::Doubles;
using Words = lanes::Pairs::Words;
using Integers = lanes::Pairs::Integers;

constexpr Doubles Both(double v) { return lanes::Pairs::Both(v); }

// Whether pow(x, y) takes the common path: x positive and normal, y nonzero,
// below 2^63 in magnitude and not 2.
inline bool PowCommon(double x, double y) {
  using namespace detail;
  const std::uint64_t ay = Bits(y) & kAbsMask;
  return Bits(x) - kMinNormal < kInfinity - kMinNormal && ay - 1 < Bits(0x1p63) - 1 && y != 2.0;
}

}  // namespace pairs

// {maths::pow(x[0], y[0]), maths::pow(x[1], y[1])}.
inline pairs::Doubles PowPair(pairs::Doubles x, pairs::Doubles y) { return lanes::Pairs::Pow(x, y); }

// {maths::exp(x[0]), maths::exp(x[1])}.
inline pairs::Doubles ExpPair(pairs::Doubles x) { return lanes::Pairs::Exp(x); }

using PowersOf = lanes::Pairs::PowersOf;

// lanes::Lanes::RaiseAbove, four lanes at a time where the processor can.
inline void RaiseAbove(const double* x, double* out, std::int32_t n, double threshold, double y,
                       double factor) {
#if VELMORA_FOUR_LANES
  if (lanes::FourLanes()) {
    lanes::RaiseAboveFour(x, out, n, threshold, y, factor);
    return;
  }
#endif
  lanes::Pairs::RaiseAbove(x, out, n, threshold, y, factor);
}

}  // namespace velmora::maths
