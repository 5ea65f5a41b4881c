// The renderer's command line: the input is its arguments, separated by zero
// bytes. What parses as a render then has its program and --set values
// applied to the effect, as the renderer does before it opens any file (a
// preset file named on the line is not read), for each effect of a chain.
#include <sstream>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "effect_setup.h"
#include "fuzz_support.h"
#include "options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velmora;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= all.size();) {
    const std::size_t end = std::min(all.find('\0', start), all.size());
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  try {
    cli::CommandLine line = cli::ParseCommandLine(args);
    if (line.command != cli::Command::kRender) return 0;
    cli::RenderOptions& options = line.render;
    fuzz::Require(options.blockFrames >= 1 && options.blockFrames <= cli::kMaxBlockFrames,
                  "the block size is within its bounds");
    // The first effect and every one chained after it.
    std::vector<cli::RenderOptions*> effects = {&options};
    for (cli::RenderOptions& next : options.chain) effects.push_back(&next);
    for (cli::RenderOptions* effect : effects) {
      effect->preset.reset();
      effect->savePreset.reset();
      const PluginRecord& plugin = cli::RequireEffect(effect->effect);
      static NoWindows windows;
      auto instance = EffectInstance::Create(plugin, windows);
      fuzz::Require(instance != nullptr, "the effect can be made");
      std::ostringstream notes;
      (void)cli::ApplySettings(*instance, *effect, notes);
      fuzz::CheckRoundTrip(instance->Control());
    }
  } catch (const cli::CliError&) {
    // A refused command line is the expected answer to most inputs.
  }
  return 0;
}
