/*
 * Two helpers built on IEffectControl alone: the output channel count for a mono input, read from
 * the descriptor's chosen field, and the current record, cleared when saving fails.
 */
#include "effect_control.h"

namespace velmora {

std::uint16_t MonoOutputChannels(IEffectControl& control) {
  const int field = control.Descriptor().monoOutputField;
  if (field < 0) return 2;
  return control.GetField(static_cast<std::size_t>(field)) != 0 ? 2 : 1;
}

std::vector<std::uint8_t> SavedRecord(IEffectControl& control) {
  std::vector<std::uint8_t> record(control.RecordSize());
  if (!control.SaveRecord(record)) record.clear();
  return record;
}

}  // namespace velmora
