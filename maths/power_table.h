// A compressor's gains, pow(x, y) * factor for every envelope x above a
// threshold, from tables made for its one exponent y.
//
// log's table splits x = 2^o (1 + z) / r_j exactly, with r_j the j-th
// reciprocal, o the octave it counts and |z| < 2^-8. Then
//
//   pow(x, y) = 2^(y o) * r_j^-y * (1 + z)^y,
//
// the first two factors from tables of double-doubles made once for y (to
// within 2^-79 each, by the accurate exp), and (1 + z)^y from its binomial
// series to z^8. For |y| <= 1 each binomial coefficient is at most 1 in
// magnitude, so the terms left out stay under 2^-71.9. The pass is cheap:
// one product of the tables' values, the series, and one exact product
// with y z, with no logarithm or exponential of its own.
//
// Its result goes through the same rounding test as exp's cheap pass
// (Ziv's strategy): the interval of kPowerTableError about it holds the
// exact power, and where that interval holds a single rounding it is the
// correctly rounded pow(x, y), which is what maths::pow returns too
// (maths::pow misses the correct rounding only where the exact value lies
// far closer to a midpoint than this interval is wide). About one lane in
// seven hundred is left in doubt and handed to maths::pow, as is any lane whose
// octave the table does not hold. So the gains are the bits of
// pow(x, y) * factor, one at a time, in every build.
//
// Like maths.h, this must be compiled without contraction into fused
// multiply-add (-ffp-contract=off).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "maths/pairs.h"

namespace velmora::maths {

// The error of the table's pass, relative to 2^(y o) r_j^-y (which the
// power is within 2^-7.9 of):
//   the tables and their product              2^-77.9
//   the series' terms left out                2^-71.9
//   the low part of z past y zl (2 c2 zh zl)  2^-68.0
//   the series' sum in doubles (c2 rounded,   2^-66.4
//     the coefficients rounded, z^2 rounded)
//   the two sums of the small terms           2^-68.0
//   tl times the small terms, left out        2^-68.9
//   the product with the small terms, and the three sums after the exact
//     product                                  2^-66.8
//   the sums with the bound itself            2^-68.0
// in all under 2^-64.6; the bound is twice that and more. (maths_accuracy
// finds the largest error over its arguments near a thirtieth of the bound,
// in two lanes and in four.) Where four lanes fuse a product into the sum
// that takes it, the product's rounding drops out and the sum's stays the
// same size: the budget holds for them too.
inline constexpr double kPowerTableError = 0x1p-63;

class PowerTable {
 public:
  static constexpr int kOctaves = 64;

  struct Octave {
    double hi;  // 2^(y o)
    double lo;
    double unused[2];  // a whole 32 bytes an entry
  };

  struct Reciprocal {
    double r;   // log's r_j
    double hi;  // r_j^-y, scaled by 2^-y at the table's upper reciprocals
    double lo;
    double unused;  // a whole 32 bytes an entry
  };

  // Ready for exponent y and bases above `threshold`, the tables rebuilt
  // if either changed: whether the tables serve them (0 < |y| <= 1, a
  // normal threshold, and powers of the octaves well inside the normal
  // doubles).
  bool Prepare(double y, double threshold);

  double Exponent() const { return y_; }
  // The octave of the first entry, 1023 added (the exponent field's bias).
  std::int64_t FirstField() const { return first_ + 1023; }
  // The least base whose octave is past the last entry.
  double Limit() const { return limit_; }
  const Reciprocal* Reciprocals() const { return reciprocals_; }
  const Octave* Octaves() const { return octaves_; }
  // The binomial coefficients of (1 + z)^y, from z^2 to z^8.
  const double* Coefficients() const { return coefficients_; }

 private:
  double y_ = 0.0;
  std::int64_t first_ = 0;
  double limit_ = 0.0;
  bool built_ = false;
  alignas(32) Reciprocal reciprocals_[detail::kLogTableSize] = {};
  alignas(32) Octave octaves_[kOctaves] = {};
  double coefficients_[7] = {};
};

namespace lanes {

template <typename V>
[[gnu::always_inline]] inline V LoadAs(const void* p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The tables' values for each lane, an entry of each a whole load, the
// loads' lanes rearranged into one vector per value.
template <int N, typename D>
[[gnu::always_inline]] inline void Gather(const PowerTable::Reciprocal* const* entry,
                                          const PowerTable::Octave* const* power, D& r, D& rh,
                                          D& rl, D& eh, D& el) {
  if constexpr (N == 2) {
    const D a0 = LoadAs<D>(&entry[0]->r);
    const D a1 = LoadAs<D>(&entry[1]->r);
    const D b0 = LoadAs<D>(&entry[0]->lo);
    const D b1 = LoadAs<D>(&entry[1]->lo);
    const D p0 = LoadAs<D>(power[0]);
    const D p1 = LoadAs<D>(power[1]);
    r = __builtin_shufflevector(a0, a1, 0, 2);
    rh = __builtin_shufflevector(a0, a1, 1, 3);
    rl = __builtin_shufflevector(b0, b1, 0, 2);
    eh = __builtin_shufflevector(p0, p1, 0, 2);
    el = __builtin_shufflevector(p0, p1, 1, 3);
  } else if constexpr (N == 8) {
    // Each half's four lanes, then the halves side by side.
    typedef double Quad __attribute__((vector_size(32)));
    Quad low[5];
    Quad high[5];
    Gather<4, Quad>(entry, power, low[0], low[1], low[2], low[3], low[4]);
    Gather<4, Quad>(entry + 4, power + 4, high[0], high[1], high[2], high[3], high[4]);
    D* const out[5] = {&r, &rh, &rl, &eh, &el};
    #pragma GCC unroll 8
    for (int v = 0; v < 5; ++v) {
      *out[v] = __builtin_shufflevector(low[v], high[v], 0, 1, 2, 3, 4, 5, 6, 7);
    }
  } else {
    static_assert(N == 4);
    const D e[4] = {LoadAs<D>(entry[0]), LoadAs<D>(entry[1]), LoadAs<D>(entry[2]),
                    LoadAs<D>(entry[3])};
    typedef double Half __attribute__((vector_size(16)));
    const Half p[4] = {LoadAs<Half>(power[0]), LoadAs<Half>(power[1]), LoadAs<Half>(power[2]),
                       LoadAs<Half>(power[3])};
    // {r, hi, lo, unused} of four entries to {r0, r1, r2, r3} and so on.
    const D t0 = __builtin_shufflevector(e[0], e[1], 0, 4, 2, 6);
    const D t1 = __builtin_shufflevector(e[0], e[1], 1, 5, 3, 7);
    const D t2 = __builtin_shufflevector(e[2], e[3], 0, 4, 2, 6);
    const D t3 = __builtin_shufflevector(e[2], e[3], 1, 5, 3, 7);
    r = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    rl = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    rh = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    // The {hi, lo} of four octaves, 0 and 2 in one vector and 1 and 3 in
    // another, to {hi0..hi3} and {lo0..lo3}.
    const D u0 = __builtin_shufflevector(p[0], p[2], 0, 1, 2, 3);
    const D u1 = __builtin_shufflevector(p[1], p[3], 0, 1, 2, 3);
    eh = __builtin_shufflevector(u0, u1, 0, 4, 2, 6);
    el = __builtin_shufflevector(u0, u1, 1, 5, 3, 7);
  }
}

// A table's gains a lane set at a time: its values and the block's
// constants, each in every lane, built where the loop runs.
template <typename L>
struct TableGains {
  using D = typename L::Doubles;
  using W = typename L::Words;
  using Sum = typename L::Sum;
  static constexpr int kN = L::kCount;

  const PowerTable::Reciprocal* reciprocals;
  const PowerTable::Octave* octaves;
  std::uint64_t firstField;
  double y;
  double factor;
  D ys;
  D thresholds;
  D ones;
  D factors;
  D bound;
  D limits;
  D c2, c3, c4, c5, c6, c7, c8;

  [[gnu::always_inline]] TableGains(const PowerTable& table, double threshold, double f)
      : reciprocals(table.Reciprocals()),
        octaves(table.Octaves()),
        firstField(static_cast<std::uint64_t>(table.FirstField())),
        y(table.Exponent()),
        factor(f),
        ys(L::Both(table.Exponent())),
        thresholds(L::Both(threshold)),
        ones(L::Both(1.0)),
        factors(L::Both(f)),
        bound(L::Both(kPowerTableError)),
        limits(L::Both(table.Limit())),
        c2(L::Both(table.Coefficients()[0])),
        c3(L::Both(table.Coefficients()[1])),
        c4(L::Both(table.Coefficients()[2])),
        c5(L::Both(table.Coefficients()[3])),
        c6(L::Both(table.Coefficients()[4])),
        c7(L::Both(table.Coefficients()[5])),
        c8(L::Both(table.Coefficients()[6])) {}

  // pow(x[k], y) * factor for each of the lanes' x[k] above the threshold,
  // 1 for the others.
  [[gnu::always_inline]] D Of(const double* x) const { return Of(L::Load(x), x); }

  // The same of v, which holds x[0..kN).
  [[gnu::always_inline]] D Of(D v, const double* x) const {
    const auto above = v > thresholds;
    if (!L::Any(above)) return ones;
    // A lane at or under the threshold works on its own value, whose
    // entries are within the tables however they serve it, and keeps 1.
    const Estimate power = Estimated(v, x);
    const D high = power.hi + (power.lo + power.width);
    const D low = power.hi + (power.lo - power.width);
    // A lane past the table's octaves took another's entry: it is in doubt.
    const auto sure = (L::Mask(high == low) & L::Mask(v < limits)) | ~L::Mask(above);
    D result = above ? high * factors : ones;
    if (!L::All(sure)) {
      #pragma GCC unroll 8
      for (int k = 0; k < kN; ++k) {
        if (sure[k] == 0) result[k] = maths::pow(x[k], y) * factor;
      }
    }
    return result;
  }

  // pow(b, y) within hi + lo +- width, b positive, normal and in the
  // table's octaves.
  struct Estimate {
    D hi;
    D lo;
    D width;
  };

  // The estimate for b, which holds x[0..kN), each lane's entries picked
  // from its own bits.
  [[gnu::always_inline]] Estimate Estimated(D b, const double* x) const {
    const W u = L::AsWords(b);
    const W mantissa = (u & 0x000fffffffffffffULL) | 0x3ff0000000000000ULL;
    const D m = L::AsDoubles(mantissa);
    // Each lane's entries as byte offsets into the tables, worked out in
    // the integer registers from x, beside the vector arithmetic: j from
    // the mantissa's top eight bits, and the octave, one higher from the
    // upper reciprocals on (adding 256 - kLogUpperStart to j carries into
    // the exponent field there). Both are masked to their tables.
    static_assert(sizeof(PowerTable::Reciprocal) == 32 && sizeof(PowerTable::Octave) == 32);
    const PowerTable::Reciprocal* entry[kN];
    const PowerTable::Octave* power[kN];
    #pragma GCC unroll 8
    for (int k = 0; k < kN; ++k) {
      std::uint64_t bits;
      std::memcpy(&bits, x + k, sizeof bits);
#if !defined(__clang__)
      // One lane's bits in an integer register: else GCC takes them from
      // the vector, through the vector unit.
      asm("" : "+r"(bits));
#endif
      const std::uint64_t jBytes =
          (bits >> 39) & static_cast<std::uint64_t>((detail::kLogTableSize - 1) << 5);
      const std::uint64_t oBytes =
          ((((bits + (static_cast<std::uint64_t>(256 - detail::kLogUpperStart) << 44)) >> 52) -
            firstField) &
           static_cast<std::uint64_t>(PowerTable::kOctaves - 1))
          << 5;
      entry[k] = reinterpret_cast<const PowerTable::Reciprocal*>(
          reinterpret_cast<const unsigned char*>(reciprocals) + jBytes);
      power[k] = reinterpret_cast<const PowerTable::Octave*>(
          reinterpret_cast<const unsigned char*>(octaves) + oBytes);
    }
    D r;
    D rh;
    D rl;
    D eh;
    D el;
    Gather<kN>(entry, power, r, rh, rl, eh, el);
#if !defined(__clang__)
    // The gathered vectors as they are: else GCC takes some of their
    // products lane by lane from the loads.
    asm("" : "+v"(rh), "+v"(eh));
#endif
    // z = m r - 1 exactly, as log's cheap pass takes it.
    const D upper = L::AsDoubles(mantissa & ~0xfffffULL);
    const D lower = m - upper;
    const Sum z = L::TwoSum(L::MulSub(upper, r, ones), lower * r);
    const D zh = z.hi;
    // (1 + z)^y = 1 + y zh + small, y zh exactly.
    const Sum p = L::TwoProduct(ys, zh);
    const D square = zh * zh;
    const D fromC4 =
        L::MulAdd(square, L::MulAdd(square, c8, L::MulAdd(zh, c7, c6)), L::MulAdd(zh, c5, c4));
    const D series = L::MulAdd(square, fromC4, L::MulAdd(zh, c3, c2));
    const D small = p.lo + L::MulAdd(square, series, ys * z.lo);
    // The tables' product th + tl, then its product with (1 + y zh + small),
    // th y zh exactly.
    const Sum t = L::TwoProduct(eh, rh);
    const D th = t.hi;
    const D tl = t.lo + L::MulAdd(eh, rl, el * rh);
    const Sum q = L::TwoProduct(th, p.hi);
    const Sum s = L::FastTwoSum(th, q.hi);
    const D lo = s.lo + (q.lo + L::MulAdd(th, small, L::MulAdd(tl, p.hi, tl)));
    return {s.hi, lo, th * bound};
  }

  // The same for one value.
  [[gnu::always_inline]] double One(double x, double threshold) const {
    return x > threshold ? maths::pow(x, y) * factor : 1.0;
  }
};

// out[i] = pow(x[i], y) * factor for each x[i] above the threshold and 1
// for the others, from a table prepared for y and the threshold.
template <typename L>
[[gnu::always_inline]] inline void RaiseAboveByTable(const PowerTable& table, const double* x,
                                                    double* out, std::int32_t n,
                                                    double threshold, double factor) {
  const TableGains<L> gains(table, threshold, factor);
  std::int32_t i = 0;
  for (; i + L::kCount <= n; i += L::kCount) L::Store(out + i, gains.Of(x + i));
  for (; i < n; ++i) out[i] = gains.One(x[i], threshold);
}

// RaiseAboveByTable of envelopes that follow(i) works out frame by frame
// and returns, stored in x[i], each lane set raised beside the envelopes
// (FollowBeside).
template <typename L>
struct RaisedBeside {
  const TableGains<L>& gains;
  const double* x;
  double* out;
  double threshold;

  [[gnu::always_inline]] void Set(std::int32_t at) const { L::Store(out + at, gains.Of(x + at)); }
  [[gnu::always_inline]] void Frame(std::int32_t i) const {
    out[i] = gains.One(x[i], threshold);
  }
};

// A second set of envelopes to raise beside the frames of a follower
// (FollowBesideRaising): pow(x[i], y) * factor for each x[i] above the
// threshold and 1 for the others, into out, from a table prepared for y and
// the threshold. The follower writes x[i] before the work reads it.
struct RaiseSpan {
  const PowerTable& table;
  const double* x;
  double* out;
  double threshold;
  double factor;
};

// FollowBeside with `work` beside each lane set, and also's raising after
// it.
template <typename L, typename Follow, typename Work>
[[gnu::always_inline]] inline void FollowBesideRaising(double* x, std::int32_t n, Follow& follow,
                                                       const Work& work, const RaiseSpan& also) {
  const TableGains<L> gains(also.table, also.threshold, also.factor);
  FollowBeside<L::kCount>(
      x, n, follow,
      BothBeside<Work, RaisedBeside<L>>{work, {gains, also.x, also.out, also.threshold}});
}

// With a RaiseSpan as `also` (nullptr for none), its raising goes beside.
template <typename L, typename Follow, typename Also = std::nullptr_t>
[[gnu::always_inline]] inline void FollowAndRaiseByTable(const PowerTable& table, double* x,
                                                         double* out, std::int32_t n,
                                                         double threshold, double factor,
                                                         Follow& follow,
                                                         const Also& also = nullptr) {
  const TableGains<L> gains(table, threshold, factor);
  const RaisedBeside<L> raised{gains, x, out, threshold};
  if constexpr (std::is_same_v<Also, RaiseSpan>) {
    FollowBesideRaising<L>(x, n, follow, raised, also);
  } else {
    FollowBeside<L::kCount>(x, n, follow, raised);
  }
}

#if VELMORA_FOUR_LANES
template <typename Follow, typename Also>
VELMORA_FOUR_LANES_TARGET void FollowAndRaiseFour(const PowerTable& table, double* x, double* out,
                                                  std::int32_t n, double threshold, double factor,
                                                  Follow& follow, const Also& also) {
  FollowAndRaiseByTable<Quads>(table, x, out, n, threshold, factor, follow, also);
}

template <typename Follow, typename Also>
VELMORA_EIGHT_LANES_TARGET void FollowAndRaiseEight(const PowerTable& table, double* x, double* out,
                                                    std::int32_t n, double threshold, double factor,
                                                    Follow& follow, const Also& also) {
  FollowAndRaiseByTable<Octets>(table, x, out, n, threshold, factor, follow, also);
}
#endif

void RaiseAboveByTableFour(const PowerTable& table, const double* x, double* out,
                           std::int32_t n, double threshold, double factor);

}  // namespace lanes

// maths::RaiseAbove, from `table` wherever it serves y and the threshold
// (prepared here for them), four lanes at a time where the processor can.
inline void RaiseAbove(PowerTable& table, const double* x, double* out, std::int32_t n,
                       double threshold, double y, double factor) {
  if (!table.Prepare(y, threshold)) {
    RaiseAbove(x, out, n, threshold, y, factor);
    return;
  }
#if VELMORA_FOUR_LANES
  if (lanes::FourLanes()) {
    lanes::RaiseAboveByTableFour(table, x, out, n, threshold, factor);
    return;
  }
#endif
  lanes::RaiseAboveByTable<lanes::Pairs>(table, x, out, n, threshold, factor);
}

// Envelopes that follow(i) works out frame by frame and returns, stored in
// x[i], and their gains as RaiseAbove gives them: from `table` wherever it
// serves y and the threshold, beside the envelopes a lane set at a time.
// follow is a copyable object that carries its state by value (see
// FollowAndRaiseByTable); it holds the state after the last frame when
// this returns.
//
// Given a lanes::RaiseSpan as `also` (nullptr for none), whose table the
// caller has prepared, its raising goes beside the envelopes too.
template <typename Follow, typename Also = std::nullptr_t>
inline void FollowAndRaise(PowerTable& table, double* x, double* out, std::int32_t n,
                           double threshold, double y, double factor, Follow& follow,
                           const Also& also = nullptr) {
  if (!table.Prepare(y, threshold)) {
    Follow f = follow;
    for (std::int32_t i = 0; i < n; ++i) x[i] = f(i);
    follow = f;
    RaiseAbove(x, out, n, threshold, y, factor);
    if constexpr (std::is_same_v<Also, lanes::RaiseSpan>) {
      RaiseAbove(also.x, also.out, n, also.threshold, also.table.Exponent(), also.factor);
    }
    return;
  }
#if VELMORA_FOUR_LANES
  if (lanes::EightLanes()) {
    lanes::FollowAndRaiseEight(table, x, out, n, threshold, factor, follow, also);
    return;
  }
  if (lanes::FourLanes()) {
    lanes::FollowAndRaiseFour(table, x, out, n, threshold, factor, follow, also);
    return;
  }
#endif
  lanes::FollowAndRaiseByTable<lanes::Pairs>(table, x, out, n, threshold, factor, follow, also);
}

}  // namespace velmora::maths
