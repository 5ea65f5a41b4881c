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
    ForEachDrawn(f, 0xd00du + static_cast<unsigned>(f), count, [f](const Case&, double x, double y) {
      std::printf("%s %a %a %a\n", Name(f), x, y, Evaluate(f, x, y));
    });
    for (const Special& s : Specials(f)) {
      std::printf("%s %a %a %a\n", Name(f), s.x, s.y, Evaluate(f, s.x, s.y));
    }
  }
  return 0;
}
