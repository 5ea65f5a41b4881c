// ISwirlenParameters: Swirlen's settings interface, as hosts and the panel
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

#include "effects/swirlen/win/swirlen_ids.h"
#include "shell/win/effect_parameters.h"
#include "shell/win/parameter_pairs.h"

// Fields in stored order with their ranges: Dry -600..0, Wet -600..0,
// Gain -200..200 (tenths of a dB), Feedback 0..99 (%), Rate 1..1000
// (hundredths of a cycle per second), Depth 0..60 (tenths of an octave),
// Frequency 50..500 (Hz), then the switches 0..1 DryInvert, WetInvert,
// FeedbackInvert, Enhance, FrequencyX10, Stereo (a mono input gives one
// channel at 0, two at 1) and Bypass.
#define VELMORA_SWIRLEN_FIELDS(X) \
  X(0, Dry)                       \
  X(1, Wet)                       \
  X(2, Gain)                      \
  X(3, Feedback)                  \
  X(4, Rate)                      \
  X(5, Depth)                     \
  X(6, Frequency)                 \
  X(7, DryInvert)                 \
  X(8, WetInvert)                 \
  X(9, FeedbackInvert)            \
  X(10, Enhance)                  \
  X(11, FrequencyX10)             \
  X(12, Stereo)                   \
  X(13, Bypass)

// GetParameters, SetParameters, GetFormat and RegisterWindow first, as
// IEffectParameters has them.
struct ISwirlenParameters : public IEffectParameters {
  VELMORA_SWIRLEN_FIELDS(VELMORA_DECLARE_PARAMETER_PAIR)

  // Plain method (no result code): the filter's IPersistStream with a
  // reference the caller releases, or null.
  virtual IPersistStream* GetPersistStream() = 0;
};

// The pairs by field index, for hosts and panels that reach the fields by
// number.
VELMORA_FIELD_TABLE(ISwirlenParameters, VELMORA_SWIRLEN_FIELDS)
