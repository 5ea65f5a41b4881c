/*
 * Implements the class object: it counts its own references, deletes itself on the last Release,
 * and forwards creation to the function it was built with.
 */
#include "class_factory.h"

namespace velmora::win {

HRESULT STDMETHODCALLTYPE ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassFactory::AddRef() {
  return refs_.Increment();
}

ULONG STDMETHODCALLTYPE ClassFactory::Release() {
  const ULONG count = refs_.Decrement();
  if (count == 0) delete this;
  return count;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Aggregation is refused, and *object stays null.
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  return create_(iid, object);
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
  // A server lock only moves the module-wide lock count that unloading checks.
  LockModule(lock != FALSE);
  return S_OK;
}

}  // namespace velmora::win
