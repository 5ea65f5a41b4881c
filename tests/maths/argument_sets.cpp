/*
 * Defines the arguments the accuracy run tests, and the glue between those arguments and the
 * library. A table of cases gives each function labelled ranges, each range an axis for x and one
 * for y, and per-function lists hold exact points whose results must match the reference bit for
 * bit. Draw turns 64 random bits into one argument on an axis, and Evaluate calls the library
 * function under test. One-argument functions carry y as a fixed 0, which Evaluate ignores for
 * them. The log list serves log, log10 and log2 alike, and the trig list serves both sin and cos.
 */
#include "tests/maths/argument_sets.h"

#include <limits>

#include "maths/maths.h"

namespace velmora::maths_test {

namespace {

using K = Axis::Kind;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kMin = std::numeric_limits<double>::min();
constexpr double kTrue = std::numeric_limits<double>::denorm_min();
constexpr double kPi = 3.141592653589793;

// Draw returns a + (b - a) * u with u in [0, 1), which is why the labels write these ranges
// half-open.
constexpr Axis Linear(double a, double b) { return {K::kLinear, a, b}; }
// A negative sign mirrors every drawn value below zero, as in the second exp range over
// 2^-60..2^-1.
constexpr Axis Binades(int a, int b, double sign = 1.0) { return {K::kBinades, double(a), double(b), sign}; }
constexpr Axis Fixed(double a) { return {K::kFixed, a}; }
// A fixed axis at 0, for the y of functions that take one argument.
constexpr Axis None() { return {K::kFixed, 0.0}; }

// Cases() hands out this table whole, and in verbose runs each label names its range in the
// report. For pow with x in [-100, -0.01), y is drawn as an integer, since a negative base with a
// non-integer exponent gives NaN.
constexpr Case kCases[] = {
    // exp: the whole finite range, subnormal results, the compressors' knee
    // and the resampler's window (negative arguments), tiny arguments.
    {Function::kExp, "[-746, 710)", Linear(-746.0, 710.0), None()},
    {Function::kExp, "[-1, 1)", Linear(-1.0, 1.0), None()},
    {Function::kExp, "[-60, 0) knee, window", Linear(-60.0, 0.0), None()},
    {Function::kExp, "subnormal results", Linear(-745.2, -708.4), None()},
    {Function::kExp, "near overflow", Linear(709.0, 709.79), None()},
    {Function::kExp, "|x| in 2^-60..2^-1", Binades(-60, -1), None()},
    {Function::kExp, "-|x| in 2^-60..2^-1", Binades(-60, -1, -1.0), None()},
    // log: every binade, subnormal arguments, near 1 from both sides.
    {Function::kLog, "all binades", Binades(-1022, 1023), None()},
    {Function::kLog, "subnormal", {K::kSubnormal}, None()},
    {Function::kLog, "[0.5, 2)", Linear(0.5, 2.0), None()},
    {Function::kLog, "[1 - 2^-9, 1 + 2^-8)", Linear(1.0 - 0x1p-9, 1.0 + 0x1p-8), None()},
    // log10: knee centres and mapping bases, every binade.
    {Function::kLog10, "all binades", Binades(-1022, 1023), None()},
    {Function::kLog10, "[1e-6, 1) knee centres", Linear(1e-6, 1.0), None()},
    {Function::kLog10, "[1, 1e4) mapping bases", Linear(1.0, 1e4), None()},
    {Function::kLog10, "[0.99, 1.01)", Linear(0.99, 1.01), None()},
    // log2: equaliser shelf widths (f / 20), every binade.
    {Function::kLog2, "[1, 1103) shelf widths", Linear(1.0, 1103.0), None()},
    {Function::kLog2, "all binades", Binades(-1022, 1023), None()},
    {Function::kLog2, "[0.99, 1.01)", Linear(0.99, 1.01), None()},
    // pow: decibel mappings, release and attack curves, the gain laws of
    // the compressors, the phaser's sweep, and the general domain.
    {Function::kPow, "10^y, y in [-15, 15)", Fixed(10.0), Linear(-15.0, 15.0)},
    {Function::kPow, "10^y, y in [-307, 308)", Fixed(10.0), Linear(-307.0, 308.0)},
    {Function::kPow, "1000^p, p in [0, 1)", Fixed(1000.0), Linear(0.0, 1.0)},
    {Function::kPow, "30^p, p in [0, 1)", Fixed(30.0), Linear(0.0, 1.0)},
    {Function::kPow, "100^p, p in [0, 1)", Fixed(100.0), Linear(0.0, 1.0)},
    {Function::kPow, "e^-0.98, e in [1e-6, 1e6)", Linear(1e-6, 1e6), Fixed(-0.98)},
    {Function::kPow, "e^y, e in [1e-5, 100), y in [-1, 0)", Linear(1e-5, 100.0), Linear(-1.0, 0.0)},
    {Function::kPow, "r^y, r in [1, 1100), y in [0, 1e-2)", Linear(1.0, 1100.0), Linear(0.0, 1e-2)},
    {Function::kPow, "x in 2^-33..2^33, y in [-30, 30)", Binades(-33, 33), Linear(-30.0, 30.0)},
    {Function::kPow, "x near 1, y large", Linear(1.0 - 0x1p-20, 1.0 + 0x1p-20), Linear(-3e8, 3e8)},
    {Function::kPow, "x in [-100, -0.01), integer y", Linear(-100.0, -0.01), {K::kIntegers, -100.0, 100.0}},
    {Function::kPow, "subnormal x, y in [0.01, 1)", {K::kSubnormal}, Linear(0.01, 1.0)},
    // sin and cos: design angles (0, pi), sinc arguments (-2 pi, 2 pi), the
    // transform's twiddles, tiny, moderate and huge arguments.
    {Function::kSin, "[0, pi) design angles", Linear(0.0, kPi), None()},
    {Function::kSin, "[-2pi, 2pi)", Linear(-2.0 * kPi, 2.0 * kPi), None()},
    {Function::kSin, "|x| in 2^-30..2^-6", Binades(-30, -6), None()},
    {Function::kSin, "[-1e5, 1e5)", Linear(-1e5, 1e5), None()},
    {Function::kSin, "|x| in 2^17..2^1023", Binades(17, 1023), None()},
    {Function::kCos, "[0, pi) design angles", Linear(0.0, kPi), None()},
    {Function::kCos, "[-2pi, 2pi)", Linear(-2.0 * kPi, 2.0 * kPi), None()},
    {Function::kCos, "|x| in 2^-30..2^-6", Binades(-30, -6), None()},
    {Function::kCos, "[-1e5, 1e5)", Linear(-1e5, 1e5), None()},
    {Function::kCos, "|x| in 2^17..2^1023", Binades(17, 1023), None()},
    // sinh: the bandwidth terms of the equaliser and the dither shaper.
    {Function::kSinh, "[0, 25) bandwidths", Linear(0.0, 25.0), None()},
    {Function::kSinh, "|x| in 2^-30..2^-3", Binades(-30, -3), None()},
    {Function::kSinh, "[0.125, 1)", Linear(0.125, 1.0), None()},
    {Function::kSinh, "[-710.47, 710.47)", Linear(-710.47, 710.47), None()},
};

// The second member is y, 0 for every one-argument function. The points include signed zeros, the
// smallest subnormal, kMin, kMax, both infinities and NaN.
constexpr Special kExpSpecials[] = {
    {0.0, 0}, {-0.0, 0}, {kTrue, 0}, {-kTrue, 0}, {kMin, 0}, {1.0, 0}, {-1.0, 0},
    {709.782712893384, 0}, {709.7827128933841, 0}, {-745.1332191019411, 0},
    {-745.1332191019412, 0}, {-744.4400719213812, 0}, {-708.3964185322641, 0},
    {-708.4, 0}, {1000.0, 0}, {-1000.0, 0}, {kMax, 0}, {-kMax, 0}, {kInf, 0},
    {-kInf, 0}, {kNaN, 0}};
constexpr Special kLogSpecials[] = {
    {0.0, 0}, {-0.0, 0}, {kTrue, 0}, {kMin, 0}, {kMax, 0}, {1.0, 0},
    {1.0 + 0x1p-52, 0}, {1.0 - 0x1p-53, 0}, {2.0, 0}, {0.5, 0}, {10.0, 0},
    {1000.0, 0}, {1e-300, 0}, {-1.0, 0}, {-kTrue, 0}, {kInf, 0}, {-kInf, 0},
    {kNaN, 0}};
// The huge arguments run up to kMax, where the reduction of the argument by multiples of pi has
// the most work to do.
constexpr Special kTrigSpecials[] = {
    {0.0, 0}, {-0.0, 0}, {kTrue, 0}, {-kTrue, 0}, {kMin, 0}, {0x1p-27, 0},
    {0x1p-26, 0}, {kPi / 2, 0}, {kPi, 0}, {2 * kPi, 0}, {-kPi, 0},
    {0x1p18, 0}, {0x1p18 - 1, 0}, {1e22, 0}, {6381956970095103.0 * 0x1p797, 0},
    {kMax, 0}, {-kMax, 0}, {kInf, 0}, {-kInf, 0}, {kNaN, 0},
    // The doubles below 2^18 closest to multiples of pi/1024 (within 2^-70),
    // where the reduction cancels most.
    {0x1.6c6cbc45dc8dep-4, 0}, {0x1.6c6cbc45dc8dep-1, 0}, {0x1.6c6cbc45dc8dep+2, 0},
    {0x1.b951f1572eba5p+14, 0}, {0x1.b951f1572eba5p+16, 0}};
constexpr Special kSinhSpecials[] = {
    {0.0, 0}, {-0.0, 0}, {kTrue, 0}, {kMin, 0}, {0x1p-26, 0}, {0.125, 0},
    {-0.125, 0}, {28.0, 0}, {710.4758600739439, 0}, {710.475860073944, 0},
    {-710.4758600739439, 0}, {1000.0, 0}, {kMax, 0}, {kInf, 0}, {-kInf, 0},
    {kNaN, 0}};
// Mixes zeros, infinities and NaN with negative bases under odd, even and non-integer exponents:
// 0x1p53 + 2 is an even integer and 0x1p53 - 1 an odd one.
constexpr Special kPowSpecials[] = {
    {kNaN, 0.0}, {kNaN, -0.0}, {1.0, kNaN}, {-1.0, kInf}, {-1.0, -kInf},
    {0.0, -3.0}, {-0.0, -3.0}, {0.0, -2.0}, {-0.0, -2.0}, {-0.0, -0.5},
    {0.0, 3.0}, {-0.0, 3.0}, {-0.0, 2.0}, {-0.0, 0.5}, {0.0, -kInf},
    {-0.0, kInf}, {0.5, kInf}, {0.5, -kInf}, {2.0, kInf}, {2.0, -kInf},
    {-0.5, kInf}, {-2.0, -kInf}, {-kInf, -3.0}, {-kInf, -2.0}, {-kInf, 3.0},
    {-kInf, 2.0}, {-kInf, 0.5}, {kInf, -0.5}, {kInf, 0.5}, {-2.0, 0.5},
    {-8.0, 1.0 / 3.0}, {-2.0, 3.0}, {-2.0, -3.0}, {-2.0, 1e300},
    {-1.0, 0x1p53 + 2.0}, {-1.0, 0x1p53 - 1.0}, {2.0, 1024.0},
    {2.0, -1074.0}, {2.0, -1075.0}, {2.0, 0.5}, {10.0, 2.0}, {10.0, 22.0},
    {10.0, -1.0}, {3.0, 2.0}, {kNaN, 1.0}, {1.0 + 0x1p-52, 0x1p60},
    {1.0 - 0x1p-53, -0x1p62}, {kTrue, 0.5}, {kTrue, -0.5}, {kMax, 2.0},
    {kMax, -2.0}, {kMax, 0.5}, {1e-300, 1.05}, {1e300, -1.05}};

}  // namespace

const char* Name(Function f) {
  switch (f) {
    case Function::kExp: return "exp";
    case Function::kLog: return "log";
    case Function::kLog10: return "log10";
    case Function::kLog2: return "log2";
    case Function::kPow: return "pow";
    case Function::kSin: return "sin";
    case Function::kCos: return "cos";
    case Function::kSinh: return "sinh";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

// A span over the static table, valid for the whole run.
std::span<const Case> Cases() { return kCases; }

std::span<const Special> Specials(Function f) {
  switch (f) {
    case Function::kExp: return kExpSpecials;
    case Function::kLog:
    case Function::kLog10:
    case Function::kLog2: return kLogSpecials;
    case Function::kPow: return kPowSpecials;
    case Function::kSin:
    case Function::kCos: return kTrigSpecials;
    case Function::kSinh: return kSinhSpecials;
  }
  // An empty span for a value outside the enumerators, so no special points are tested for it.
  return {};
}

double Draw(const Axis& axis, std::uint64_t bits) {
  // 53 random bits as a fraction in [0, 1): the conversion is exact.
  const double unit = static_cast<double>(static_cast<std::int64_t>(bits >> 11)) * 0x1p-53;
  switch (axis.kind) {
    case K::kFixed: return axis.a;
    case K::kLinear: return axis.a + (axis.b - axis.a) * unit;
    // The low 12 bits pick the exponent, modulo the count of binades, and the top 52 bits become
    // the fraction. For Binades(-60, -1) there are 60 binades: low bits of 100 give 100 % 60 = 40,
    // so e = -20, a biased exponent of 1003, and a value in [2^-20, 2^-19).
    case K::kBinades: {
      const auto lo = static_cast<std::int64_t>(axis.a);
      const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(axis.b) - lo + 1);
      const std::int64_t e = lo + static_cast<std::int64_t>((bits & 0xfff) % span);
      const std::uint64_t mantissa = bits >> 12;
      return axis.sign * std::bit_cast<double>((static_cast<std::uint64_t>(e + 1023) << 52) | mantissa);
    }
    case K::kSubnormal: {
      // With the exponent field zero the result is subnormal, and the forced low bit keeps it from
      // being zero.
      const std::uint64_t mantissa = (bits >> 12) | 1;
      return axis.sign * std::bit_cast<double>(mantissa);
    }
    case K::kIntegers: {
      const auto lo = static_cast<std::int64_t>(axis.a);
      // For the pow range from -100 to 100 there are 201 values: bits % 201 = 0 gives -100, and
      // 200 gives 100.
      const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(axis.b) - lo + 1);
      return static_cast<double>(lo + static_cast<std::int64_t>(bits % span));
    }
  }
  return 0.0;
}

// y reaches only pow; the other functions ignore it.
double Evaluate(Function f, double x, double y) {
  switch (f) {
    case Function::kExp: return maths::exp(x);
    case Function::kLog: return maths::log(x);
    case Function::kLog10: return maths::log10(x);
    case Function::kLog2: return maths::log2(x);
    case Function::kPow: return maths::pow(x, y);
    case Function::kSin: return maths::sin(x);
    case Function::kCos: return maths::cos(x);
    case Function::kSinh: return maths::sinh(x);
  }
  return 0.0;
}

}  // namespace velmora::maths_test
