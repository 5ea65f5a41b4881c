// Tavelin's module: its class table, the filter and its property page. The
// server entry points are shared.
#include <windows.h>

#include <array>
#include <string>

#include "effects/tavelin/tavelin_plugin.h"
#include "effects/tavelin/win/tavelin_filter.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "effects/tavelin/win/tavelin_page.h"
#include "shell/win/module.h"
#include "shell/win/registration.h"

namespace velmora::win {

std::span<const ClassEntry> ModuleClasses() {
  static const std::string page_name = tavelin::Plugin().PageName();
  static const std::array<ClassEntry, 2> classes = {{
      {&CLSID_TavelinFilter, tavelin::Plugin().descriptor.displayName, tavelin::CreateTavelinFilter,
       &kAudioTransformRegistration},
      {&CLSID_TavelinPropertyPage, page_name.c_str(), tavelin::CreateTavelinPage,
       nullptr},
  }};
  return classes;
}

}  // namespace velmora::win
