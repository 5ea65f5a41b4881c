/*
 * Enumerates a filter's pins by index. PinCount bounds the position, and GetPin supplies each pin,
 * which is handed out with an added reference.
 */
#include "enum_pins.h"

#include <new>

#include "position_enumerator.h"
#include "transform_filter.h"

namespace velmora::win {

namespace {

class PinEnumerator final
    : public PositionEnumerator<IEnumPins, IID_IEnumPins, TransformFilter, CreatePinEnumerator> {
 public:
  using PositionEnumerator::PositionEnumerator;

  HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (pins == nullptr) return E_POINTER;
    if (fetched == nullptr && count != 1) return E_POINTER;
    ULONG n = 0;
    // The position advances past a pin that is null too, so such a pin is skipped, not retried.
    while (n < count && position_ < owner_.PinCount()) {
      IPin* pin = owner_.GetPin(position_++);
      if (pin == nullptr) continue;  // a pin that could not be made is not listed
      pin->AddRef();
      pins[n++] = pin;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    const int left = owner_.PinCount() - position_;
    // Too large a count clamps the position at the end. With 2 pins at position 1, Skip(3) leaves
    // position 2 and gives S_FALSE.
    if (count > static_cast<ULONG>(left)) {
      position_ = owner_.PinCount();
      return S_FALSE;
    }
    position_ += static_cast<int>(count);
    return S_OK;
  }
};

}  // namespace

HRESULT CreatePinEnumerator(TransformFilter& filter, int position, IEnumPins** out) {
  *out = new (std::nothrow) PinEnumerator(filter, position);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace velmora::win
