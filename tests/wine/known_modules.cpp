// The modules the Wine tests know: every plug-in's record, as the module
// built from it names itself.
#include <array>
#include <string>

#include "effects/echorin/win/echorin_ids.h"
#include "effects/hallmere/win/hallmere_ids.h"
#include "effects/mirellon/win/mirellon_ids.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "module_under_test.h"

namespace velmora::wine_test {

namespace {

// One plug-in's record with pointers to its filter, page and parameter-interface identifiers; the
// CLSIDs and IIDs are not copied.
struct Known {
  const PluginRecord& plugin;
  const CLSID* filter;
  const CLSID* page;
  const IID* parameters;
  // Whether its module registers its property page yet.
  bool registersPage = false;
};

// Widens byte by byte, each char becoming the wchar_t of its unsigned value 0 to 255, with no
// code-page conversion; a multibyte UTF-8 sequence becomes several characters.
std::wstring Wide(const char* text) {
  std::wstring wide;
  for (const char* p = text; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

}  // namespace

const ModuleSpec* FindModuleSpec(std::string_view key) {
  // Function-local statics are built once on the first call. Their order matters: `names` and
  // `page_names` must exist before `modules`, whose ModuleSpec entries hold c_str pointers into
  // them, and static lifetime keeps those pointers and the returned ModuleSpec valid for the rest
  // of the process.
  static const std::array<Known, 6> known = {{
      {echorin::Plugin(), &CLSID_EchorinFilter, &CLSID_EchorinPropertyPage,
       &IID_IEchorinParameters, true},
      {hallmere::Plugin(), &CLSID_HallmereFilter, &CLSID_HallmerePropertyPage,
       &IID_IHallmereParameters, true},
      {swirlen::Plugin(), &CLSID_SwirlenFilter, &CLSID_SwirlenPropertyPage,
       &IID_ISwirlenParameters, true},
      {mirellon::Plugin(), &CLSID_MirellonFilter, &CLSID_MirellonPropertyPage,
       &IID_IMirellonParameters, true},
      {orvane::Plugin(), &CLSID_OrvaneFilter, &CLSID_OrvanePropertyPage, &IID_IOrvaneParameters,
       true},
      {tavelin::Plugin(), &CLSID_TavelinFilter, &CLSID_TavelinPropertyPage,
       &IID_ITavelinParameters, true},
  }};
  static const std::array<std::wstring, 6> names = [] {
    std::array<std::wstring, 6> n;
    for (std::size_t i = 0; i < known.size(); ++i)
      n[i] = Wide(known[i].plugin.descriptor.displayName);
    return n;
  }();
  static const std::array<std::wstring, 6> page_names = [] {
    std::array<std::wstring, 6> n;
    for (std::size_t i = 0; i < known.size(); ++i)
      n[i] = Wide(known[i].plugin.PageName().c_str());
    return n;
  }();
  static const std::array<ModuleSpec, 6> modules = [] {
    std::array<ModuleSpec, 6> m{};
    for (std::size_t i = 0; i < known.size(); ++i) {
      // The key is the descriptor's name; the page name pointer is null when registersPage is
      // false, so a spec can say its module registers no page.
      m[i] = ModuleSpec{known[i].plugin.descriptor.name, names[i].c_str(), known[i].filter,
                        known[i].page, known[i].parameters,
                        known[i].registersPage ? page_names[i].c_str() : nullptr};
    }
    return m;
  }();
  // A linear search by key over six entries; an unknown key gives nullptr.
  for (const ModuleSpec& details : modules) {
    if (key == details.key) return &details;
  }
  return nullptr;
}

}  // namespace velmora::wine_test
