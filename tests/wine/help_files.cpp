/*
 * Finds a module's help file the way a panel does: it loads the module, has win::HelpFileBeside
 * build the path beside it, and records whether that file exists. An unknown key or a failed load
 * gives an empty path.
 */
#include "help_files.h"

#include <windows.h>

#include "module_under_test.h"
#include "shell/win/help_call.h"

namespace velmora::wine_test {

HelpFile HelpFileOf(const char* module_key, const char* file_name) {
  HelpFile help;
  const ModuleSpec* spec = FindModuleSpec(module_key);
  if (spec == nullptr) return help;
  const HMODULE module = LoadLibraryW(ModulePath(*spec).c_str());
  if (module == nullptr) return help;
  char path[kMaxHelpPath];
  if (win::HelpFileBeside(module, file_name, path)) {
    help.path = path;
    help.exists = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
  }
  FreeLibrary(module);
  return help;
}

}  // namespace velmora::wine_test
