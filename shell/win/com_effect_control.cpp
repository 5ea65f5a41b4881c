/*
 * Implements the control seam over a filter's COM interfaces in two kinds. DialogPageControl reads
 * and writes single fields through a subclass's get/put pairs, builds texts from a GetParameters
 * snapshot, and saves or loads the parameter record. EngineParametersControl forwards every
 * request to IEngineParameters by field id. Failing calls fall back to zero, empty text or false
 * instead of returning an error code.
 */
#include "com_effect_control.h"

#include <objidl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "shell/record_header.h"

namespace velmora::win {

namespace {

// Beyond 32 bits the nearer end of the range is meant.
int ReadWhole(const char* text) {
  // Clearing errno first means ERANGE can only come from this call. For example, "-5000000000"
  // overflows and yields INT_MIN, and text without digits reads as 0.
  errno = 0;
  const long number = std::strtol(text, nullptr, 10);
  if (errno == ERANGE || number > INT_MAX || number < INT_MIN) {
    return number < 0 ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(number);
}

}  // namespace

// --- both kinds

ComEffectControl::ComEffectControl(const PluginRecord& plugin, IUnknown* filter)
    : plugin_(plugin), filter_(ComPtr<IUnknown>::Share(filter)) {}

bool ComEffectControl::SelectProgram(std::size_t program) {
  // A filter without IFactoryPresets gives false. The index is checked against ProgramCount before
  // it is narrowed to int.
  const ComPtr<IFactoryPresets> programs = filter_.As<IFactoryPresets>(IID_IFactoryPresets);
  return programs && program < ProgramCount() &&
         SUCCEEDED(programs->Select(static_cast<int>(program)));
}

// --- dialog pages

DialogPageControl::DialogPageControl(const PluginRecord& plugin, IUnknown* filter)
    : ComEffectControl(plugin, filter),
      parameters_(filter_.As<IEffectParameters>(ToGUID(plugin.descriptor.parametersIid))) {}

std::int32_t DialogPageControl::GetField(std::size_t field) {
  int value = 0;
  // A failed get, including a field past the pair table, reads as 0.
  return SUCCEEDED(GetPair(field, &value)) ? value : 0;
}

void DialogPageControl::PutField(std::size_t field, std::int32_t value) { PutPair(field, value); }

std::size_t DialogPageControl::FieldText(std::size_t field, TextForm form, char* buffer,
                                         std::size_t size) {
  const EffectDescriptor& d = plugin_.descriptor;
  if (field >= d.FieldCount()) return CopyText("", buffer, size);
  int values[kMaxFields] = {};
  // The readout rule receives the whole block, so a field's text can depend on other fields; that
  // is why all parameters are fetched even though only one is shown.
  if (FAILED(parameters_->GetParameters(values))) return CopyText("", buffer, size);
  const FieldSpec& spec = d.fields[field];
  if (form == TextForm::kReadout && spec.text != nullptr) {
    return CopyText(spec.text(values), buffer, size);
  }
  // The edit form, or a field without a readout rule, shows the raw integer in decimal, so -12
  // becomes "-12".
  return CopyText(std::to_string(values[field]), buffer, size);
}

void DialogPageControl::PutFieldText(std::size_t field, const char* text) {
  // Null text is ignored; any other text is parsed and clamped by ReadWhole before the pair's put.
  if (text != nullptr) PutPair(field, ReadWhole(text));
}

std::size_t DialogPageControl::RecordSize() const {
  return static_cast<std::size_t>(plugin_.descriptor.RecordLength());
}

bool DialogPageControl::SaveRecord(std::span<std::uint8_t> record) {
  // What IPersistStream's Save writes, without touching the dirty flag.
  const EffectDescriptor& d = plugin_.descriptor;
  // A buffer shorter than the descriptor's record length is refused before anything is written.
  if (record.size() < RecordSize()) return false;
  int values[kMaxFields] = {};
  if (FAILED(parameters_->GetParameters(values))) return false;
  WriteRecordHeader(record.data(), d.RecordLength(), d.parametersIid);
  // Fields are written in the same index order as the GetParameters block, one slot each, after
  // the header.
  for (std::size_t i = 0; i < d.FieldCount(); ++i) WriteRecordField(record.data(), i, values[i]);
  return true;
}

bool DialogPageControl::LoadRecord(std::span<const std::uint8_t> record) {
  // The record is copied into a memory stream for the filter's own Load, so the filter decides
  // what it accepts.
  const ComPtr<IPersistStream> persist = filter_.As<IPersistStream>(IID_IPersistStream);
  ComPtr<IStream> stream;
  if (!persist || FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()))) return false;
  ULONG written = 0;
  // A short write counts as failure, the same as an error.
  if (FAILED(stream->Write(record.data(), static_cast<ULONG>(record.size()), &written)) ||
      written != record.size()) {
    return false;
  }
  const LARGE_INTEGER start{};
  // Write leaves the position at the end, so without this seek Load would find nothing to read.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return SUCCEEDED(persist->Load(stream.Get()));
}

// --- engines

EngineParametersControl::EngineParametersControl(const PluginRecord& plugin, IUnknown* filter)
    : ComEffectControl(plugin, filter),
      engine_(filter_.As<IEngineParameters>(ToGUID(plugin.descriptor.parametersIid))) {}

std::unique_ptr<EngineParametersControl> EngineParametersControl::Create(
    const PluginRecord& plugin, IUnknown* filter) {
  std::unique_ptr<EngineParametersControl> control(
      new (std::nothrow) EngineParametersControl(plugin, filter));
  // The nothrow new turns an allocation failure into null, and a filter lacking the interface also
  // gives null, so callers test only one result.
  if (!control || !control->engine_) return nullptr;
  return control;
}

std::int32_t EngineParametersControl::GetField(std::size_t field) {
  int value = 0;
  // A failed read reads as 0, the same as in the dialog-page kind.
  return SUCCEEDED(engine_->GetValue(static_cast<int>(field), &value)) ? value : 0;
}

void EngineParametersControl::PutField(std::size_t field, std::int32_t value) {
  engine_->SetValue(static_cast<int>(field), value);
}

std::size_t EngineParametersControl::FieldText(std::size_t field, TextForm form, char* buffer,
                                               std::size_t size) {
  // The texts are short; one that does not fit the caller's buffer is cut.
  char text[64] = {};
  if (FAILED(engine_->GetText(static_cast<int>(field), static_cast<int>(form), text,
                              static_cast<int>(sizeof text)))) {
    // After a failure the text is reset to empty, because the engine may have written part of it.
    // The 64-byte local buffer is then cut to the caller's size by CopyText.
    text[0] = '\0';
  }
  return CopyText(text, buffer, size);
}

void EngineParametersControl::PutFieldText(std::size_t field, const char* text) {
  if (text != nullptr) engine_->SetText(static_cast<int>(field), text);
}

float EngineParametersControl::ReadMeterLevel(std::size_t meter) {
  float value = 0.0f;
  return SUCCEEDED(engine_->ReadMeter(static_cast<int>(meter), &value)) ? value : 0.0f;
}

std::size_t EngineParametersControl::RecordSize() const {
  int size = 0;
  // A failed query, or a size of zero or less, is reported as 0.
  return SUCCEEDED(engine_->GetRecordSize(&size)) && size > 0 ? static_cast<std::size_t>(size)
                                                                : 0;
}

bool EngineParametersControl::SaveRecord(std::span<std::uint8_t> record) {
  return SUCCEEDED(engine_->SaveRecord(record.data(), static_cast<int>(record.size())));
}

bool EngineParametersControl::LoadRecord(std::span<const std::uint8_t> record) {
  return SUCCEEDED(engine_->LoadRecord(record.data(), static_cast<int>(record.size())));
}

}  // namespace velmora::win
