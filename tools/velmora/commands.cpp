/*
 * Sends a parsed command line to the routine for its command, with results going to out and notes
 * going to notes. Every handled case returns 0. A failure reaches the caller as a CliError, thrown
 * either here (for an unknown help topic) or by the routine the case calls.
 */
#include "commands.h"

#include "cli_error.h"
#include "curve.h"
#include "demo.h"
#include "effect_setup.h"
#include "generate.h"
#include "render.h"
#include "report.h"
#include "usage.h"

namespace velmora::cli {

int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& notes) {
  switch (line.command) {
    case Command::kHelp: {
      const auto text = UsageText(line.helpTopic);
      // An empty result means the topic names no command; a typo in the topic is a usage error,
      // not a runtime one.
      if (!text) {
        throw UsageError("help: unknown command '" + line.helpTopic + "'; try 'velmora --help'");
      }
      out << *text;
      return 0;
    }
    case Command::kVersion:
      out << kVersionText << '\n';
      return 0;
    case Command::kList:
      PrintEffects(out);
      return 0;
    case Command::kParams:
      PrintFields(out, RequireEffect(line.effect).descriptor);
      return 0;
    case Command::kPrograms:
      PrintPrograms(out, RequireEffect(line.effect).descriptor, line.verbose);
      return 0;
    case Command::kRender: {
      // Notes raised while rendering go to notes, so they never mix with sound or a summary sent
      // to out.
      const RenderSummary summary = RenderFile(line.render, notes);
      // Sound written to stdout leaves it no room: the summary goes to
      // stderr then.
      std::ostream& summaryOut = line.render.output == "-" ? notes : out;
      // The JSON summary is printed even when quiet is set; quiet only suppresses the plain
      // summary.
      if (line.render.json) {
        PrintJsonSummary(summaryOut, summary);
      } else if (!line.render.quiet) {
        PrintSummary(summaryOut, summary);
      }
      return 0;
    }
    case Command::kGenerate: {
      const GeneratedFile file = WriteTestSignal(line.generate);
      // The line is built from the options that were asked for; only the frame count comes back
      // from the file that was written.
      out << "wrote " << line.generate.output.string() << ": " << file.frames << " frames, "
          << line.generate.sampleRate << " Hz, "
          << (line.generate.channels == 1 ? "mono" : "stereo") << ", "
          << (line.generate.floatSamples ? "32-bit float" : "16-bit PCM") << '\n';
      return 0;
    }
    case Command::kDemo:
      RunDemo(line.demo, out, notes);
      return 0;
    case Command::kCurve:
      RunCurve(line.curve, out, notes);
      return 0;
  }
  // Reached only when command holds none of the listed enumerators.
  return 0;
}

}  // namespace velmora::cli
