// The module under test, loaded from its file with LoadLibrary and reached
// through its exports, so that no registration is needed. The file comes
// from VELMORA_ECHORIN_DLL (a Unix or Windows path), else "echorin.dll"
// beside the test program.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>

#include "com_ptr.h"

namespace velmora::wine_test {

class EchorinModule {
 public:
  static EchorinModule& Instance();

  bool Loaded() const { return module_ != nullptr; }
  const std::string& LoadError() const { return error_; }
  const std::wstring& Path() const { return path_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

  // A new filter from the module's class object.
  HRESULT CreateFilter(IBaseFilter** filter) const;

 private:
  EchorinModule();

  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using PlainFn = HRESULT(STDAPICALLTYPE*)();

  HMODULE module_ = nullptr;
  std::wstring path_;
  std::string error_;
  GetClassObjectFn getClassObject_ = nullptr;
  PlainFn canUnloadNow_ = nullptr;
  PlainFn registerServer_ = nullptr;
  PlainFn unregisterServer_ = nullptr;
};

// The module's file as a Windows path, from the environment as above.
std::wstring EchorinModulePath();

}  // namespace velmora::wine_test
