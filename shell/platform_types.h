// The few platform types and result codes the portable core uses. Under
// Windows they come from the system headers; elsewhere they are defined here
// with the platform's exact values, so results compare equal across trees.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
using HRESULT = std::int32_t;
#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define E_POINTER ((HRESULT)0x80004003)
#define E_FAIL ((HRESULT)0x80004005)
#define STG_E_READFAULT ((HRESULT)0x8003001E)
#define STG_E_WRITEFAULT ((HRESULT)0x8003001D)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#endif

#ifndef VFW_E_NOT_CONNECTED
#define VFW_E_NOT_CONNECTED ((HRESULT)0x80040209)
#endif
#ifndef VFW_S_NO_MORE_ITEMS
#define VFW_S_NO_MORE_ITEMS ((HRESULT)0x00040103)
#endif

namespace velmora {

// A window handle as the core sees it: an opaque value the platform port
// understands. Zero means no window.
using WindowHandle = std::uintptr_t;

// 100-nanosecond media time, as the platform's REFERENCE_TIME.
using MediaTime = std::int64_t;

// The standard binary layout of a GUID (little-endian first three fields).
struct Guid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend bool operator==(const Guid&, const Guid&) = default;
};

// Writes the 16 bytes of a GUID as the platform stores them.
void GuidToBytes(const Guid& guid, std::uint8_t out[16]);
Guid GuidFromBytes(const std::uint8_t in[16]);

}  // namespace velmora
