// The modules the Wine tests know, one entry each.
#include <array>

#include "effects/echorin/win/echorin_ids.h"
#include "effects/hallmere/win/hallmere_ids.h"
#include "effects/mirellon/win/mirellon_ids.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "module_under_test.h"

namespace velmora::wine_test {

namespace {

const std::array<ModuleSpec, 6> kModules = {{
    {"echorin", L"Velmora Echorin", &CLSID_EchorinFilter, &CLSID_EchorinPropertyPage,
     &IID_IEchorinParameters},
    {"hallmere", L"Velmora Hallmere", &CLSID_HallmereFilter, &CLSID_HallmerePropertyPage,
     &IID_IHallmereParameters},
    {"swirlen", L"velmora Swirlen", &CLSID_SwirlenFilter, &CLSID_SwirlenPropertyPage,
     &IID_ISwirlenParameters},
    {"mirellon", L"Velmora Mirellon", &CLSID_MirellonFilter, &CLSID_MirellonPropertyPage,
     &IID_IMirellonParameters},
    {"orvane", L"Velmora Orvane", &CLSID_OrvaneFilter, &CLSID_OrvanePropertyPage,
     &IID_IOrvaneParameters},
    {"tavelin", L"Velmora Tavelin", &CLSID_TavelinFilter, &CLSID_TavelinPropertyPage,
     &IID_ITavelinParameters},
}};

}  // namespace

const ModuleSpec* FindModuleSpec(std::string_view key) {
  for (const ModuleSpec& details : kModules) {
    if (key == details.key) return &details;
  }
  return nullptr;
}

}  // namespace velmora::wine_test
