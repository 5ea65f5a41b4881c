// Where a module's help file lies, found as a panel finds it: the module is
// loaded and its own path gives the folder (shell/win/help_call.h).
#pragma once

#include <string>

namespace velmora::wine_test {

struct HelpFile {
  std::string path;  // empty when the path could not be made
  bool exists = false;
};

HelpFile HelpFileOf(const char* module_key, const char* file_name);

}  // namespace velmora::wine_test
