#include "enum_media_types.h"

#include <new>

#include "base_pin.h"
#include "com_object.h"

namespace velmora::win {

namespace {

class MediaTypeEnumerator final : public IEnumMediaTypes, private ModuleObject {
 public:
  MediaTypeEnumerator(BasePin& pin, int position) : pin_(pin), position_(position) {
    pin_.AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumMediaTypes)) {
      *object = static_cast<IEnumMediaTypes*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG count = refs_.Decrement();
    if (count == 0) delete this;
    return count;
  }

  HRESULT STDMETHODCALLTYPE Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    if (fetched == nullptr && count != 1) return E_POINTER;
    ULONG n = 0;
    HRESULT hr = S_OK;
    while (n < count) {
      AM_MEDIA_TYPE type{};
      if (pin_.GetMediaType(position_, &type) != S_OK) {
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
    if (FAILED(hr)) return hr;
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    for (ULONG i = 0; i < count; ++i) {
      AM_MEDIA_TYPE type{};
      const HRESULT hr = pin_.GetMediaType(position_, &type);
      FreeMediaType(type);
      if (hr != S_OK) return S_FALSE;
      ++position_;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** out) override {
    if (out == nullptr) return E_POINTER;
    return CreateMediaTypeEnumerator(pin_, position_, out);
  }

 private:
  ~MediaTypeEnumerator() { pin_.Release(); }

  RefCount refs_;
  BasePin& pin_;
  int position_;
};

}  // namespace

HRESULT CreateMediaTypeEnumerator(BasePin& pin, int position, IEnumMediaTypes** out) {
  *out = new (std::nothrow) MediaTypeEnumerator(pin, position);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace velmora::win
