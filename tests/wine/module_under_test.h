// A module under test, loaded from its file with LoadLibrary and reached
// through its exports, so that no registration is needed. Every module has
// details: its file and environment variable come from its key ("hallmere":
// hallmere.dll, VELMORA_HALLMERE_DLL), and the details name its filter, its
// class identifiers and its parameter interface.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <string>
#include <string_view>

#include "shell/com_ptr.h"

namespace velmora::wine_test {

struct ModuleSpec {
  const char* key;            // lower case, the file's name without ".dll"
  const wchar_t* filterName;  // as registered and as the mapper lists it
  const CLSID* filterClsid;
  const CLSID* pageClsid;
  const IID* parametersIid;
  // The page's registered name; null while the module writes nothing for it.
  const wchar_t* pageName = nullptr;
};

// Every module of the tree that the Wine tests know; null for another key.
const ModuleSpec* FindModuleSpec(std::string_view key);

// The environment variable naming a module's file: VELMORA_<KEY>_DLL.
std::string ModuleEnvironmentVariable(const ModuleSpec& details);
// The module's file as a Windows path: from the variable above (a Unix or
// Windows path), else "<key>.dll" beside the test program.
std::wstring ModulePath(const ModuleSpec& details);

class ModuleUnderTest {
 public:
  // Loads the module on first use and keeps it for the life of the process.
  static const ModuleUnderTest& For(const ModuleSpec& details);

  explicit ModuleUnderTest(const ModuleSpec& details);
  ModuleUnderTest(const ModuleUnderTest&) = delete;
  ModuleUnderTest& operator=(const ModuleUnderTest&) = delete;

  const ModuleSpec& Details() const { return spec_; }
  bool Loaded() const { return module_ != nullptr && error_.empty(); }
  const std::string& LoadError() const { return error_; }
  const std::wstring& Path() const { return path_; }

  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) const;
  HRESULT CanUnloadNow() const;
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;

  // A new object of the class from the module's class object.
  HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter) const;
  // A new filter of the module's own filter class.
  HRESULT CreateFilter(IBaseFilter** filter) const;

 private:
  using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
  using PlainFn = HRESULT(STDAPICALLTYPE*)();

  const ModuleSpec& spec_;
  HMODULE module_ = nullptr;
  std::wstring path_;
  std::string error_;
  GetClassObjectFn getClassObject_ = nullptr;
  PlainFn canUnloadNow_ = nullptr;
  PlainFn registerServer_ = nullptr;
  PlainFn unregisterServer_ = nullptr;
};

}  // namespace velmora::wine_test
