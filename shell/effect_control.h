// The one seam through which every effect is reached, whichever way it keeps
// its parameters: the dialog-page plug-ins' EffectCore and the compressors'
// engines implement it, and panels, presets, the renderer, the hosts and the
// tests use only it. A field is a dialog-page plug-in's block field or a
// compressor's parameter id, in stored order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "effect_descriptor.h"
#include "parameter_object.h"

namespace velmora {

class IEffectControl {
 public:
  virtual ~IEffectControl() = default;

  // The descriptor: names, fields with their ranges, programs, record.
  virtual const EffectDescriptor& Descriptor() const = 0;
  std::size_t FieldCount() const { return Descriptor().FieldCount(); }

  // Field i's stored value; 0 for an index the effect does not have.
  virtual std::int32_t GetField(std::size_t field) = 0;
  // Clamps to the field's range; only a real change counts as one. An index
  // the effect does not have is ignored.
  virtual void PutField(std::size_t field, std::int32_t value) = 0;

  // Field i as text, with its terminating zero, in at most size bytes (cut
  // short when it does not fit); returns the text's full length. The
  // read-out is what a panel shows; the edit form is what an edit field
  // starts with.
  virtual std::size_t FieldText(std::size_t field, TextForm form, char* buffer,
                                std::size_t size) = 0;
  // Stores a typed number in the edit form's units, as PutField does.
  virtual void PutFieldText(std::size_t field, const char* text) = 0;

  // Meters a panel polls (the compressors'); each read lets the next block
  // replace the value. 0.0 for a meter the effect does not have.
  virtual std::size_t MeterCount() const = 0;
  virtual float ReadMeterLevel(std::size_t meter) = 0;

  // The stored record (header and fields) as the persistent stream and
  // preset files hold it. Save fills the first RecordSize() bytes, false
  // when record is shorter. Load takes exactly one of the effect's records
  // (an older length where the effect reads those), applies it with
  // clamping and tells an open panel; false, and nothing changed, otherwise.
  virtual std::size_t RecordSize() const = 0;
  virtual bool SaveRecord(std::span<std::uint8_t> record) = 0;
  virtual bool LoadRecord(std::span<const std::uint8_t> record) = 0;

  // The built-in programs; false for an index the effect does not list.
  std::size_t ProgramCount() const { return Descriptor().programs.size(); }
  virtual bool SelectProgram(std::size_t program) = 0;
};

// The output channel count a plug-in's own setting asks for a mono input,
// where its channel rule lets the user choose (the descriptor's mono output
// field: 1 when it is 0, else 2); 2 for a plug-in without one.
std::uint16_t MonoOutputChannels(IEffectControl& control);

// The effect's record as it stands; empty when it cannot be had.
std::vector<std::uint8_t> SavedRecord(IEffectControl& control);

}  // namespace velmora
