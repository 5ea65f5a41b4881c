// ITavelinParameters: Tavelin's settings and its meter as hosts and the
// panel reach them, through QueryInterface on the filter with
// IID_ITavelinParameters. The methods and their rules are those of
// IEngineParameters.
//
// Parameter ids, ranges and defaults (levels and times in hundredths):
//   0 Ratio          100..3000       500    ratio x 100, logarithmic position
//   1 Threshold      -6000..0        0      dB x 100
//   2 Attack         10..50000       5000   logarithmic position
//   3 Release        500..500000     10000  logarithmic position
//   4 InputGain      -3000..3000     0      dB x 100
//   5 OutputGain     -3000..3000     0      dB x 100
//   6 Ceiling        -6000..0        0      dB x 100; limiter 3 dB below
//   7 Knee           0..1            0      0 soft, 1 hard
//   8 AutoRelease    0..1            0      programme-dependent release
//   9 Wall           0..1            0      limiter and clip on
//  10 Detector       0..1            1      0 peak, 1 RMS
//  11 MeterMode      0..3            1      0 off (audio passes unchanged),
//                                           1 output, 2 input, 3 gain
// Meter slot: 0 only. Each read lets a level fall by 0.7 toward 0.1 (gain
// mode holds the smallest gain of the block instead). The stored record is
// 68 bytes.
#pragma once

#include "effects/tavelin/win/tavelin_ids.h"
#include "shell/win/engine_parameters.h"

struct ITavelinParameters : public IEngineParameters {};
