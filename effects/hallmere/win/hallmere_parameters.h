// IHallmereParameters: Hallmere's settings interface, as hosts and the panel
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

#include "effects/hallmere/win/hallmere_ids.h"
#include "shell/win/effect_parameters.h"
#include "shell/win/parameter_pairs.h"

// Fields in stored order with their ranges: Input -600..60, Dry -600..60,
// Verb -600..60 (tenths of a dB), Decay 0..100, Damping 0..99, Colour 1..100
// (%), RoomSize 1..200, Bits 0..1 (32 or 64-bit network), Predelay 0..100
// (ms), Bypass 0..1.
#define VELMORA_HALLMERE_FIELDS(X) \
  X(0, Input)                      \
  X(1, Dry)                        \
  X(2, Verb)                       \
  X(3, Decay)                      \
  X(4, Damping)                    \
  X(5, Colour)                     \
  X(6, RoomSize)                   \
  X(7, Bits)                       \
  X(8, Predelay)                   \
  X(9, Bypass)

// GetParameters, SetParameters, GetFormat and RegisterWindow first, as
// IEffectParameters has them.
struct IHallmereParameters : public IEffectParameters {
  VELMORA_HALLMERE_FIELDS(VELMORA_DECLARE_PARAMETER_PAIR)

  // Plain methods (no result code). The meter source: 0 input (times the
  // input gain), 1 output; any other value measures nothing.
  virtual void SetMeterSource(int source) = 0;
  virtual int GetMeterSource() = 0;
  // The filter's IPersistStream with a reference the caller releases, or null.
  virtual IPersistStream* GetPersistStream() = 0;
};

// The pairs by field index, for hosts and panels that reach the fields by
// number.
VELMORA_FIELD_TABLE(IHallmereParameters, VELMORA_HALLMERE_FIELDS)
