// velmora-host's command line:
//   velmora-host render EFFECT INPUT OUTPUT [--module PATH] [--program N|NAME]
//                [--set FIELD=VALUE]... [--preset FILE.stp]
//   velmora-host page EFFECT [--module PATH] [--program N|NAME]
//                [--set FIELD=VALUE]... [--preset FILE.stp] [--play INPUT]
//                [--screenshot FILE.png [--at SECONDS]]
//   velmora-host list
//   velmora-host --help
// Parsing checks only the form of what was typed; whether an effect, a
// program or a field exists is decided against the plug-ins' records.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora::host {

enum class Command { kHelp, kList, kRender, kPage };

struct HostOptions {
  Command command = Command::kHelp;
  std::string effect;
  std::string input;   // as typed
  std::string output;
  std::string module;  // empty: beside the host, else the registered class
  std::string program;
  std::vector<std::pair<std::string, int>> sets;
  std::string preset;
  // page only: a file streamed while the page is open, and a picture of the
  // page taken after atSeconds of it (or once the page has settled).
  std::string play;
  std::string screenshot;
  double atSeconds = -1;
};

extern const char kUsage[];

// Throws UsageError.
HostOptions ParseHostOptions(const std::vector<std::string>& args);

}  // namespace velmora::host
