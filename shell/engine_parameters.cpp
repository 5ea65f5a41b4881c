/*
 * Implements the engine-owned parameter store. Every ParameterLink call takes the engine lock and
 * finds the parameter by id, and any write that finds one clears ready_. The IEffectControl field
 * calls turn a field index into the same id and reuse those methods. A record is written in
 * storedOrder and read back in loadOrder, and the notify sink is told of a reload only after the
 * lock is released.
 */
#include "engine_parameters.h"

#include <cstdlib>

#include "record_header.h"

namespace velmora {

namespace {

std::int32_t IdOf(std::size_t field) {
  // Field indexes too large for an int32 id become -1 rather than wrapping to some other id.
  return field <= 0x7FFFFFFF ? static_cast<std::int32_t>(field) : -1;
}

}  // namespace

EngineParameters::EngineParameters(const EffectDescriptor& descriptor,
                                   std::span<const ParameterSpec> specs,
                                   const EngineRecordLayout& layout, std::size_t meterCount)
    : parameters_(specs), descriptor_(descriptor), layout_(layout), meterCount_(meterCount) {}

void EngineParameters::SetPosition(std::int32_t id, float position) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetPosition(position);
    // An unknown id leaves ready_ as it was, since nothing changed.
    ready_ = false;
  }
}

float EngineParameters::GetPosition(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? static_cast<float>(p->Position()) : 0.0f;
}

void EngineParameters::SetValue(std::int32_t id, std::int32_t value) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetValue(value);
    ready_ = false;
  }
}

std::int32_t EngineParameters::GetValue(std::int32_t id) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  return p != nullptr ? p->Value() : 0;
}

std::size_t EngineParameters::GetText(std::int32_t id, char* buffer, std::size_t size,
                                      TextForm form) {
  Lock hold(lock_);
  const ParameterObject* p = Find(id);
  // An unknown id yields the empty string through CopyText rather than leaving the buffer
  // untouched.
  return p != nullptr ? p->Text(form, buffer, size) : CopyText("", buffer, size);
}

void EngineParameters::SetText(std::int32_t id, const char* text) {
  Lock hold(lock_);
  if (ParameterObject* p = Find(id)) {
    p->SetText(text);
    ready_ = false;
  }
}

std::int32_t EngineParameters::GetField(std::size_t field) { return GetValue(IdOf(field)); }

void EngineParameters::PutField(std::size_t field, std::int32_t value) {
  SetValue(IdOf(field), value);
}

std::size_t EngineParameters::FieldText(std::size_t field, TextForm form, char* buffer,
                                        std::size_t size) {
  return GetText(IdOf(field), buffer, size, form);
}

void EngineParameters::PutFieldText(std::size_t field, const char* text) {
  SetText(IdOf(field), text);
}

float EngineParameters::ReadMeterLevel(std::size_t meter) {
  // Meter indexes at or past meterCount_ read as 0 without calling the engine's ReadMeter.
  return meter < meterCount_ ? ReadMeter(static_cast<std::int32_t>(meter)) : 0.0f;
}

std::size_t EngineParameters::RecordSize() const {
  // Each stored parameter takes 4 bytes after the header; e.g. 10 stored ids need
  // kRecordHeaderSize + 40 bytes.
  return kRecordHeaderSize + 4 * layout_.storedOrder.size();
}

bool EngineParameters::Save(std::span<std::uint8_t> record) {
  const auto size = static_cast<std::int32_t>(RecordSize());
  Lock hold(lock_);
  // A buffer too small for the record returns false with nothing written.
  if (record.size() < static_cast<std::size_t>(size)) return false;
  WriteRecordHeader(record.data(), size, descriptor_.parametersIid);
  for (std::size_t i = 0; i < layout_.storedOrder.size(); ++i) {
    WriteRecordField(record.data(), i, Stored(layout_.storedOrder[i]));
  }
  return true;
}

bool EngineParameters::CheckHeader(std::span<const std::uint8_t> record) {
  return RecordHeaderMatches(record, static_cast<std::int32_t>(RecordSize()),
                             descriptor_.parametersIid);
}

bool EngineParameters::Load(std::span<const std::uint8_t> record) {
  if (!CheckHeader(record)) return false;
  IEngineNotifySink* sink = nullptr;
  {
    Lock hold(lock_);
    for (const std::int32_t id : layout_.loadOrder) {
      for (std::size_t i = 0; i < layout_.storedOrder.size(); ++i) {
        // Each id from loadOrder is looked up by its position in storedOrder, so loadOrder sets
        // the order of the writes while the record's field order stays storedOrder's; an id absent
        // from storedOrder is not set.
        if (layout_.storedOrder[i] == id) Find(id)->SetValue(ReadRecordField(record.data(), i));
      }
    }
    ready_ = false;
    // sink_ is read while the lock is held, the same lock SetNotifySink takes to change it.
    sink = sink_;
  }
  // The panel is told outside the lock, so it may read the engine at once.
  if (sink != nullptr) sink->ParametersReloaded();
  return true;
}

void EngineParameters::SetNotifySink(IEngineNotifySink* sink) {
  Lock hold(lock_);
  sink_ = sink;
}

}  // namespace velmora
