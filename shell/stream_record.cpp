#include "stream_record.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

void Put32(std::uint8_t* p, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::int32_t Get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) |
                                   (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}

// Reads exactly size bytes; a short read is a failure of its own.
HRESULT ReadExactly(IByteStream& stream, void* buffer, std::uint32_t size) {
  std::uint32_t read = 0;
  const HRESULT hr = stream.Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

HRESULT WriteExactly(IByteStream& stream, const void* buffer, std::uint32_t size) {
  std::uint32_t written = 0;
  const HRESULT hr = stream.Write(buffer, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

}  // namespace

HRESULT SaveRecord(EffectCore& core, IByteStream& stream, bool clearDirty) {
  const EffectDescriptor& d = core.Descriptor();
  const std::size_t fields = d.FieldCount();
  std::int32_t values[kMaxFields];
  core.GetParameters(values);

  std::uint8_t header[kRecordHeaderSize];
  Put32(header, d.RecordLength());
  GuidToBytes(d.parametersIid, header + 4);
  std::uint8_t body[4 * kMaxFields];
  for (std::size_t i = 0; i < fields; ++i) Put32(body + 4 * i, values[i]);

  HRESULT hr = WriteExactly(stream, header, kRecordHeaderSize);
  if (SUCCEEDED(hr)) hr = WriteExactly(stream, body, static_cast<std::uint32_t>(4 * fields));
  if (FAILED(hr)) return hr;
  core.SetDirty(!clearDirty);
  return S_OK;
}

HRESULT LoadRecord(EffectCore& core, IByteStream& stream) {
  const EffectDescriptor& d = core.Descriptor();
  std::uint8_t header[kRecordHeaderSize];
  HRESULT hr = ReadExactly(stream, header, kRecordHeaderSize);
  if (FAILED(hr)) return hr;

  const std::int32_t length = Get32(header);
  const auto& lengths = d.acceptedRecordLengths;
  if (!(GuidFromBytes(header + 4) == d.parametersIid) ||
      std::find(lengths.begin(), lengths.end(), length) == lengths.end() ||
      length > d.RecordLength() || length < static_cast<std::int32_t>(kRecordHeaderSize)) {
    return E_FAIL;
  }

  // Read into a temporary: only a complete record ever reaches the block.
  const auto bodySize = static_cast<std::uint32_t>(length) - kRecordHeaderSize;
  std::uint8_t body[4 * kMaxFields] = {};
  hr = ReadExactly(stream, body, bodySize);
  if (FAILED(hr)) return hr;

  std::int32_t values[kMaxFields] = {};
  for (std::uint32_t i = 0; i < bodySize / 4; ++i) values[i] = Get32(body + 4 * i);
  if (length != d.RecordLength() && d.upgrade != nullptr) d.upgrade(length, values);

  hr = core.SetParameters(values);
  if (FAILED(hr)) return hr;
  core.NotifyWindows(kReloadNotification);
  return S_OK;
}

}  // namespace velmora
