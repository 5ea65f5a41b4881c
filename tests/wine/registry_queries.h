// What registration leaves behind, as hosts find it: the COM server keys,
// the filter category's instance key and the filter mapper's answers.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace velmora::wine_test {

std::wstring GuidText(const GUID& guid);

// A string value under HKEY_CLASSES_ROOT\path (name null for the default).
std::optional<std::wstring> ClassesRootString(const std::wstring& path, const wchar_t* name);
bool ClassesRootKeyExists(const std::wstring& path);

struct MapperMatch {
  CLSID clsid;
  std::wstring friendlyName;
};

// The filters IFilterMapper2::EnumMatchingFilters lists for one input type
// at or above the merit given. Fails the HRESULT when the mapper does.
HRESULT MatchingFilters(DWORD minimumMerit, const GUID& major, const GUID& subtype,
                        std::vector<MapperMatch>* matches);
bool Contains(const std::vector<MapperMatch>& matches, const CLSID& clsid,
              std::wstring* friendlyName = nullptr);

// The registered filters of the legacy DirectShow category, by the system
// device enumerator.
HRESULT CategoryFilters(std::vector<MapperMatch>* matches);

}  // namespace velmora::wine_test
