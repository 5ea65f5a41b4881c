// Mirellon's module: its class table. The server entry points are shared.
#include <windows.h>

#include <array>

#include "effects/mirellon/mirellon_plugin.h"
#include "effects/mirellon/win/mirellon_filter.h"
#include "effects/mirellon/win/mirellon_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_MirellonFilter, mirellon::Plugin().descriptor.displayName,
       mirellon::CreateMirellonFilter, &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
