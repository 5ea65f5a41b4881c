// The lanes' constants, each the value the one-at-a-time functions use, and
// the choice of four lanes.
#include "maths/pairs.h"

#include <atomic>

namespace velmora::maths::lanes {

using namespace detail;

namespace {

// Each member of ConstantsOf is filled by position, so these initializers must stay in the order
// of its fields; one out of place would compile and hand a kernel the wrong constant.
template <typename L>
constexpr ConstantsOf<typename L::Doubles> MakeConstants() {
  // The mantissa from which the log table counts the exponent one higher; Lanes::LogFast compares
  // m against it.
  return {
      L::Both(134217729.0),  // splitter
      L::Both(0x1p52),  // twoTo52
      L::Both(1.0 + kLogUpperStart / 256.0),  // upperStart
      L::Both(1023.0),  // bias
      L::Both(1.0),  // one
      L::Both(2.0),  // two
      L::Both(-0.5),  // minusHalf
      L::Both(0x1.5555555555555p-2),  // log3
      L::Both(-0x1.0000000000000p-2),  // log4
      L::Both(0x1.999999999999ap-3),  // log5
      L::Both(-0x1.5555555555555p-3),  // log6
      L::Both(0x1.2492492492492p-3),  // log7
      L::Both(-0x1.0000000000000p-3),  // log8
      L::Both(0x1.c71c71c71c71cp-4),  // log9
      L::Both(-0x1.999999999999ap-4),  // log10
      L::Both(0.5),  // half
      L::Both(kLn2Hi),  // ln2Hi
      L::Both(kLn2Lo),  // ln2Lo
      L::Both(kInvLn2Over256),  // invLn2Over256
      L::Both(0x1.8p52),  // round
      L::Both(kLn2Over256Hi),  // ln2Over256Hi
      L::Both(kLn2Over256Mid33),  // ln2Over256Mid33
      L::Both(kLn2Over256Lo33),  // ln2Over256Lo33
      L::Both(0x1.5555555555555p-3),  // exp3
      L::Both(0x1.5555555555555p-5),  // exp4
      L::Both(0x1.1111111111111p-7),  // exp5
      L::Both(0x1.6c16c16c16c17p-10),  // exp6
      L::Both(0x1.a01a01a01a01ap-13),  // exp7
      L::Both(kExpFastError),  // expError
      L::Both(-1021.0 * 256.0),  // lowestScale
      L::Both(0.0),  // zero
      L::Both(0x1p63),  // exponentLimit
      L::Both(708.0),  // expLimit
      L::Both(0x1p-66),  // logError
      L::Both(0x1p-1022),  // smallestNormal
      L::Both(0x1.fffffffffffffp+1023),  // largest
  };
}

#if VELMORA_FOUR_LANES
// The builtins' processor data must be set up before they are asked: this runs during static
// initialization, possibly before the runtime's own setup. Both features match
// VELMORA_FOUR_LANES_TARGET's "avx2,fma".
bool ProcessorHasFourLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
// Set once at load from the processor; AllowFourLanes may later clear it or set it again.
std::atomic<bool> fourLanes{ProcessorHasFourLanes()};
// Eight lanes also need the four-lane features, as VELMORA_EIGHT_LANES_TARGET is compiled for all
// four.
bool ProcessorHasEightLanes() {
  __builtin_cpu_init();
  return ProcessorHasFourLanes() && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512dq");
}
std::atomic<bool> eightLanes{ProcessorHasEightLanes()};
#endif

}  // namespace

// constinit: the tables are built at compile time (Both skips its broadcast when
// constant-evaluated), so they are ready before any dynamic initializer uses the lanes.
constinit const ConstantsOf<VectorsOf<2>::Doubles> kConstants2 = MakeConstants<Pairs>();

#if VELMORA_FOUR_LANES
constinit const ConstantsOf<VectorsOf<4>::Doubles> kConstants4 = MakeConstants<Quads>();
constinit const ConstantsOf<VectorsOf<8>::Doubles> kConstants8 = MakeConstants<Octets>();

bool FourLanes() { return fourLanes.load(std::memory_order_relaxed); }
// Passing true cannot turn the lanes on where the processor lacks them.
void AllowFourLanes(bool allow) {
  fourLanes.store(allow && ProcessorHasFourLanes(), std::memory_order_relaxed);
}

// Turning four lanes off turns eight off too.
bool EightLanes() { return FourLanes() && eightLanes.load(std::memory_order_relaxed); }
void AllowEightLanes(bool allow) {
  eightLanes.store(allow && ProcessorHasEightLanes(), std::memory_order_relaxed);
}

// Out of line so that Quads::RaiseAbove is inlined into code compiled for AVX2 and FMA;
// maths::RaiseAbove calls it only after FourLanes().
VELMORA_FOUR_LANES_TARGET void RaiseAboveFour(const double* x, double* out, std::int32_t n,
                                              double threshold, double y, double factor) {
  Quads::RaiseAbove(x, out, n, threshold, y, factor);
}
#else
// Without the build's four lanes, every caller falls back to Pairs.
bool FourLanes() { return false; }
void AllowFourLanes(bool) {}
bool EightLanes() { return false; }
void AllowEightLanes(bool) {}
#endif

}  // namespace velmora::maths::lanes
