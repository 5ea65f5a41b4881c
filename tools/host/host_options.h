// velmora-host's command line:
//   velmora-host render EFFECT INPUT OUTPUT [--module PATH] [--program N|NAME]
//                [--set FIELD=VALUE]... [--preset FILE.stp] [--block FRAMES]
//   velmora-host batch LIST
//   velmora-host page EFFECT [--module PATH] [--program N|NAME]
//                [--set FIELD=VALUE]... [--preset FILE.stp] [--play INPUT]
//                [--screenshot FILE.png [--at SECONDS]]
//   velmora-host list
//   velmora-host --help
// Parsing checks only the form of what was typed; whether an effect, a
// program or a field exists is decided against the plug-ins' records.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velmora::host {

enum class Command { kHelp, kList, kRender, kPage, kBatch };

struct HostOptions {
  Command command = Command::kHelp;
  std::string effect;
  std::string input;   // as typed
  std::string output;
  std::string module;  // empty: beside the host, else the registered class
  std::string program;
  std::vector<std::pair<std::string, int>> sets;
  std::string preset;
  // render only: media samples of this many frames from velmora-host's own
  // source; 0 takes the platform's wave parser and the samples it makes.
  std::uint32_t blockFrames = 0;
  // batch only: the file of render lines.
  std::string batch;
  // page only: a file streamed while the page is open, and a picture of the
  // page taken after atSeconds of it (or once the page has settled).
  std::string play;
  std::string screenshot;
  double atSeconds = -1;
};

extern const char kUsage[];

inline constexpr std::uint32_t kMaxBlockFrames = 1048576;

// Throws UsageError.
HostOptions ParseHostOptions(const std::vector<std::string>& args);

// One line of a batch list: the arguments of a render, split at spaces and
// tabs. A line that is empty or starts with '#' gives none.
std::vector<std::string> SplitBatchLine(const std::string& line);

}  // namespace velmora::host
