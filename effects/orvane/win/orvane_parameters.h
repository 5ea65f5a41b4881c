// IOrvaneParameters: Orvane's settings and meters as hosts and the panel
// reach them, through QueryInterface on the filter with IID_IOrvaneParameters.
// The methods and their rules are those of IEngineParameters.
//
// Parameter ids, ranges and defaults (levels in hundredths of a dB):
//   0 Threshold      -3000..0       -200   limiter at 2x, knee centre at 3x
//   1 ThresholdRight -3000..0       -200   the panel's second threshold
//   2 Release        1..100000      100    logarithmic position; large = slow
//   3 LeftInput      -3000..0       0      left input level
//   4 RightInput     -3000..0       0      right input level
//   5 Gang           0..1           1      the panel's input faders together
//   6 Ceiling        -3000..0       0      clip level and make-up target
//   7 Knee           0..1           0      0 HARD, 1 SOFT
//   8 Dither         0..1           1      0 YES, 1 NO
//   9 Compare        0..11          0      panel state; not stored
// Meter slots: 0 input left, 1 input right, 2 output left, 3 output right
// (linear peaks), 4 attenuation left, 5 attenuation right (smallest gain,
// 1.0 = none). Levels read 0.0 and attenuations 1.0 after streaming starts
// or stops. The stored record is 56 bytes.
#pragma once

#include "effects/orvane/win/orvane_ids.h"
#include "shell/win/engine_parameters.h"

struct IOrvaneParameters : public IEngineParameters {};
