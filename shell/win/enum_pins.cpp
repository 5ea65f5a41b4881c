#include "enum_pins.h"

#include <new>

#include "com_object.h"
#include "transform_filter.h"

namespace velmora::win {

namespace {

class PinEnumerator final : public IEnumPins, private ModuleObject {
 public:
  PinEnumerator(TransformFilter& filter, int position) : filter_(filter), position_(position) {
    filter_.AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumPins)) {
      *object = static_cast<IEnumPins*>(this);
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

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (pins == nullptr) return E_POINTER;
    if (fetched == nullptr && count != 1) return E_POINTER;
    ULONG n = 0;
    while (n < count && position_ < filter_.PinCount()) {
      IPin* pin = filter_.GetPin(position_++);
      if (pin == nullptr) continue;  // a pin that could not be made is not listed
      pin->AddRef();
      pins[n++] = pin;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const int left = filter_.PinCount() - position_;
    if (count > static_cast<ULONG>(left)) {
      position_ = filter_.PinCount();
      return S_FALSE;
    }
    position_ += static_cast<int>(count);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(IEnumPins** out) override {
    if (out == nullptr) return E_POINTER;
    return CreatePinEnumerator(filter_, position_, out);
  }

 private:
  ~PinEnumerator() { filter_.Release(); }

  RefCount refs_;
  TransformFilter& filter_;
  int position_;
};

}  // namespace

HRESULT CreatePinEnumerator(TransformFilter& filter, int position, IEnumPins** out) {
  *out = new (std::nothrow) PinEnumerator(filter, position);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace velmora::win
