// Parameter records in memory streams, as hosts keep them: a record's bytes
// (length, identifier, fields), a stream holding bytes, a stream's bytes.
#pragma once

#include <objidl.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "shell/com_ptr.h"

namespace velmora::wine_test {

inline std::vector<BYTE> Record(int length, const GUID& iid, const std::vector<int>& fields) {
  std::vector<BYTE> bytes(20 + 4 * fields.size());
  std::memcpy(bytes.data(), &length, 4);
  std::memcpy(bytes.data() + 4, &iid, 16);
  if (!fields.empty()) std::memcpy(bytes.data() + 20, fields.data(), 4 * fields.size());
  return bytes;
}

// A memory stream holding the bytes, positioned at its start.
inline ComPtr<IStream> StreamOf(const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

inline std::vector<BYTE> Contents(IStream* stream) {
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

}  // namespace velmora::wine_test
