// Orvane's module: its class table, the filter and its property page. The
// server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/orvane/orvane_plugin.h"
#include "effects/orvane/win/orvane_filter.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/orvane/win/orvane_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = orvane::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_OrvaneFilter, orvane::Plugin().descriptor.displayName, orvane::CreateOrvaneFilter,
       &kAudioTransformRegistration},
      {&CLSID_OrvanePropertyPage, page_name.c_str(), orvane::CreateOrvanePage, nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
