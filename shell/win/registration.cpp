/*
 * Writes and removes the server's registry entries: for each class a CLSID key with its name and
 * in-process server path, and for each class with filter data a filter mapper entry in the legacy
 * filter category. RegisterServer writes all COM keys before any mapper entry and rolls everything
 * back on the first failure. UnregisterServer keeps going past failures and removes mapper entries
 * before COM keys.
 */
#include "registration.h"

#include <cwchar>
#include <iterator>

#include "shell/com_ptr.h"
#include "module.h"

namespace velmora::win {

namespace {

constexpr DWORD kMeritUnlikely = 0x200000;

const REGPINTYPES kAudioAnySubtype = {&MEDIATYPE_Audio, &GUID_NULL};

// Identical apart from the output flag in the third field; each names the other pin as its
// counterpart and lists one media type.
const REGFILTERPINS kAudioTransformPins[] = {
    {const_cast<LPWSTR>(L"Input"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1,
     &kAudioAnySubtype},
    {const_cast<LPWSTR>(L"Output"), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1,
     &kAudioAnySubtype},
};

// COM for the length of a registration call; regsvr32 may not have set it up.
class ComScope {
 public:
  // S_FALSE from a thread already set up also counts as success, so each successful call is
  // balanced; a thread in the other apartment mode gets no CoUninitialize.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;
};

struct ClassKey {
  // Room for the 6-character prefix, the 38-character braced GUID and a terminator, 45 of 64.
  wchar_t path[64];
};

ClassKey KeyOf(const CLSID& clsid) {
  ClassKey key{};
  wchar_t text[40] = {};
  StringFromGUID2(clsid, text, 40);
  swprintf(key.path, 64, L"CLSID\\%ls", text);
  return key;
}

HRESULT SetString(HKEY key, const wchar_t* name, const wchar_t* value) {
  // The size counts the terminator in bytes: "Both" gives (4 + 1) * 2 = 10.
  const auto bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
  const LONG error =
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), bytes);
  return HRESULT_FROM_WIN32(error);
}

HRESULT WithKey(HKEY parent, const wchar_t* path, HKEY* key) {
  return HRESULT_FROM_WIN32(
      RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_WRITE, nullptr, key, nullptr));
}

// Missing keys count as already removed, so unregistering twice succeeds.
bool IsAbsent(HRESULT hr) {
  return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
         hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

HRESULT CreateMapper(ComPtr<IFilterMapper2>* mapper) {
  return CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                          mapper->PutVoid());
}

}  // namespace

const FilterRegistration kAudioTransformRegistration = {
    kMeritUnlikely, kAudioTransformPins,
    static_cast<ULONG>(sizeof kAudioTransformPins / sizeof kAudioTransformPins[0])};

HRESULT RegisterComClass(const CLSID& clsid, const wchar_t* name, const wchar_t* modulePath) {
  const ClassKey path = KeyOf(clsid);
  HKEY classKey = nullptr;
  HRESULT hr = WithKey(HKEY_CLASSES_ROOT, path.path, &classKey);
  if (FAILED(hr)) return hr;
  hr = SetString(classKey, nullptr, name);
  HKEY server = nullptr;
  if (SUCCEEDED(hr)) hr = WithKey(classKey, L"InprocServer32", &server);
  if (SUCCEEDED(hr)) {
    hr = SetString(server, nullptr, modulePath);
    if (SUCCEEDED(hr)) hr = SetString(server, L"ThreadingModel", L"Both");
    RegCloseKey(server);
  }
  RegCloseKey(classKey);
  return hr;
}

HRESULT UnregisterComClass(const CLSID& clsid) {
  const ClassKey path = KeyOf(clsid);
  const HRESULT hr = HRESULT_FROM_WIN32(RegDeleteTreeW(HKEY_CLASSES_ROOT, path.path));
  return IsAbsent(hr) ? S_OK : hr;
}

namespace {

// A class's ASCII name as the registry and the mapper take it.
struct WideName {
  wchar_t text[128];
};

WideName Widen(const char* name) {
  WideName wide{};
  // Each byte becomes the character with the same code, at most 127 of them; the zeroed array
  // supplies the terminator, and a null name gives an empty string.
  for (std::size_t i = 0; name != nullptr && name[i] != '\0' && i + 1 < std::size(wide.text); ++i) {
    wide.text[i] = static_cast<wchar_t>(static_cast<unsigned char>(name[i]));
  }
  return wide;
}

}  // namespace

HRESULT RegisterServer(std::span<const ClassEntry> classes) {
  wchar_t modulePath[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(ModuleInstance(), modulePath, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;

  HRESULT hr = S_OK;
  for (const ClassEntry& entry : classes) {
    hr = RegisterComClass(*entry.clsid, Widen(entry.name).text, modulePath);
    if (FAILED(hr)) break;
  }
  if (SUCCEEDED(hr)) {
    // mapper is declared after com, so it is released before CoUninitialize.
    ComScope com;
    ComPtr<IFilterMapper2> mapper;
    hr = CreateMapper(&mapper);
    for (const ClassEntry& entry : classes) {
      if (FAILED(hr)) break;
      if (entry.filter == nullptr) continue;
      REGFILTER2 data{};
      data.dwVersion = 1;
      data.dwMerit = entry.filter->merit;
      data.cPins = entry.filter->pinCount;
      data.rgPins = entry.filter->pins;
      hr = mapper->RegisterFilter(*entry.clsid, Widen(entry.name).text, nullptr,
                                  &CLSID_LegacyAmFilterCategory, nullptr, &data);
    }
  }
  // A half-made registration is worse than none.
  if (FAILED(hr)) UnregisterServer(classes);
  // UnregisterServer's own result is dropped; the caller sees the failure that stopped
  // registration.
  return hr;
}

HRESULT UnregisterServer(std::span<const ClassEntry> classes) {
  HRESULT result = S_OK;
  {
    ComScope com;
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CreateMapper(&mapper);
    for (const ClassEntry& entry : classes) {
      if (entry.filter == nullptr) continue;
      if (SUCCEEDED(hr)) {
        const HRESULT removed =
            mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *entry.clsid);
        // A later mapper failure overwrites an earlier one; if the mapper can't be created, that
        // error is reported once any entry has filter data.
        if (FAILED(removed) && !IsAbsent(removed)) result = removed;
      } else {
        result = hr;
      }
    }
  }
  // COM keys go even when the mapper step failed, and a failure here is reported only if the
  // mapper step had none.
  for (const ClassEntry& entry : classes) {
    const HRESULT hr = UnregisterComClass(*entry.clsid);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  return result;
}

}  // namespace velmora::win
