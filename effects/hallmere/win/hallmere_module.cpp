// Hallmere's module: its class table. The server entry points are shared.
#include <windows.h>

#include <array>

#include "effects/hallmere/hallmere_plugin.h"
#include "effects/hallmere/win/hallmere_filter.h"
#include "effects/hallmere/win/hallmere_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_HallmereFilter, hallmere::Plugin().descriptor.displayName,
       hallmere::CreateHallmereFilter, &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
