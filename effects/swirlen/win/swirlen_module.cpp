// Swirlen's module: its class table, the filter and its property page. The
// server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/swirlen/swirlen_plugin.h"
#include "effects/swirlen/win/swirlen_filter.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "effects/swirlen/win/swirlen_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = swirlen::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_SwirlenFilter, swirlen::Plugin().descriptor.displayName, swirlen::CreateSwirlenFilter,
       &kAudioTransformRegistration},
      {&CLSID_SwirlenPropertyPage, page_name.c_str(), swirlen::CreateSwirlenPage, nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
