/*
 * Turns an effect core's parameters into a record and back. EncodeRecord and SaveRecord always
 * write the current layout at its full length. LoadRecord reads the header first and refuses a
 * foreign identifier or an unlisted length before reading the body. It then hands the complete
 * record to ApplyRecord, which fills the field array, lets the descriptor upgrade an older length
 * and applies the block through SetParameters.
 */
#include "stream_record.h"

#include <algorithm>

namespace velmora {

namespace {

// A length is taken only when the descriptor lists it and it lies between the header size and the
// current record length, so no more fields are read than the current layout has.
bool AcceptedLength(const EffectDescriptor& d, std::int32_t length) {
  const auto& lengths = d.acceptedRecordLengths;
  return std::find(lengths.begin(), lengths.end(), length) != lengths.end() &&
         length <= d.RecordLength() && length >= static_cast<std::int32_t>(kRecordHeaderSize);
}

}  // namespace

bool EncodeRecord(EffectCore& core, std::span<std::uint8_t> record) {
  const EffectDescriptor& d = core.Descriptor();
  if (record.size() < static_cast<std::size_t>(d.RecordLength())) return false;
  std::int32_t values[kMaxFields];
  core.GetParameters(values);
  WriteRecordHeader(record.data(), d.RecordLength(), d.parametersIid);
  for (std::size_t i = 0; i < d.FieldCount(); ++i) WriteRecordField(record.data(), i, values[i]);
  return true;
}

HRESULT ApplyRecord(EffectCore& core, std::span<const std::uint8_t> record) {
  const EffectDescriptor& d = core.Descriptor();
  if (record.size() < kRecordHeaderSize) return STG_E_READFAULT;
  const RecordHeader header = ReadRecordHeader(record.data());
  if (!(header.identifier == d.parametersIid) || !AcceptedLength(d, header.length)) return E_FAIL;
  // As a stream would be read: a short record fails, what follows is not read.
  if (record.size() < static_cast<std::size_t>(header.length)) return STG_E_READFAULT;
  std::int32_t values[kMaxFields] = {};
  // Example: a 44-byte record gives (44 - 20) / 4 = 6 fields; the later entries of values stay 0
  // for the upgrade to fill.
  const std::size_t fields = (static_cast<std::size_t>(header.length) - kRecordHeaderSize) / 4;
  for (std::size_t i = 0; i < fields; ++i) values[i] = ReadRecordField(record.data(), i);
  if (header.length != d.RecordLength() && d.upgrade != nullptr) d.upgrade(header.length, values);

  const HRESULT hr = core.SetParameters(values);
  if (FAILED(hr)) return hr;
  core.NotifyWindows(kReloadNotification);
  return S_OK;
}

HRESULT SaveRecord(EffectCore& core, IByteStream& stream, bool clearDirty) {
  std::uint8_t record[kMaxRecordLength];
  if (!EncodeRecord(core, record)) return E_UNEXPECTED;
  // The header, then the block, as two writes.
  const auto length = static_cast<std::uint32_t>(core.Descriptor().RecordLength());
  HRESULT hr = WriteExactly(stream, record, kRecordHeaderSize);
  if (SUCCEEDED(hr)) hr = WriteExactly(stream, record + kRecordHeaderSize, length - kRecordHeaderSize);
  if (FAILED(hr)) return hr;
  // The dirty flag is touched only after both writes succeed; a failed write leaves it as it was.
  core.SetDirty(!clearDirty);
  return S_OK;
}

HRESULT LoadRecord(EffectCore& core, IByteStream& stream) {
  const EffectDescriptor& d = core.Descriptor();
  std::uint8_t record[kMaxRecordLength] = {};
  HRESULT hr = ReadExactly(stream, record, kRecordHeaderSize);
  if (FAILED(hr)) return hr;

  // Refused before its body is read.
  const RecordHeader header = ReadRecordHeader(record);
  if (!(header.identifier == d.parametersIid) || !AcceptedLength(d, header.length)) return E_FAIL;

  // Read into a temporary: only a complete record ever reaches the block.
  const auto length = static_cast<std::uint32_t>(header.length);
  hr = ReadExactly(stream, record + kRecordHeaderSize, length - kRecordHeaderSize);
  if (FAILED(hr)) return hr;
  // The span is cut to the header's length, so ApplyRecord's size check passes and its header
  // checks run again on the same bytes.
  return ApplyRecord(core, std::span<const std::uint8_t>(record, length));
}

}  // namespace velmora
