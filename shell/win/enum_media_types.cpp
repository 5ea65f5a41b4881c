/*
 * Enumerates a pin's media types by position, asking BasePin::GetMediaType afresh at each step, so
 * the list follows the pin's state at the time of each call. The PositionEnumerator base holds the
 * owning pin and the position, and CreateMediaTypeEnumerator allocates without throwing.
 */
#include "enum_media_types.h"

#include <new>

#include "base_pin.h"
#include "position_enumerator.h"

namespace velmora::win {

namespace {

class MediaTypeEnumerator final : public PositionEnumerator<IEnumMediaTypes, IID_IEnumMediaTypes,
                                                            BasePin, CreateMediaTypeEnumerator> {
 public:
  using PositionEnumerator::PositionEnumerator;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    // A null fetched pointer is allowed only when one item is asked for.
    if (fetched == nullptr && count != 1) return E_POINTER;
    ULONG n = 0;
    HRESULT hr = S_OK;
    while (n < count) {
      AM_MEDIA_TYPE type{};
      // Any result other than S_OK ends the list, and whatever the partly filled type holds is
      // freed.
      if (owner_.GetMediaType(position_, &type) != S_OK) {
        FreeMediaType(type);
        break;
      }
      auto* out = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
      if (out == nullptr) {
        FreeMediaType(type);
        hr = E_OUTOFMEMORY;
        break;
      }
      *out = type;  // the format block moves with it
      types[n++] = out;
      ++position_;
    }
    if (fetched != nullptr) *fetched = n;
    // On an allocation failure, fetched still counts the types already handed to the caller.
    if (FAILED(hr)) return hr;
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    for (ULONG i = 0; i < count; ++i) {
      AM_MEDIA_TYPE type{};
      const HRESULT hr = owner_.GetMediaType(position_, &type);
      // Each type is fetched only to learn whether its position exists, then freed.
      FreeMediaType(type);
      if (hr != S_OK) return S_FALSE;
      ++position_;
    }
    return S_OK;
  }
};

}  // namespace

HRESULT CreateMediaTypeEnumerator(BasePin& pin, int position, IEnumMediaTypes** out) {
  *out = new (std::nothrow) MediaTypeEnumerator(pin, position);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace velmora::win
