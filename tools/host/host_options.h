// velmora-host's command line:
//   velmora-host render EFFECT INPUT OUTPUT [--module PATH] [--program N|NAME]
//                [--set FIELD=VALUE]... [--preset FILE.stp]
//   velmora-host list
//   velmora-host --help
// Parsing checks only the form of what was typed; whether an effect, a
// program or a field exists is decided against the plug-ins' records.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::host {

enum class Command { kHelp, kList, kRender };

struct HostOptions {
  Command command = Command::kHelp;
  std::string effect;
  std::string input;   // as typed
  std::string output;
  std::string module;  // empty: beside the host, else the registered class
  std::string program;
  std::vector<std::pair<std::string, int>> sets;
  std::string preset;
};

extern const char kUsage[];

// Throws UsageError.
HostOptions ParseHostOptions(const std::vector<std::string>& args);

}  // namespace velmora::host
