#include "echorin_module.h"

#include <cstdlib>
#include <vector>

#include "effects/echorin/win/echorin_ids.h"

namespace velmora::wine_test {

namespace {

std::wstring Widen(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(wide.size() - 1);
  return wide;
}

}  // namespace

std::wstring EchorinModulePath() {
  const char* configured = std::getenv("VELMORA_ECHORIN_DLL");
  if (configured != nullptr && *configured != '\0') {
    std::string path = configured;
    if (path[0] == '/') {
      // A Unix path handed down by the build: under Wine the loader turns it
      // into its DOS form (Windows itself never sees such a path).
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
    }
    return Widen(path);
  }
  std::vector<wchar_t> self(MAX_PATH * 4);
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::wstring folder(self.data(), length);
  const std::size_t slash = folder.find_last_of(L"\\/");
  folder = slash == std::wstring::npos ? L"" : folder.substr(0, slash + 1);
  return folder + L"echorin.dll";
}

EchorinModule& EchorinModule::Instance() {
  static EchorinModule module;
  return module;
}

EchorinModule::EchorinModule() : path_(EchorinModulePath()) {
  module_ = LoadLibraryW(path_.c_str());
  if (module_ == nullptr) {
    error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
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
    error_ = "the module lacks one of the four server exports";
  }
}

HRESULT EchorinModule::GetClassObject(REFCLSID clsid, REFIID iid, void** out) const {
  if (getClassObject_ == nullptr) return E_UNEXPECTED;
  return getClassObject_(clsid, iid, out);
}

HRESULT EchorinModule::CanUnloadNow() const {
  return canUnloadNow_ != nullptr ? canUnloadNow_() : E_UNEXPECTED;
}

HRESULT EchorinModule::RegisterServer() const {
  return registerServer_ != nullptr ? registerServer_() : E_UNEXPECTED;
}

HRESULT EchorinModule::UnregisterServer() const {
  return unregisterServer_ != nullptr ? unregisterServer_() : E_UNEXPECTED;
}

HRESULT EchorinModule::CreateFilter(IBaseFilter** filter) const {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = GetClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

}  // namespace velmora::wine_test
