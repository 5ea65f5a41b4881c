/*
 * Copies the filter's persistent state to and from byte records by way of a temporary stream on
 * global memory, which is freed when that stream is released.
 */
#include "page/win/persist_record.h"

#include <new>

namespace velmora::win {

HRESULT PersistRecord::SaveRecord(std::vector<std::uint8_t>& record, bool clearDirty) {
  record.clear();
  ComPtr<IStream> memory;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.Put());
  if (FAILED(hr)) return hr;
  hr = stream_->Save(memory.Get(), clearDirty ? TRUE : FALSE);
  if (FAILED(hr)) return hr;
  HGLOBAL global = nullptr;
  hr = GetHGlobalFromStream(memory.Get(), &global);
  if (FAILED(hr)) return hr;
  ULARGE_INTEGER end{};
  // After Save, the stream's position sits at the end of what was written, so the current position
  // is the record's length.
  hr = memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
  if (FAILED(hr)) return hr;
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(global));
  if (bytes == nullptr) return E_OUTOFMEMORY;
  try {
    record.assign(bytes, bytes + end.QuadPart);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  GlobalUnlock(global);
  return hr;
}

HRESULT PersistRecord::LoadRecord(std::span<const std::uint8_t> record) {
  ComPtr<IStream> memory;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, memory.Put());
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = memory->Write(record.data(), static_cast<ULONG>(record.size()), &written);
  if (FAILED(hr)) return hr;
  // Rewinds after the write so that Load reads from the first byte.
  hr = memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  return stream_->Load(memory.Get());
}

}  // namespace velmora::win
