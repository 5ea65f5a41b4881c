/*
 * Turns velmora-host's command-line words into HostOptions, and splits batch-file lines into the
 * same kind of words. The first word picks the command: list, batch and help return at once.
 * render and page walk the remaining words, collecting options and positional arguments, and check
 * counts and option pairings at the end. Invalid input of any kind throws UsageError with a
 * one-line message, and kUsage holds the usage text.
 */
#include "host_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host_error.h"

namespace velmora::host {

// The --block range quoted here matches the range checked against kMaxBlockFrames and the message
// thrown when it is exceeded.
const char kUsage[] =
    "usage: velmora-host render EFFECT INPUT.wav OUTPUT.wav [options]\n"
    "       velmora-host page EFFECT [options] [--play INPUT.wav]\n"
    "                    [--screenshot FILE.png [--at SECONDS]]\n"
    "       velmora-host batch LIST\n"
    "       velmora-host list\n"
    "\n"
    "render plays INPUT through the EFFECT module's filter in a DirectShow graph\n"
    "and writes what comes out, the effect's tail included, to OUTPUT (16-bit PCM\n"
    "or 32-bit float like the input). page opens the filter's property page in\n"
    "the platform's property frame, on a live filter with the settings given.\n"
    "batch runs the renders listed in the file LIST, one a line, each written as\n"
    "a render's arguments (EFFECT INPUT OUTPUT [options]) separated by spaces;\n"
    "empty lines and lines starting with # are skipped. Every render is tried,\n"
    "and the exit status is 1 when any failed.\n"
    "list shows the modules velmora-host finds and the filters they register.\n"
    "\n"
    "effects: echorin hallmere swirlen mirellon orvane tavelin\n"
    "\n"
    "options:\n"
    "  --module PATH        the module to load (default: EFFECT.dll beside\n"
    "                       velmora-host, else the registered filter class)\n"
    "  --program N|NAME     start from this built-in program\n"
    "  --preset FILE.stp    then load this preset file\n"
    "  --set FIELD=VALUE    then set a field to a stored integer (repeatable)\n"
    "  --block FRAMES       render: feed the filter media samples of FRAMES frames\n"
    "                       (1 to 1048576) from velmora-host's own source, as the\n"
    "                       command-line renderer's --block does (default: the\n"
    "                       platform's wave parser and its samples)\n"
    "  --play INPUT.wav     page: stream INPUT through the filter, over and over in\n"
    "                       real time, while the page is open\n"
    "  --screenshot FILE    page: save the page as a PNG once it has settled (or\n"
    "                       --at SECONDS into the stream), then close it\n"
    "  -h, --help           show this text\n";

namespace {

// Accepts only a whole base-10 number: empty text, trailing characters, strtol overflow (errno
// set) or a value outside int all throw. Example: "12x" leaves end at 'x' and throws, while " 7"
// passes because strtol skips leading spaces.
int ParseInteger(const std::string& text, const std::string& what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
    throw UsageError(what + ": not an integer: " + text);
  }
  return static_cast<int>(value);
}

// Seconds into a stream: a plain non-negative number, at most an hour.
double ParseSeconds(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // The negated range test also rejects NaN, since every comparison with NaN is false; "inf" fails
  // the upper bound.
  if (text.empty() || *end != '\0' || errno != 0 || !(value >= 0 && value <= 3600)) {
    throw UsageError("--at: not a number of seconds from 0 to 3600: " + text);
  }
  return value;
}

}  // namespace

HostOptions ParseHostOptions(const std::vector<std::string>& args) {
  HostOptions options;
  if (args.empty()) throw UsageError("no command");
  const std::string& command = args[0];
  // A help word as the command returns the options untouched, so the command is whatever
  // HostOptions holds by default.
  if (command == "-h" || command == "--help" || command == "help") return options;
  if (command == "list") {
    if (args.size() > 1) throw UsageError("list takes no arguments");
    options.command = Command::kList;
    return options;
  }
  if (command == "batch") {
    // batch needs exactly its LIST path; the file is not read here.
    if (args.size() != 2) throw UsageError("batch takes one LIST file");
    options.command = Command::kBatch;
    options.batch = args[1];
    return options;
  }
  if (command != "render" && command != "page") throw UsageError("unknown command " + command);
  options.command = command == "page" ? Command::kPage : Command::kRender;

  std::vector<std::string> positional;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // value() consumes the next word as this option's argument by advancing i, so the loop skips
    // it; at the end of the words it throws instead.
    const auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
      return args[++i];
    };
    // Help after the command returns at once, so later words, even invalid ones, are never
    // checked.
    if (arg == "-h" || arg == "--help") {
      options.command = Command::kHelp;
      return options;
    } else if (arg == "--program") {
      options.program = value();
    } else if (arg == "--preset") {
      options.preset = value();
    } else if (arg == "--set") {
      const std::string assignment = value();
      const std::size_t equals = assignment.find('=');
      // equals == 0 rejects an empty field name such as "=5"; an empty value such as "gain=" is
      // caught by ParseInteger.
      if (equals == std::string::npos || equals == 0) {
        throw UsageError("--set takes FIELD=VALUE, not " + assignment);
      }
      options.sets.emplace_back(assignment.substr(0, equals),
                                ParseInteger(assignment.substr(equals + 1), "--set"));
    } else if (arg == "--module") {
      options.module = value();
    } else if (options.command == Command::kRender && arg == "--block") {
      const std::string text = value();
      const int frames = ParseInteger(text, "--block");
      // The cast to uint32 is reached only after frames >= 1 is known, so it cannot wrap.
      if (frames < 1 || static_cast<std::uint32_t>(frames) > kMaxBlockFrames) {
        throw UsageError("--block: frames from 1 to 1048576, not " + text);
      }
      options.blockFrames = static_cast<std::uint32_t>(frames);
    } else if (options.command == Command::kPage && arg == "--play") {
      options.play = value();
    } else if (options.command == Command::kPage && arg == "--screenshot") {
      options.screenshot = value();
    } else if (options.command == Command::kPage && arg == "--at") {
      options.atSeconds = ParseSeconds(value());
    } else if (arg.rfind("--", 0) == 0) {
      throw UsageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (options.command == Command::kPage) {
    if (positional.size() != 1) throw UsageError("page takes one EFFECT");
    // A negative atSeconds means --at was not given, since ParseSeconds never returns a negative
    // value.
    if (options.atSeconds >= 0 && options.screenshot.empty())
      throw UsageError("--at needs --screenshot");
    if (options.atSeconds >= 0 && options.play.empty())
      throw UsageError("--at counts into the stream of --play");
    options.effect = positional[0];
    return options;
  }
  // render needs exactly three positionals, and options may appear between them in any order.
  if (positional.size() != 3) throw UsageError("render takes EFFECT, INPUT and OUTPUT");
  options.effect = positional[0];
  options.input = positional[1];
  options.output = positional[2];
  return options;
}

// Splits on spaces, tabs and carriage returns, so CRLF files work, and there is no quoting. A #
// starts a comment only as the first word: "echorin a.wav b.wav # x" keeps "#" and "x" as words.
std::vector<std::string> SplitBatchLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t\r", i);
    if (start == std::string::npos) break;
    // A blank or comment line yields an empty list.
    if (args.empty() && line[start] == '#') break;
    const std::size_t end = line.find_first_of(" \t\r", start);
    args.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    // Example: for "  a b", the word a starts at 2 and ends at 3, then b runs from 4 to the end.
    i = end == std::string::npos ? line.size() : end;
  }
  return args;
}

}  // namespace velmora::host
