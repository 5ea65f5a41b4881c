// Server registration in the prefix's registry and the filter mapper.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Registration

std::wstring ReadString(HKEY root, const std::wstring& path, const wchar_t* name) {
  // The size is in bytes for a buffer of MAX_PATH characters. Any failure returns a marker text,
  // so a mismatch shows up readably in the expectations.
  wchar_t value[MAX_PATH] = {};
  DWORD size = sizeof value;
  if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return L"<missing>";
  }
  return value;
}

bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  RegCloseKey(key);
  return true;
}

std::wstring GuidText(const GUID& guid) {
  // The braced text form of a GUID takes 38 characters plus the terminator, which fits in 40.
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

// Whether the filter mapper lists Echorin for audio in and audio out.
bool MapperFindsEchorin() {
  ComPtr<IFilterMapper2> mapper;
  if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFilterMapper2, mapper.PutVoid()))) {
    return false;
  }
  // GUID_NULL as the subtype matches any audio subtype, both for input and for output.
  const GUID types[2] = {MEDIATYPE_Audio, GUID_NULL};
  ComPtr<IEnumMoniker> monikers;
  if (mapper->EnumMatchingFilters(monikers.Put(), 0, FALSE, 0x200000, TRUE, 1, types, nullptr,
                                  nullptr, FALSE, TRUE, 1, types, nullptr, nullptr) != S_OK) {
    return false;
  }
  for (;;) {
    ComPtr<IMoniker> moniker;
    // The end of the enumeration without a match means the filter is not listed.
    if (monikers->Next(1, moniker.Put(), nullptr) != S_OK) return false;
    ComPtr<IPropertyBag> bag;
    // Monikers whose property bag cannot be bound are skipped rather than ending the search.
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid()))) {
      continue;
    }
    VARIANT value;
    VariantInit(&value);
    // The stored CLSID is text, so it is compared with the braced text of the filter's class id.
    const bool ours = SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR &&
                      GuidText(CLSID_EchorinFilter) == value.bstrVal;
    VariantClear(&value);
    if (ours) return true;
  }
}

TEST(RegistrationTest, WritesServerKeysAndMapperEntryAndRemovesThem) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  const std::wstring classKey = L"CLSID\\" + GuidText(CLSID_EchorinFilter);
  const std::wstring instanceKey = L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) +
                                   L"\\Instance\\" + GuidText(CLSID_EchorinFilter);
  // The state is recorded first, so that a registration that existed before the test is put back
  // at the end.
  const bool registeredBefore = KeyExists(classKey);

  ASSERT_EQ(module.registerServer(), S_OK);
  wchar_t path[MAX_PATH] = {};
  // The expected InprocServer32 path is the loaded module's own file name.
  GetModuleFileNameW(module.handle, path, MAX_PATH);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, classKey, nullptr), L"Velmora Echorin");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr), path);
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel"),
            L"Both");
  EXPECT_EQ(ReadString(HKEY_CLASSES_ROOT, instanceKey, L"FriendlyName"), L"Velmora Echorin");
  EXPECT_TRUE(MapperFindsEchorin());

  ASSERT_EQ(module.unregisterServer(), S_OK);
  EXPECT_FALSE(KeyExists(classKey));
  EXPECT_FALSE(KeyExists(instanceKey));
  EXPECT_FALSE(MapperFindsEchorin());
  // A second unregistration must also return S_OK when nothing is left to remove.
  EXPECT_EQ(module.unregisterServer(), S_OK) << "unregistering twice is no error";

  if (registeredBefore) {
    EXPECT_EQ(module.registerServer(), S_OK);
  }
}

}  // namespace
}  // namespace velmora::win::test
