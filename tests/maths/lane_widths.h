// The lane widths a test runs its cases in, and a guard that holds the
// wider kernels back for as long as it lives.
#pragma once

#include <vector>

#include "maths/pairs.h"

namespace velmora::maths_test {

// Every lane width the build and processor have: 2, 4 and 8.
inline std::vector<int> Widths() {
  std::vector<int> widths{2};
  if (maths::lanes::FourLanes()) widths.push_back(4);
  if (maths::lanes::EightLanes()) widths.push_back(8);
  return widths;
}

// Only the kernels of `width` lanes and fewer, for as long as it lives.
class OnlyLanes {
 public:
  explicit OnlyLanes(int width)
      : four_(maths::lanes::FourLanes()), eight_(maths::lanes::EightLanes()) {
    maths::lanes::AllowFourLanes(width >= 4);
    maths::lanes::AllowEightLanes(width >= 8);
  }
  ~OnlyLanes() {
    maths::lanes::AllowFourLanes(four_);
    maths::lanes::AllowEightLanes(eight_);
  }
  OnlyLanes(const OnlyLanes&) = delete;
  OnlyLanes& operator=(const OnlyLanes&) = delete;

 private:
  bool four_;
  bool eight_;
};

}  // namespace velmora::maths_test
