/*
 * Hashes every result of one function into a 64-bit digest. It takes the arguments drawn from each
 * of the function's ranges first, then its special values, so that any changed bit or changed
 * order changes the digest. It also holds the digests to compare against.
 */
#include "tests/maths/identity.h"

#include <bit>

namespace velmora::maths_test {

std::uint64_t ResultDigest(Function f) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  const auto mix = [&h](double v) {
    std::uint64_t u = std::bit_cast<std::uint64_t>(v);
    // Every NaN is hashed as the one positive quiet pattern, so a NaN's sign bit is dropped along
    // with its payload.
    if (v != v) u = 0x7ff8000000000000ULL;  // NaN payloads are not results
    for (int i = 0; i < 8; ++i) {
      h ^= (u >> (8 * i)) & 0xff;
      h *= 0x100000001b3ULL;
    }
  };
  // The sequence restarts from its seed for each function, so each function's digest depends only
  // on its own arguments.
  ForEachDrawn(f, 0x1de0u + static_cast<unsigned>(f), kIdentityArguments,
               [&](const Case&, double x, double y) { mix(Evaluate(f, x, y)); });
  for (const Special& s : Specials(f)) mix(Evaluate(f, s.x, s.y));
  return h;
}

std::uint64_t StoredDigest(Function f) {
  switch (f) {
    case Function::kExp: return 0x476a0ec383d96a3eULL;
    case Function::kLog: return 0x290df4e252829a3aULL;
    case Function::kLog10: return 0xba443417e875d071ULL;
    case Function::kLog2: return 0xcbbfa8010fe23ba3ULL;
    case Function::kPow: return 0x6549e4c881408b5dULL;
    case Function::kSin: return 0x59d410c1e1e8f496ULL;
    case Function::kCos: return 0x35e6b299d86d59daULL;
    case Function::kSinh: return 0x6add2a7dfe3533b3ULL;
  }
  // Reached only when f holds a value that no enumerator has.
  return 0;
}

}  // namespace velmora::maths_test
