/*
 * Writes the test signal into a directory, then renders it through every program of every
 * registered effect, one WAV per program. ProgramSlug turns a program name into a file-name part.
 * RunDemo creates the directory, writes input.wav from default generate options, and then calls
 * RenderFile once per program with that file as input. Each summary is printed unless quiet, and
 * the count is returned.
 */
#include "demo.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "cli_error.h"
#include "error_words.h"
#include "effects/registry.h"
#include "generate.h"
#include "render.h"
#include "report.h"

namespace velmora::cli {

std::string ProgramSlug(std::string_view name) {
  std::string slug;
  bool pendingDash = false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // The check against 0x80 keeps only ASCII letters and digits, whatever the locale's isalnum
    // accepts beyond them.
    if (std::isalnum(c) != 0 && c < 0x80) {
      // The dash is owed, not written: it goes in only before the next kept character and only
      // once something is already in the slug, so runs at either end leave nothing. For
      // "(Default)", '(' owes a dash that is dropped, and ')' owes one that is never paid.
      if (pendingDash && !slug.empty()) slug += '-';
      pendingDash = false;
      slug += static_cast<char>(std::tolower(c));
    } else {
      pendingDash = true;
    }
  }
  // A name with no letters or digits still yields a usable part.
  return slug.empty() ? "program" : slug;
}

std::size_t RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& notes) {
  std::error_code ec;
  std::filesystem::create_directories(options.directory, ec);
  // Also checks that the path is a directory, so a path that exists as something else is refused
  // even when no error code was set.
  if (ec || !std::filesystem::is_directory(options.directory)) {
    throw RuntimeError(options.directory.string() + ": cannot create the directory" +
                       (ec ? ": " + InWords(ec) : std::string()));
  }

  GenerateOptions input;
  input.output = options.directory / "input.wav";
  WriteTestSignal(input);
  if (!options.quiet) out << "wrote " << input.output.string() << "\n\n";

  std::size_t renders = 0;
  for (const PluginRecord* plugin : AllEffects()) {
    const EffectDescriptor& effect = plugin->descriptor;
    for (std::size_t p = 0; p < effect.programs.size(); ++p) {
      RenderOptions render;
      render.effect = effect.name;
      render.input = input.output;
      // The index keeps the names distinct even when two programs give the same slug.
      render.output = options.directory / (std::string(effect.name) + "-" + std::to_string(p) +
                                           "-" + ProgramSlug(effect.programs[p].name) + ".wav");
      // The program is passed as its index in text, which the render resolves the way it would a
      // typed --program.
      render.program = std::to_string(p);
      render.quiet = options.quiet;
      // A throw from any render ends the run, and the files already written stay.
      const RenderSummary summary = RenderFile(render, notes);
      ++renders;
      if (!options.quiet) {
        PrintSummary(out, summary);
        out << '\n';
      }
    }
  }
  if (!options.quiet) {
    out << renders << " renders written to " << options.directory.string() << '\n';
  }
  return renders;
}

}  // namespace velmora::cli
