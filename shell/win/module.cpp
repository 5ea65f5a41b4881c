/*
 * Keeps the module's instance handle and the common-controls library handle in file-level
 * variables. It answers class-object requests from the class table, and unload queries from the
 * object and lock counts.
 */
#include "module.h"

#include <new>

namespace velmora::win {

namespace {
HINSTANCE moduleInstance = nullptr;
HMODULE commonControls = nullptr;
}  // namespace

void SetModuleInstance(HINSTANCE instance) {
  moduleInstance = instance;
}
HINSTANCE ModuleInstance() {
  return moduleInstance;
}

HRESULT GetClassObject(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid,
                       void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ClassEntry& entry : classes) {
    // The first entry with a matching CLSID is used; later duplicates are never reached.
    if (!IsEqualCLSID(*entry.clsid, clsid)) continue;
    auto* factory = new (std::nothrow) ClassFactory(entry.create);
    if (factory == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(iid, object);
    // Drops the creation reference. On success the caller's reference keeps the factory alive; on
    // failure the factory is destroyed.
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
  return ObjectCount() == 0 && LockCount() == 0 ? S_OK : S_FALSE;
}

bool LoadCommonControls() {
  commonControls = LoadLibraryW(L"comctl32.dll");
  if (commonControls != nullptr) return true;
  const DWORD error = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // If FormatMessage produced no text, an empty message is shown.
  MessageBoxW(nullptr, text != nullptr ? text : L"", nullptr, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  if (text != nullptr) LocalFree(text);
  return false;
}

void FreeCommonControls() {
  if (commonControls != nullptr) FreeLibrary(commonControls);
  // Reset so that a second call does nothing.
  commonControls = nullptr;
}

}  // namespace velmora::win
