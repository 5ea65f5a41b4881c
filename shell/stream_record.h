// The persistent record of a plug-in's parameters: the 20-byte header (total
// length, the parameter interface's identifier) followed by the fields as
// 32-bit little-endian integers.
#pragma once

#include <cstdint>
#include <span>

#include "byte_stream.h"
#include "effect_core.h"
#include "record_header.h"

namespace velmora {

// The record of the block as it stands, copied under the lock so the record
// never mixes two settings, into the first RecordLength() bytes of record.
// False when record is shorter.
bool EncodeRecord(EffectCore& core, std::span<std::uint8_t> record);

// A record in memory, read as the stream load reads it: its identifier and
// length are checked, what older lengths lack is filled in, and the block
// is applied through SetParameters; then the panels are told to reload.
// Bytes beyond the record's length are not read. E_FAIL for a record that
// is not one of the plug-in's, STG_E_READFAULT for one cut short; nothing
// changes then.
HRESULT ApplyRecord(EffectCore& core, std::span<const std::uint8_t> record);

// Writes the record to a stream. On success the dirty flag becomes clear
// when asked for, set otherwise.
HRESULT SaveRecord(EffectCore& core, IByteStream& stream, bool clearDirty);

// Reads a record from a stream and applies it as ApplyRecord does. A wrong
// record or a short stream changes nothing.
HRESULT LoadRecord(EffectCore& core, IByteStream& stream);

}  // namespace velmora
