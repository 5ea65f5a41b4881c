// Orvane's module: its class table. The server entry points are shared; the
// property page joins the table with the editor.
#include <windows.h>

#include <array>

#include "effects/orvane/orvane_plugin.h"
#include "effects/orvane/win/orvane_filter.h"
#include "effects/orvane/win/orvane_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_OrvaneFilter, orvane::Plugin().descriptor.displayName, orvane::CreateOrvaneFilter,
       &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
