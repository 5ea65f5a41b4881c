// Echorin's module: its class table, the filter and its property page. The server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/echorin/echorin_plugin.h"
#include "effects/echorin/win/echorin_filter.h"
#include "effects/echorin/win/echorin_ids.h"
#include "effects/echorin/win/echorin_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = echorin::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_EchorinFilter, echorin::Plugin().descriptor.displayName, echorin::CreateEchorinFilter,
       &kAudioTransformRegistration},
      {&CLSID_EchorinPropertyPage, page_name.c_str(), echorin::CreateEchorinPage,
       nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
