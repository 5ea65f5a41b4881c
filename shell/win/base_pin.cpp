/*
 * Implements the pin queries shared by input and output pins over one piece of connection state:
 * an atomic peer pointer plus a copied media type. SetConnection and ClearConnection are the only
 * writers, and the queries read the peer with acquire loads, so a reader that sees a peer also
 * sees the type stored before it. Reference counting is forwarded to the owning filter, so a pin
 * lives exactly as long as the filter.
 */
#include "base_pin.h"

#include <cstring>
#include <cwchar>

#include "enum_media_types.h"
#include "transform_filter.h"

namespace velmora::win {

BasePin::BasePin(TransformFilter& filter, const wchar_t* name, PIN_DIRECTION direction)
    : filter_(filter), name_(name), direction_(direction) {}

// Drops the peer reference the connection may still hold before the pin goes away.
BasePin::~BasePin() {
  ClearConnection();
}

ULONG STDMETHODCALLTYPE BasePin::AddRef() {
  return filter_.AddRef();
}
ULONG STDMETHODCALLTYPE BasePin::Release() {
  return filter_.Release();
}

// The queries below may come from a neighbour's streaming thread, so none of
// them takes the filter's lock: the connection only changes while stopped.
HRESULT STDMETHODCALLTYPE BasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  IPin* peer = Peer();
  *pin = peer;
  // When unconnected, *pin has already been set to null, so the caller never gets a stale pointer.
  if (peer == nullptr) return VFW_E_NOT_CONNECTED;
  peer->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  if (!IsConnected()) {
    *type = AM_MEDIA_TYPE{};
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(type, type_.Get());
}

HRESULT STDMETHODCALLTYPE BasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = &filter_;
  filter_.AddRef();
  info->dir = direction_;
  // The terminator is written by hand because wcsncpy leaves none when the name fills all
  // MAX_PIN_NAME - 1 characters.
  wcsncpy(info->achName, name_, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = L'\0';
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryId(LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  // The byte count includes the terminator, so the caller receives a complete string that it frees
  // with CoTaskMemFree.
  const std::size_t bytes = (wcslen(name_) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*id == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*id, name_, bytes);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE BasePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // Any answer from CheckMediaType other than S_OK, whether an error or a success code, is
  // reported as S_FALSE.
  return CheckMediaType(*type) == S_OK ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE BasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  return CreateMediaTypeEnumerator(*this, 0, types);
}

HRESULT STDMETHODCALLTYPE BasePin::QueryInternalConnections(IPin** pins, ULONG* count) {
  (void)pins;
  (void)count;
  return E_NOTIMPL;  // every input reaches every output
}

HRESULT BasePin::SetConnection(IPin* peer, const AM_MEDIA_TYPE& type) {
  // The type is stored before the peer is published, so a non-null peer always comes with a valid
  // type. On failure nothing changes and no reference is taken.
  const HRESULT hr = type_.Set(type);
  if (FAILED(hr)) return hr;
  peer->AddRef();
  peer_.store(peer, std::memory_order_release);
  return S_OK;
}

void BasePin::ClearConnection() {
  // The exchange releases the peer at most once, even when a disconnect is followed by the
  // destructor.
  IPin* peer = peer_.exchange(nullptr, std::memory_order_acq_rel);
  if (peer != nullptr) peer->Release();
  type_.Clear();
}

}  // namespace velmora::win
