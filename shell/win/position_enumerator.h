// The COM plumbing of an enumerator that walks an owner's items by index:
// the owner is kept alive while the enumerator lives, Reset goes back to the
// first item and Clone hands out another enumerator at the same place. The
// derived class supplies Next and Skip over position_.
#pragma once

#include <windows.h>

#include "com_object.h"

namespace velmora::win {

template <class Interface, const IID& kInterfaceId, class Owner,
          HRESULT (*kCreate)(Owner&, int, Interface**)>
class PositionEnumerator : public Interface, private ModuleObject {
 public:
  PositionEnumerator(Owner& owner, int position) : owner_(owner), position_(position) {
    owner_.AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kInterfaceId)) {
      *object = static_cast<Interface*>(this);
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

  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Clone(Interface** out) override {
    if (out == nullptr) return E_POINTER;
    return kCreate(owner_, position_, out);
  }

 protected:
  virtual ~PositionEnumerator() { owner_.Release(); }

  Owner& owner_;
  int position_;

 private:
  RefCount refs_;
};

}  // namespace velmora::win
