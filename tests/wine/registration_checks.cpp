#include "registration_checks.h"

#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "com_ptr.h"
#include "echorin_graph.h"
#include "echorin_module.h"
#include "effects/echorin/win/echorin_parameters.h"
#include "registry_queries.h"

namespace velmora::wine_test {

namespace {

std::wstring Lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return text;
}

std::string Narrow(const std::wstring& text) {
  std::string result;
  for (const wchar_t c : text) result += c < 128 ? static_cast<char>(c) : '?';
  return result;
}

std::wstring ClassKey(const CLSID& clsid) {
  return L"CLSID\\" + GuidText(clsid);
}

std::wstring InstanceKey() {
  return L"CLSID\\" + GuidText(CLSID_LegacyAmFilterCategory) + L"\\Instance\\" +
         GuidText(CLSID_EchorinFilter);
}

void CheckServerKey(const CLSID& clsid, const wchar_t* name) {
  const std::wstring key = ClassKey(clsid);
  const auto title = ClassesRootString(key, nullptr);
  ASSERT_TRUE(title.has_value()) << Narrow(key) << " is missing";
  EXPECT_EQ(*title, name);
  const auto server = ClassesRootString(key + L"\\InprocServer32", nullptr);
  ASSERT_TRUE(server.has_value()) << "no InprocServer32 under " << Narrow(key);
  EXPECT_NE(Lower(*server).find(L"echorin.dll"), std::wstring::npos) << Narrow(*server);
  EXPECT_EQ(ClassesRootString(key + L"\\InprocServer32", L"ThreadingModel").value_or(L""), L"Both");
}

}  // namespace

void CheckRegistered() {
  CheckServerKey(CLSID_EchorinFilter, L"Velmora Echorin");
  // The property page registers with the panel; nothing is written for it yet.
  EXPECT_FALSE(ClassesRootKeyExists(ClassKey(CLSID_EchorinPropertyPage)));

  EXPECT_EQ(ClassesRootString(InstanceKey(), L"FriendlyName").value_or(L"(missing)"),
            L"Velmora Echorin");
  std::vector<MapperMatch> category;
  ASSERT_EQ(CategoryFilters(&category), S_OK);
  std::wstring name;
  EXPECT_TRUE(Contains(category, CLSID_EchorinFilter, &name));
  EXPECT_EQ(name, L"Velmora Echorin");

  // Audio of any subtype matches the registered input type; the merit is
  // exactly 0x200000, so asking for one more leaves the filter out.
  std::vector<MapperMatch> matches;
  ASSERT_EQ(MatchingFilters(0x200000, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  name.clear();
  EXPECT_TRUE(Contains(matches, CLSID_EchorinFilter, &name));
  EXPECT_EQ(name, L"Velmora Echorin");
  ASSERT_EQ(MatchingFilters(0x200000, MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT, &matches), S_OK);
  EXPECT_TRUE(Contains(matches, CLSID_EchorinFilter));
  ASSERT_EQ(MatchingFilters(0x200001, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, CLSID_EchorinFilter)) << "merit above 0x200000";
  ASSERT_EQ(MatchingFilters(0, MEDIATYPE_Video, GUID_NULL, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, CLSID_EchorinFilter)) << "matched a video input";

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(CoCreateInstance(CLSID_EchorinFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.PutVoid()),
            S_OK);
  EXPECT_TRUE(filter.As<IEchorinParameters>(IID_IEchorinParameters));
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_EchorinFilter);
}

void CheckUnregistered() {
  EXPECT_FALSE(ClassesRootKeyExists(ClassKey(CLSID_EchorinFilter)));
  EXPECT_FALSE(ClassesRootKeyExists(ClassKey(CLSID_EchorinPropertyPage)));
  EXPECT_FALSE(ClassesRootKeyExists(InstanceKey()));

  std::vector<MapperMatch> category;
  const HRESULT hr = CategoryFilters(&category);
  EXPECT_TRUE(SUCCEEDED(hr)) << Hex(hr);
  EXPECT_FALSE(Contains(category, CLSID_EchorinFilter));
  std::vector<MapperMatch> matches;
  ASSERT_EQ(MatchingFilters(0, MEDIATYPE_Audio, MEDIASUBTYPE_PCM, &matches), S_OK);
  EXPECT_FALSE(Contains(matches, CLSID_EchorinFilter));

  ComPtr<IBaseFilter> filter;
  EXPECT_EQ(CoCreateInstance(CLSID_EchorinFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                             filter.PutVoid()),
            REGDB_E_CLASSNOTREG);
}

}  // namespace velmora::wine_test
