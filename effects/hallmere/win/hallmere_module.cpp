// Hallmere's module: its class table, the filter and its property page. The
// server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/hallmere/hallmere_plugin.h"
#include "effects/hallmere/win/hallmere_filter.h"
#include "effects/hallmere/win/hallmere_ids.h"
#include "effects/hallmere/win/hallmere_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = hallmere::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_HallmereFilter, hallmere::Plugin().descriptor.displayName,
       hallmere::CreateHallmereFilter, &kAudioTransformRegistration},
      {&CLSID_HallmerePropertyPage, page_name.c_str(), hallmere::CreateHallmerePage, nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
