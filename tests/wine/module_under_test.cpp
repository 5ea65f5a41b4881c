#include "module_under_test.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::wine_test {

namespace {

std::wstring Widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

// A Unix path handed down by the build, in its DOS form: under Wine the
// loader knows the mapping (Windows itself never sees such a path).
std::wstring DosPath(const std::string& path) {
  using ToDos = WCHAR*(CDECL*)(const char*);
  const auto toDos = reinterpret_cast<ToDos>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (toDos != nullptr) {
    if (WCHAR* dos = toDos(path.c_str())) {
      std::wstring result = dos;
      HeapFree(GetProcessHeap(), 0, dos);
      return result;
    }
  }
  return Widen(path);
}

std::wstring BesideTheProgram(const std::wstring& file) {
  std::vector<wchar_t> self(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring folder(self.data(), length);
  const std::size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
  return folder + file;
}

}  // namespace

std::string ModuleEnvironmentVariable(const ModuleSpec& details) {
  std::string name = "VELMORA_";
  for (const char* c = details.key; *c != '\0'; ++c) {
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  return name + "_DLL";
}

std::wstring ModulePath(const ModuleSpec& details) {
  const char* configured = std::getenv(ModuleEnvironmentVariable(details).c_str());
  if (configured != nullptr && *configured != '\0') {
    const std::string path = configured;
    return path[0] == '/' ? DosPath(path) : Widen(path);
  }
  return BesideTheProgram(Widen(details.key) + L".dll");
}

const ModuleUnderTest& ModuleUnderTest::For(const ModuleSpec& details) {
  static std::mutex lock;
  static std::map<const ModuleSpec*, std::unique_ptr<ModuleUnderTest>> loaded;
  std::lock_guard guard(lock);
  std::unique_ptr<ModuleUnderTest>& module = loaded[&details];
  if (!module) module = std::make_unique<ModuleUnderTest>(details);
  return *module;
}

ModuleUnderTest::ModuleUnderTest(const ModuleSpec& details) : spec_(details), path_(ModulePath(details)) {
  module_ = LoadLibraryW(path_.c_str());
  if (module_ == nullptr) {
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
