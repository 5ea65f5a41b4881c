/*
 * Reads string values and key presence under HKEY_CLASSES_ROOT. It also asks DirectShow's filter
 * mapper and system device enumerator which filters they list. Each listed moniker becomes a
 * MapperMatch, holding a CLSID and a friendly name, through ReadMoniker, and Contains searches
 * such a list by CLSID. Every call opens and closes its own key or COM objects, so nothing is
 * shared between calls. COM must be initialized on the calling thread for the mapper queries.
 */
#include "registry_queries.h"

#include <dshow.h>

#include "shell/com_ptr.h"

namespace velmora::wine_test {

std::wstring GuidText(const GUID& guid) {
  wchar_t text[64];
  // StringFromGUID2 writes the braced form, 38 characters plus a terminator, so 64 wide characters
  // leave room.
  StringFromGUID2(guid, text, 64);
  return text;
}

std::optional<std::wstring> ClassesRootString(const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t value[1024];
  // bytes goes in as the buffer size and comes back as the stored length. A value larger than 1024
  // characters makes the query fail, and the function returns nullopt.
  DWORD bytes = sizeof value;
  DWORD type = 0;
  const LONG status =
      RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
  RegCloseKey(key);
  // Values of non-string types, such as a DWORD, read as missing.
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // The stored length may include terminators. For example, "Both" stored as 10 bytes gives 5
  // characters, and the trailing null is trimmed off below.
  const std::size_t chars = bytes / sizeof(wchar_t);
  std::wstring text(value, chars);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

bool ClassesRootKeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

namespace {

// If the moniker has no property bag, the match keeps GUID_NULL and an empty name. It is still
// listed but matches no real CLSID.
MapperMatch ReadMoniker(IMoniker* moniker) {
  MapperMatch match{GUID_NULL, L""};
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid()))) {
    return match;
  }
  VARIANT value;
  VariantInit(&value);
  if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
    match.friendlyName = value.bstrVal;
  }
  // Frees the BSTR and resets the variant, so the second Read starts from an empty VARIANT.
  VariantClear(&value);
  if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR) {
    CLSIDFromString(value.bstrVal, &match.clsid);
  }
  VariantClear(&value);
  return match;
}

}  // namespace

HRESULT MatchingFilters(DWORD minimumMerit, const GUID& major, const GUID& subtype,
                        std::vector<MapperMatch>* matches) {
  // Cleared first, so a failed query leaves an empty list rather than an earlier one.
  matches->clear();
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, mapper.PutVoid());
  if (FAILED(hr)) return hr;
  // One input type, given as a major type and subtype pair.
  const GUID types[2] = {major, subtype};
  ComPtr<IEnumMoniker> monikers;
  // bExactMatch is FALSE, so GUID_NULL in the query acts as a wildcard. An input pin is required,
  // and no output type is.
  hr = mapper->EnumMatchingFilters(monikers.Put(), 0, FALSE, minimumMerit, TRUE, 1, types, nullptr,
                                   nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    matches->push_back(ReadMoniker(moniker));
    // Next hands over a reference for each moniker, which is released here once it has been read.
    moniker->Release();
  }
  return S_OK;
}

HRESULT CategoryFilters(std::vector<MapperMatch>* matches) {
  matches->clear();
  ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, devices.PutVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IEnumMoniker> monikers;
  hr = devices->CreateClassEnumerator(CLSID_LegacyAmFilterCategory, monikers.Put(), 0);
  // CreateClassEnumerator gives S_FALSE with no enumerator for an empty category. That code is
  // passed back with the list left empty.
  if (hr != S_OK) return hr;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    matches->push_back(ReadMoniker(moniker));
    moniker->Release();
  }
  return S_OK;
}

// The first entry with the CLSID wins. friendlyName is left untouched when the CLSID is not found.
bool Contains(const std::vector<MapperMatch>& matches, const CLSID& clsid,
              std::wstring* friendlyName) {
  for (const MapperMatch& match : matches) {
    if (match.clsid == clsid) {
      if (friendlyName != nullptr) *friendlyName = match.friendlyName;
      return true;
    }
  }
  return false;
}

}  // namespace velmora::wine_test
