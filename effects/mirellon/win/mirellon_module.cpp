// Mirellon's module: its class table, the filter and its property page. The
// server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/mirellon/mirellon_plugin.h"
#include "effects/mirellon/win/mirellon_filter.h"
#include "effects/mirellon/win/mirellon_ids.h"
#include "effects/mirellon/win/mirellon_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = mirellon::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_MirellonFilter, mirellon::Plugin().descriptor.displayName,
       mirellon::CreateMirellonFilter, &kAudioTransformRegistration},
      {&CLSID_MirellonPropertyPage, page_name.c_str(), mirellon::CreateMirellonPage, nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
