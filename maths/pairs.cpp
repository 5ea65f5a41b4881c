// The lanes' constants: each the value the one-at-a-time functions use.
#include "maths/pairs.h"

namespace velmora::maths::pairs {

using namespace detail;

constinit const Constants kConstants = {
    Both(134217729.0),  // splitter
    Both(0x1p52),  // twoTo52
    Both(1.0 + kLogUpperStart / 256.0),  // upperStart
    Both(1023.0),  // bias
    Both(1.0),  // one
    Both(2.0),  // two
    Both(-0.5),  // minusHalf
    Both(0x1.5555555555555p-2),  // log3
    Both(-0x1.0000000000000p-2),  // log4
    Both(0x1.999999999999ap-3),  // log5
    Both(-0x1.5555555555555p-3),  // log6
    Both(0x1.2492492492492p-3),  // log7
    Both(-0x1.0000000000000p-3),  // log8
    Both(0x1.c71c71c71c71cp-4),  // log9
    Both(-0x1.999999999999ap-4),  // log10
    Both(0.5),  // half
    Both(kLn2Hi),  // ln2Hi
    Both(kLn2Lo),  // ln2Lo
    Both(kInvLn2Over256),  // invLn2Over256
    Both(0x1.8p52),  // round
    Both(kLn2Over256Hi),  // ln2Over256Hi
    Both(kLn2Over256Mid33),  // ln2Over256Mid33
    Both(kLn2Over256Lo33),  // ln2Over256Lo33
    Both(0x1.5555555555555p-3),  // exp3
    Both(0x1.5555555555555p-5),  // exp4
    Both(0x1.1111111111111p-7),  // exp5
    Both(0x1.6c16c16c16c17p-10),  // exp6
    Both(0x1.a01a01a01a01ap-13),  // exp7
    Both(0x1p-59),  // expError
    Both(-1021.0 * 256.0),  // lowestScale
    Both(0.0),  // zero
    Both(0x1p63),  // exponentLimit
    Both(708.0),  // expLimit
    Both(0x1p-66),  // logError
    Both(0x1p-1022),  // smallestNormal
    Both(0x1.fffffffffffffp+1023),  // largest
};

}  // namespace velmora::maths::pairs
