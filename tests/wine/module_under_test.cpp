/*
 * Loads each test module's file once per process and reaches it through its four server exports,
 * so tests can create filters without any registration. For() keeps one instance per ModuleSpec
 * address in a map guarded by a mutex. The constructor loads the file and resolves the exports,
 * recording a readable error in error_ instead of throwing. Each export wrapper returns
 * E_UNEXPECTED when its pointer was not found, and CreateFilter goes through DllGetClassObject and
 * the class factory.
 */
#include "module_under_test.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tools/dshow_kit/module_files.h"

namespace velmora::wine_test {

std::string ModuleEnvironmentVariable(const ModuleSpec& details) {
  return dshow_kit::ModuleVariable(details.key);
}

std::wstring ModulePath(const ModuleSpec& details) { return dshow_kit::ModuleFile(details.key); }

const ModuleUnderTest& ModuleUnderTest::For(const ModuleSpec& details) {
  static std::mutex lock;
  static std::map<const ModuleSpec*, std::unique_ptr<ModuleUnderTest>> loaded;
  std::lock_guard guard(lock);
  // The map is keyed by the spec's address, not its contents; operator[] inserts an empty pointer
  // on the first lookup, which the next line fills.
  std::unique_ptr<ModuleUnderTest>& module = loaded[&details];
  if (!module) module = std::make_unique<ModuleUnderTest>(details);
  return *module;
}

ModuleUnderTest::ModuleUnderTest(const ModuleSpec& details) : spec_(details), path_(ModulePath(details)) {
  module_ = LoadLibraryW(path_.c_str());
  if (module_ == nullptr) {
    // The message names the environment variable so a failing run says which path to set; module_
    // stays null, so Loaded() reports false.
    error_ = std::string(details.key) + ": LoadLibrary failed with error " +
             std::to_string(GetLastError()) + " (set " + ModuleEnvironmentVariable(details) + ")";
    return;
  }
  const auto find = [this](const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  };
  getClassObject_ = reinterpret_cast<GetClassObjectFn>(find("DllGetClassObject"));
  canUnloadNow_ = reinterpret_cast<PlainFn>(find("DllCanUnloadNow"));
  registerServer_ = reinterpret_cast<PlainFn>(find("DllRegisterServer"));
  unregisterServer_ = reinterpret_cast<PlainFn>(find("DllUnregisterServer"));
  // One missing export is enough to set error_ and make Loaded() false, although the pointers that
  // were found stay set and their wrappers still call through.
  if (!getClassObject_ || !canUnloadNow_ || !registerServer_ || !unregisterServer_) {
    error_ = std::string(details.key) + ": the module lacks one of the four server exports";
  }
}

HRESULT ModuleUnderTest::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  if (getClassObject_ == nullptr) return E_UNEXPECTED;
  return getClassObject_(clsid, iid, out);
}

HRESULT ModuleUnderTest::CanUnloadNow() const {
  return canUnloadNow_ != nullptr ? canUnloadNow_() : E_UNEXPECTED;
}

HRESULT ModuleUnderTest::RegisterServer() const {
  return registerServer_ != nullptr ? registerServer_() : E_UNEXPECTED;
}

HRESULT ModuleUnderTest::UnregisterServer() const {
  return unregisterServer_ != nullptr ? unregisterServer_() : E_UNEXPECTED;
}

HRESULT ModuleUnderTest::CreateFilter(REFCLSID clsid, IBaseFilter** filter) const {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = GetClassObject(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

HRESULT ModuleUnderTest::CreateFilter(IBaseFilter** filter) const {
  return CreateFilter(*spec_.filterClsid, filter);
}

}  // namespace velmora::wine_test
