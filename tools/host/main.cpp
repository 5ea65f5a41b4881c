// velmora-host: renders a WAV file through any of the Velmora modules in a
// real DirectShow graph, as a host application would (one render, or a list
// of them in one process), shows a module's property page on a live filter,
// and lists the modules it finds. Errors are one line on stderr: exit 2 for
// a command line it does not understand, 1 when the work fails.
#include <dshow.h>
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "host_error.h"
#include "host_module.h"
#include "host_options.h"
#include "host_page.h"
#include "host_play.h"
#include "host_render.h"
#include "host_settings.h"
#include "shell/win/guid.h"
#include "wav_file.h"

namespace velmora::host {

namespace {

// Looks the effect up by its command-line name. An unknown name is a UsageError, so main exits 2,
// and the message lists the effect names separated by commas, as in "unknown effect x; effects: a,
// b".
const PluginRecord& EffectNamed(const std::string& name) {
  const PluginRecord* plugin = FindEffect(name);
  if (plugin == nullptr) {
    std::string names;
    for (const PluginRecord* p : AllEffects())
      names += std::string(names.empty() ? "" : ", ") + p->descriptor.name;
    throw UsageError("unknown effect " + name + "; effects: " + names);
  }
  return *plugin;
}

// The plug-in's filter from its module, with the command line's settings.
struct ReadyFilter {
  LoadedFilter loaded;
  // The text ApplySettings returned, printed in parentheses in the success lines.
  std::string applied;
};

// Without a module name CreateFilter gets an empty path, and Where then reports "the registered
// filter". A filter without the plug-in's parameter interface is a HostError (exit 1), not a usage
// error. Settings are applied before the filter is returned, so callers always get a configured
// filter.
ReadyFilter PrepareFilter(const PluginRecord& plugin, const HostOptions& options) {
  ReadyFilter ready{CreateFilter(plugin, options.module.empty() ? L"" : WindowsPath(options.module)),
                    {}};
  const std::unique_ptr<IEffectControl> control = ControlFor(plugin, ready.loaded.filter.Get());
  if (!control) {
    throw HostError(std::string("the filter does not answer ") + plugin.descriptor.name +
                    "'s parameter interface");
  }
  ready.applied = ApplySettings(*control, plugin, options);
  return ready;
}

// Names the file the filter came from, or "the registered filter" when LoadedFilter::from is
// empty.
std::string Where(const LoadedFilter& loaded) {
  return loaded.from.empty() ? "the registered filter" : Narrow(loaded.from);
}

// With a play file, a Player is started before the page is shown, so the page runs on a filter
// that is streaming. The player is stopped and its error raised only after ShowPage returns, so a
// playback failure does not cut the page short. The "saved" line is printed only when a screenshot
// path was given.
int Page(const HostOptions& options) {
  const PluginRecord& plugin = EffectNamed(options.effect);
  const ReadyFilter ready = PrepareFilter(plugin, options);
  std::optional<Player> player;
  if (!options.play.empty()) {
    player.emplace(ready.loaded.filter.Get(), Widen(plugin.descriptor.displayName),
                   WindowsPath(options.play));
    player->Start();
    std::fprintf(stderr, "velmora-host: playing %s %s\n", options.play.c_str(),
                 player->Audible() ? "through the audio renderer"
                                   : "in real time into a silent renderer (no audio device)");
  }
  PageShow show;
  show.caption = Widen(plugin.descriptor.displayName);
  if (!options.screenshot.empty()) show.screenshot = WindowsPath(options.screenshot);
  show.atSeconds = options.atSeconds;
  ShowPage(ready.loaded, show, player ? &*player : nullptr);
  if (player) {
    player->Stop();
    if (!player->Error().empty()) throw HostError(player->Error());
  }
  if (!options.screenshot.empty()) {
    std::printf("saved %s's page from %s (%s) as %s\n", plugin.descriptor.name,
                Where(ready.loaded).c_str(), ready.applied.c_str(), options.screenshot.c_str());
  }
  return 0;
}

int Render(const HostOptions& options) {
  const PluginRecord* plugin = &EffectNamed(options.effect);
  // The input is read and the output's place taken before anything else, so
  // a missing file or folder fails at once.
  const std::wstring input = WindowsPath(options.input);
  const std::wstring output = WindowsPath(options.output);
  WavReader reader{std::filesystem::path(input)};
  WavWriter writer{std::filesystem::path(output)};
  // The output keeps at least the input's frame count, plus any later tail that still sounds. If
  // the input has 48000 frames and the graph delivers 60000 with sound ending at 50000, the file
  // keeps 50000.
  writer.EndWithLastSoundAfter(reader.Frames());

  const ReadyFilter ready = PrepareFilter(*plugin, options);
  const LoadedFilter& loaded = ready.loaded;
  const std::string& applied = ready.applied;

  const RenderReport report = RenderThroughGraph(
      loaded.filter.Get(), Widen(plugin->descriptor.displayName), input, reader, writer,
      options.blockFrames);
  // A notice on stderr, not an error: the render went ahead with the host's own source.
  if (report.ownSource) {
    std::fputs(
        "velmora-host: the filter refuses the wave parser's format; reading the file with "
        "velmora-host's own source\n",
        stderr);
  }
  // Nothing is under the output's name until Commit succeeds. A failure is reported with the
  // output path in front.
  if (!writer.Commit()) throw HostError(options.output + ": " + writer.Error());
  const WavFormat& f = *writer.Format();
  // Append accepts only tags 1 and 3, so the label is one of the two.
  std::printf("rendered %llu frames (%s, %u channels, %lu Hz) through %s (%s) to %s\n",
              static_cast<unsigned long long>(writer.Frames()),
              f.tag == 3 ? "32-bit float" : "16-bit PCM", f.channels,
              static_cast<unsigned long>(f.rate),
              Where(loaded).c_str(),
              applied.c_str(), options.output.c_str());
  return 0;
}

// Every render of the list in turn, in this one process; a render that
// fails is reported with its line and the rest still run.
int Batch(const HostOptions& options) {
  std::ifstream list{std::filesystem::path(WindowsPath(options.batch))};
  if (!list) throw HostError(options.batch + ": cannot be read");
  int renders = 0;
  int failed = 0;
  std::string line;
  // number counts every line, blank ones included, so the reported line numbers match the file.
  for (int number = 1; std::getline(list, line); ++number) {
    std::vector<std::string> args = SplitBatchLine(line);
    if (args.empty()) continue;
    // Putting "render" in front makes each line parse as a render command's arguments, and a line
    // that parses to any other command is refused.
    args.insert(args.begin(), "render");
    ++renders;
    const std::string where = options.batch + ":" + std::to_string(number) + ": ";
    try {
      const HostOptions render = ParseHostOptions(args);
      if (render.command != Command::kRender) throw UsageError("not a render");
      Render(render);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "velmora-host: %s%s\n", where.c_str(), error.what());
      ++failed;
    }
    // Flushing here puts each render's stdout line out before the next render starts.
    std::fflush(stdout);
  }
  std::printf("%d of %d renders done\n", renders - failed, renders);
  // Exit 1 if any line failed. A list with no renders prints "0 of 0 renders done" and exits 0.
  return failed == 0 ? 0 : 1;
}

int List() {
  std::printf("%-9s %-19s %-38s %s\n", "EFFECT", "FILTER", "CLASS", "MODULE");
  for (const PluginRecord* plugin : AllEffects()) {
    // 40 wide characters hold the braced 38-character GUID string and its terminator.
    wchar_t clsid[40] = {};
    StringFromGUID2(win::ToGUID(plugin->filterClass), clsid, 40);
    std::string where;
    const std::wstring module = DefaultModule(*plugin);
    if (!module.empty()) {
      try {
        // The loaded filter is discarded; the call only tests whether the module creates the
        // filter, and its HostError text fills the column otherwise.
        CreateFilter(*plugin, module);
        where = Narrow(module);
      } catch (const HostError& e) {
        where = std::string("(") + e.what() + ")";
      }
    } else {
      where = "(not found)";
    }
    const std::wstring registered = RegisteredServer(*plugin);
    where += registered.empty() ? "; not registered" : "; registered: " + Narrow(registered);
    std::printf("%-9s %-19s %-38s %s\n", plugin->descriptor.name, plugin->descriptor.displayName,
                Narrow(clsid).c_str(), where.c_str());
  }
  return 0;
}

}  // namespace

}  // namespace velmora::host

int main(int argc, char** argv) {
  using namespace velmora::host;
  HostOptions options;
  try {
    // A command line that does not parse exits 2 before COM is started.
    options = ParseHostOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& error) {
    std::fprintf(stderr, "velmora-host: %s (velmora-host --help shows the usage)\n", error.what());
    return 2;
  }
  if (options.command == Command::kHelp) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A page lives in a single-threaded apartment, as in any host's window.
  const bool page = options.command == Command::kPage;
  // Every other command runs in a multithreaded apartment. If starting COM fails, the program
  // exits 1.
  if (FAILED(page ? OleInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    std::fputs("velmora-host: COM did not start\n", stderr);
    return 1;
  }
  // status starts at 1, so any exception other than UsageError leaves the exit code at 1.
  int status = 1;
  try {
    // Anything that is not list, batch or page is a render.
    status = options.command == Command::kList    ? List()
             : options.command == Command::kBatch ? Batch(options)
             : page                                ? Page(options)
                                                   : Render(options);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "velmora-host: %s (velmora-host --help shows the usage)\n", error.what());
    status = 2;
  } catch (const HostError& error) {
    std::fprintf(stderr, "velmora-host: %s\n", error.what());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velmora-host: %s\n", error.what());
  }
  // COM is shut down the same way it was started, after the command's objects have gone out of
  // scope.
  if (page)
    OleUninitialize();
  else
    CoUninitialize();
  return status;
}
