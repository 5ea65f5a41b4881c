/*
 * Forwards every ParameterLink and IEngineRecord call to the plug-in's IEngineParameters, which it
 * keeps by a shared reference. Getters turn a failed call into 0 or empty text, and record spans
 * are checked to fit an int before the interface sees them.
 */
#include "engine_link.h"

#include <cstring>
#include <limits>
#include <string>

#include "shell/record_header.h"

namespace velmora::editor::win {

namespace {

Guid FromGuid(const GUID& guid) {
  Guid out{};
  // Equal sizes let the memcpy carry the whole GUID into Guid.
  static_assert(sizeof(Guid) == sizeof(GUID));
  std::memcpy(&out, &guid, sizeof out);
  return out;
}

// Longer than any parameter's text; a longer one comes back cut short.
constexpr int kTextRoom = 64;

}  // namespace

EngineLink::EngineLink(IEngineParameters* parameters, const GUID& recordId)
    : parameters_(velmora::ComPtr<IEngineParameters>::Share(parameters)),
      recordId_(FromGuid(recordId)) {}

void EngineLink::SetPosition(std::int32_t id, float position) {
  parameters_->SetPosition(id, position);
}

float EngineLink::GetPosition(std::int32_t id) {
  float position = 0.0f;
  if (FAILED(parameters_->GetPosition(id, &position))) return 0.0f;
  return position;
}

void EngineLink::SetValue(std::int32_t id, std::int32_t value) {
  parameters_->SetValue(id, value);
}

std::int32_t EngineLink::GetValue(std::int32_t id) {
  int value = 0;
  if (FAILED(parameters_->GetValue(id, &value))) return 0;
  return value;
}

std::size_t EngineLink::GetText(std::int32_t id, char* buffer, std::size_t size, TextForm form) {
  char text[kTextRoom] = {};
  // A failed call empties the text, so the caller gets an empty string instead of whatever was
  // partly written.
  if (FAILED(parameters_->GetText(id, static_cast<int>(form), text, kTextRoom))) text[0] = '\0';
  return CopyText(std::string(text), buffer, size);
}

void EngineLink::SetText(std::int32_t id, const char* text) {
  parameters_->SetText(id, text);
}

float EngineLink::ReadMeter(std::int32_t slot) {
  float value = 0.0f;
  if (FAILED(parameters_->ReadMeter(slot, &value))) return 0.0f;
  return value;
}

std::int32_t EngineLink::StreamSize() {
  int size = 0;
  if (FAILED(parameters_->GetRecordSize(&size))) return 0;
  return size;
}

bool EngineLink::Save(std::span<std::uint8_t> record) {
  // Spans longer than INT_MAX are refused before the narrowing cast.
  if (record.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
  return SUCCEEDED(parameters_->SaveRecord(record.data(), static_cast<int>(record.size())));
}

bool EngineLink::Load(std::span<const std::uint8_t> record) {
  // An empty record is refused as well, so nothing is loaded from no data.
  if (record.empty() ||
      record.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return false;
  return SUCCEEDED(parameters_->LoadRecord(record.data(), static_cast<int>(record.size())));
}

bool EngineLink::CheckHeader(std::span<const std::uint8_t> record) {
  // The engine is asked for its size on each check.
  return RecordHeaderMatches(record, StreamSize(), recordId_);
}

}  // namespace velmora::editor::win
