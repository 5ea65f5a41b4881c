// Swirlen's module: its class table. The server entry points are shared.
#include <windows.h>

#include <array>

#include "effects/swirlen/swirlen_plugin.h"
#include "effects/swirlen/win/swirlen_filter.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_SwirlenFilter, swirlen::Plugin().descriptor.displayName, swirlen::CreateSwirlenFilter,
       &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
