// The class object DllGetClassObject hands out for each class of the module,
// and the creation helper every class uses.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <new>

#include "com_object.h"

namespace velmora::win {

// Makes a new object and asks it for an interface.
using CreateFunction = HRESULT (*)(REFIID iid, void** object);

class ClassFactory final : public IClassFactory, private ModuleObject {
 public:
  explicit ClassFactory(CreateFunction create) : create_(create) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  ~ClassFactory() = default;

  RefCount refs_;
  CreateFunction create_;
};

// Creation for a class T with a default constructor and an Initialize step
// that may fail: E_OUTOFMEMORY when it cannot be allocated, and the object
// goes away again when the interface is refused.
template <class T>
HRESULT CreateInstance(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  T* instance = nullptr;
  try {
    instance = new T();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  HRESULT hr = instance->Initialize();
  if (SUCCEEDED(hr)) hr = instance->QueryInterface(iid, object);
  instance->Release();
  return hr;
}

}  // namespace velmora::win
