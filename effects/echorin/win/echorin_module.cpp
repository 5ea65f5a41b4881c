// Echorin's module: its class table. The server entry points are shared.
#include <windows.h>

#include <array>

#include "effects/echorin/echorin_plugin.h"
#include "effects/echorin/win/echorin_filter.h"
#include "effects/echorin/win/echorin_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_EchorinFilter, echorin::Plugin().descriptor.displayName, echorin::CreateEchorinFilter,
       &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
