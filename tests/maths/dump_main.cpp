// Prints the library's results for the first N arguments of every range and
// for the special values, one "function x y result" line each in hexadecimal
// floating point, for check_mpmath.py to compare with mpmath.
#include <cstdio>
#include <string>

#include "tests/maths/argument_sets.h"

int main(int argc, char** argv) {
  using namespace velmora::maths_test;
  const long count = argc > 1 ? std::stol(argv[1]) : 300;
  for (const Function f : kFunctions) {
    Sequence bits{0xd00du + static_cast<unsigned>(f)};
    for (const Case& c : Cases()) {
      if (c.function != f) continue;
      for (long i = 0; i < count; ++i) {
        const double x = Draw(c.x, bits.Next());
        const double y = Draw(c.y, bits.Next());
        std::printf("%s %a %a %a\n", Name(f), x, y, Evaluate(f, x, y));
      }
    }
    for (const Special& s : Specials(f)) {
      std::printf("%s %a %a %a\n", Name(f), s.x, s.y, Evaluate(f, s.x, s.y));
    }
  }
  return 0;
}
