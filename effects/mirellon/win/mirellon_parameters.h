// IMirellonParameters: Mirellon's settings interface, as hosts and the panel
// reach it through QueryInterface on the filter.
//
// Every Put clamps its value to the field's range and returns S_OK; only a
// real change marks the settings changed (picked up at the next block) and
// dirty (IsDirty of the persistent stream). Gets read one aligned value
// without the filter's lock. All methods may be called at any time, also
// while the filter streams.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <unknwn.h>

#include "effects/mirellon/win/mirellon_ids.h"
#include "shell/win/effect_parameters.h"
#include "shell/win/parameter_pairs.h"

// Fields in stored order with their ranges: InputGain and OutputGain
// -240..60 (tenths of a dB); the six bands' gains -240..240 (a slider step,
// scaled by the band's range 0..3 to ±6, ±12, ±18 or ±24 dB), frequencies
// 20..20000 (Hz), widths 1..50 (tenths of an octave) and ranges 0..3; the
// low shelf's gain, frequency 200..2000 and range; the high shelf's gain,
// frequency 2000..20000 and range; Bypass; the two shelves' frequency scale
// switches; and the eight bands' on switches, each 0..1.
#define VELMORA_MIRELLON_FIELDS(X) \
  X(0, InputGain)           \
  X(1, OutputGain)          \
  X(2, Band1Gain)           \
  X(3, Band2Gain)           \
  X(4, Band3Gain)           \
  X(5, Band4Gain)           \
  X(6, Band5Gain)           \
  X(7, Band6Gain)           \
  X(8, Band1Freq)           \
  X(9, Band2Freq)           \
  X(10, Band3Freq)          \
  X(11, Band4Freq)          \
  X(12, Band5Freq)          \
  X(13, Band6Freq)          \
  X(14, Band1Width)         \
  X(15, Band2Width)         \
  X(16, Band3Width)         \
  X(17, Band4Width)         \
  X(18, Band5Width)         \
  X(19, Band6Width)         \
  X(20, Band1Range)         \
  X(21, Band2Range)         \
  X(22, Band3Range)         \
  X(23, Band4Range)         \
  X(24, Band5Range)         \
  X(25, Band6Range)         \
  X(26, LowShelfGain)       \
  X(27, LowShelfFreq)       \
  X(28, LowShelfRange)      \
  X(29, HighShelfGain)      \
  X(30, HighShelfFreq)      \
  X(31, HighShelfRange)     \
  X(32, Bypass)             \
  X(33, HighShelfFreqScale) \
  X(34, LowShelfFreqScale)  \
  X(35, Band1On)            \
  X(36, Band2On)            \
  X(37, Band3On)            \
  X(38, Band4On)            \
  X(39, Band5On)            \
  X(40, Band6On)            \
  X(41, LowShelfOn)         \
  X(42, HighShelfOn)

// GetParameters, SetParameters, GetFormat and RegisterWindow first, as
// IEffectParameters has them.
struct IMirellonParameters : public IEffectParameters {
  VELMORA_MIRELLON_FIELDS(VELMORA_DECLARE_PARAMETER_PAIR)

  // Plain method (no result code): the filter's IPersistStream with a
  // reference the caller releases, or null.
  virtual IPersistStream* GetPersistStream() = 0;
};

// The pairs by field index, for hosts and panels that reach the fields by
// number.
VELMORA_FIELD_TABLE(IMirellonParameters, VELMORA_MIRELLON_FIELDS)
