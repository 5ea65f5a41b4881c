// The persistent record of a plug-in's parameters: a 20-byte header (total
// length, the parameter interface's identifier) followed by the fields as
// 32-bit little-endian integers.
#pragma once

#include "byte_stream.h"
#include "effect_core.h"

namespace velmora {

inline constexpr std::uint32_t kRecordHeaderSize = 20;

// Writes the record of the block as it stands, copied under the lock so the
// record never mixes two settings. On success the dirty flag becomes clear
// when asked for, set otherwise.
HRESULT SaveRecord(EffectCore& core, IByteStream& stream, bool clearDirty);

// Reads a record, checks its identifier and length, fills what older lengths
// lack and applies the whole block through SetParameters, then tells the
// panels to reload. A wrong record or a short stream changes nothing.
HRESULT LoadRecord(EffectCore& core, IByteStream& stream);

}  // namespace velmora
