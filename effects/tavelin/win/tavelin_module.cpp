// Tavelin's module: its class table. The server entry points are shared; the
// property page joins the table with the editor.
#include <windows.h>

#include <array>

#include "effects/tavelin/tavelin_plugin.h"
#include "effects/tavelin/win/tavelin_filter.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::array<ClassEntry, 1> classes = {{
      {&CLSID_TavelinFilter, tavelin::Plugin().descriptor.displayName, tavelin::CreateTavelinFilter,
       &kAudioTransformRegistration},
  }};
  return classes;
}

}  // namespace velmora::win
