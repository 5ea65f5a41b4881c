/*
 * Checks, with GoogleTest assertions, what a module's registration leaves in HKEY_CLASSES_ROOT, in
 * the legacy filter category and in the filter mapper, and whether COM can then create its
 * objects. Key paths are built from the module spec's GUIDs with GuidText. Every registry or
 * mapper read goes through the registry_queries helpers, so the checks keep no state between
 * calls. COM must be initialized on the calling thread before either check runs.
 */
#include "registration_checks.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "shell/com_ptr.h"
#include "filter_graph.h"
#include "registry_queries.h"

namespace velmora::wine_test {

namespace {

// Lowers a copy so that the server path can be searched without regard to its case.
std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string result;
  // Non-ASCII characters become '?', which is enough for readable assertion messages.
  for (const wchar_t c : text) result += c < 128 ? static_cast<char>(c) : '?';
  return result;
}

std::wstring ClassKey(const CLSID& clsid) {
  return L"CLSID\\" + GuidText(clsid);
}

// The instance key sits under the legacy filter category's CLSID key and is named by the filter's
// own CLSID.
std::wstring InstanceKey(const ModuleSpec& module) {
  return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" +
         GuidText(*module.filterClsid);
}

std::wstring FileName(const ModuleSpec& module) {
  std::wstring file;
  // module.key is widened one char at a time, so it is taken as ASCII; a key "echorin" gives
  // "echorin.dll".
  for (const char* c = module.key; *c != '\0'; ++c) file += static_cast<wchar_t>(*c);
  return file + L".dll";
}

void CheckServerKey(const CLSID& clsid, const wchar_t* name, const std::wstring& file) {
  const std::wstring key = ClassKey(clsid);
  const auto title = ClassesRootString(key, nullptr);
  // ASSERT here returns only from CheckServerKey, and the caller goes on with its other checks.
  ASSERT_TRUE(title.has_value()) << Narrow(key) << " is missing";
  EXPECT_EQ(*title, name);
  const auto server = ClassesRootString(key + L"\\InprocServer32", nullptr);
  ASSERT_TRUE(server.has_value()) << "no InprocServer32 under " << Narrow(key);
  EXPECT_NE(Lower(*server).find(file), std::wstring::npos) << Narrow(*server);
  // A missing ThreadingModel reads as an empty string, so this expectation fails instead of the
  // test aborting.
  EXPECT_EQ(ClassesRootString(key + L"\\InprocServer32", L"ThreadingModel").value_or(L""), L"Both");
}

}  // namespace

void CheckRegistered(const ModuleSpec& module) {
  const CLSID& filterClsid = *module.filterClsid;
  const std::wstring name = module.filterName;
  CheckServerKey(filterClsid, module.filterName, FileName(module));
  // pageClsid is dereferenced in both branches, so it must point at a GUID even when pageName is
  // null.
  if (module.pageName != nullptr) {
    CheckServerKey(*module.pageClsid, module.pageName, FileName(module));
    ComPtr<IPropertyPage> page;
    EXPECT_EQ(CoCreateInstance(*module.pageClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                               page.PutVoid()),
              S_OK)
        << "the property page cannot be created";
  } else {
    // A module without a panel yet registers no page.
    EXPECT_FALSE(ClassesRootKeyExists(ClassKey(*module.pageClsid)));
  }

  EXPECT_EQ(ClassesRootString(InstanceKey(module), L"FriendlyName").value_or(L"(missing)"), name);
  std::vector<MapperMatch> category;
  ASSERT_EQ(CategoryFilters(&category), S_OK);
  std::wstring found;
  EXPECT_TRUE(Contains(category, filterClsid, &found));
  EXPECT_EQ(found, name);

  // Audio of any subtype matches the registered input type; the merit is
  // exactly 0x200000, so asking for one more leaves the filter out.
  std::vector<MapperMatch> matches;
  ASSERT_EQ(MatchingFilters(0x200000, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  // Cleared so that the name compared below comes from this lookup and not from the category one.
  found.clear();
  EXPECT_TRUE(Contains(matches, filterClsid, &found));
  EXPECT_EQ(found, name);
  ASSERT_EQ(MatchingFilters(0x200000, MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT, &matches), S_OK);
  EXPECT_TRUE(Contains(matches, filterClsid));
  ASSERT_EQ(MatchingFilters(0x200001, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, filterClsid)) << "merit above 0x200000";
  // Merit 0 and a GUID_NULL subtype widen the query to every video filter, so only a video
  // registration could list the filter here.
  ASSERT_EQ(MatchingFilters(0, MEDIATYPE_Video, GUID_NULL, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, filterClsid)) << "matched a video input";

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstance(filterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.PutVoid()),
            S_OK);
  EXPECT_TRUE(filter.As<IUnknown>(*module.parametersIid)) << "no parameter interface";
  // Starting from GUID_NULL makes a GetClassID that writes nothing show up as a mismatch.
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, filterClsid);
}

void CheckUnregistered(const ModuleSpec& module) {
  const CLSID& filterClsid = *module.filterClsid;
  EXPECT_FALSE(ClassesRootKeyExists(ClassKey(filterClsid)));
  EXPECT_FALSE(ClassesRootKeyExists(ClassKey(*module.pageClsid)));
  EXPECT_FALSE(ClassesRootKeyExists(InstanceKey(module)));

  std::vector<MapperMatch> category;
  const HRESULT hr = CategoryFilters(&category);
  // Checks only SUCCEEDED, because an empty category comes back from CategoryFilters as S_FALSE
  // with an empty list.
  EXPECT_TRUE(SUCCEEDED(hr)) << Hex(hr);
  EXPECT_FALSE(Contains(category, filterClsid));
  std::vector<MapperMatch> matches;
  // Merit 0 is the widest query, so any leftover audio registration would still be listed.
  ASSERT_EQ(MatchingFilters(0, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, filterClsid));

  ComPtr<IBaseFilter> filter;
  // Only REGDB_E_CLASSNOTREG passes; any other result, success or failure, fails the check.
  EXPECT_EQ(CoCreateInstance(filterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

}  // namespace velmora::wine_test
