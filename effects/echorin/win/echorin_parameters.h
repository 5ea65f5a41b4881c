// IEchorinParameters: Echorin's settings interface, as hosts and the panel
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

#include "effects/echorin/win/echorin_ids.h"
#include "shell/win/effect_parameters.h"
#include "shell/win/parameter_pairs.h"

// Fields in stored order with their ranges (tenths of a dB, raw times, %):
//  Mix -600..0, LeftDelayLevel -600..0, RightDelayLevel -600..0,
//  LeftTime 1..15000, RightTime 1..15000, LeftSpin 0..100, RightSpin 0..100,
//  LeftTone 1..100, RightTone 1..100, Gain -200..200, LeftRange 0..2,
//  RightRange 0..2, Spare 0..100, Bypass 0..1.
#define VELMORA_ECHORIN_FIELDS(X) \
  X(0, Mix)                       \
  X(1, LeftDelayLevel)            \
  X(2, RightDelayLevel)           \
  X(3, LeftTime)                  \
  X(4, RightTime)                 \
  X(5, LeftSpin)                  \
  X(6, RightSpin)                 \
  X(7, LeftTone)                  \
  X(8, RightTone)                 \
  X(9, Gain)                      \
  X(10, LeftRange)                \
  X(11, RightRange)               \
  X(12, Spare)                    \
  X(13, Bypass)

// GetParameters, SetParameters, GetFormat and RegisterWindow first, as
// IEffectParameters has them.
struct IEchorinParameters : public IEffectParameters {
  VELMORA_ECHORIN_FIELDS(VELMORA_DECLARE_PARAMETER_PAIR)

  // Plain methods (no result code). The meter source: 0 input, 1 output,
  // 2 delay lines; any other value measures nothing.
  virtual void SetMeterSource(int source) = 0;
  virtual int GetMeterSource() = 0;
  // The filter's IPersistStream with a reference the caller releases, or null.
  virtual IPersistStream* GetPersistStream() = 0;
};

// The pairs by field index, for hosts and panels that reach the fields by
// number.
VELMORA_FIELD_TABLE(IEchorinParameters, VELMORA_ECHORIN_FIELDS)
