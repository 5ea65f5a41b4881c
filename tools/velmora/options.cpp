/*
 * Turns the words after the program name into a CommandLine. ParseCommandLine picks the command
 * from the first word and passes the rest to that command's parser. Each parser tokenizes against
 * its own option table and answers --help wherever it appears. It then checks the positional count
 * and walks the items in typed order, so a repeated single-valued option keeps its last value
 * while --set values pile up. Render first splits its words at ":" into one segment per chained
 * effect. Every problem of form throws a UsageError that names the command and how to get help.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cli_error.h"

namespace velmora::cli {

namespace {

struct OptionDef {
  // Compared exactly and case-sensitively with the text after "--" and before any "=".
  std::string_view longName;  // without the leading "--"
  char shortName;             // 0 when there is none
  // When true, the value is the text after "=" or else the next word, whatever it looks like.
  bool takesValue;
};

// One parsed token of a command: an option with its value, or a positional.
struct Item {
  // Null marks a positional, whose word is then in value; an option without a value keeps value
  // empty.
  const OptionDef* option = nullptr;
  std::string_view value;
};

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

std::string TryHelp(std::string_view command) {
  // An empty command points at the program-wide help.
  return command.empty() ? "try 'velmora --help'"
                         : "try 'velmora " + std::string(command) + " --help'";
}

// Splits a command's arguments into options and positionals. "--" ends the
// options; "--name=value" and "--name value" are both accepted.
std::vector<Item> Tokenize(std::span<const std::string_view> args, std::string_view command,
                           std::span<const OptionDef> table) {
  std::vector<Item> items;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A word shorter than two characters, such as "-" for a standard stream or "", is a
    // positional. So is every word after "--", even "-x".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      items.push_back({nullptr, arg});
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }

    const OptionDef* def = nullptr;
    std::string_view inlineValue;
    bool hasInlineValue = false;
    if (arg.starts_with("--")) {
      std::string_view name = arg.substr(2);
      // Splits at the first "=", so "--set=Gain=3" gives the name "set" and the value "Gain=3".
      if (const auto eq = name.find('='); eq != std::string_view::npos) {
        inlineValue = name.substr(eq + 1);
        hasInlineValue = true;
        name = name.substr(0, eq);
      }
      for (const OptionDef& d : table) {
        // Option names are distinct in each table, so at most one entry matches.
        if (d.longName == name) def = &d;
      }
    } else if (arg.size() == 2) {
      for (const OptionDef& d : table) {
        if (d.shortName != 0 && d.shortName == arg[1]) def = &d;
      }
    }
    if (def == nullptr) {
      throw UsageError(std::string(command) + ": unknown option " + Quoted(arg) + "; " +
                       TryHelp(command));
    }
    if (!def->takesValue) {
      if (hasInlineValue) {
        throw UsageError(std::string(command) + ": option --" + std::string(def->longName) +
                         " takes no value");
      }
      items.push_back({def, {}});
      continue;
    }
    if (!hasInlineValue) {
      // The next word is taken even when it starts with "-": "--max-tail -1" gives the value "-1",
      // which ParseSeconds then refuses.
      if (i + 1 >= args.size()) {
        throw UsageError(std::string(command) + ": option --" + std::string(def->longName) +
                         " needs a value; " + TryHelp(command));
      }
      // Advancing i keeps the value word from also being read as a positional.
      inlineValue = args[++i];
    }
    items.push_back({def, inlineValue});
  }
  return items;
}

bool Is(const Item& item, std::string_view longName) {
  return item.option != nullptr && item.option->longName == longName;
}

// Help wins over a wrong positional count and bad option values, but not over an unknown option,
// which Tokenize has already thrown for.
bool WantsHelp(const std::vector<Item>& items) {
  for (const Item& item : items) {
    if (Is(item, "help")) return true;
  }
  return false;
}

std::vector<std::string_view> Positionals(const std::vector<Item>& items) {
  std::vector<std::string_view> out;
  for (const Item& item : items) {
    if (item.option == nullptr) out.push_back(item.value);
  }
  return out;
}

void ExpectPositionals(const std::vector<std::string_view>& positionals, std::size_t count,
                       std::string_view command, std::string_view names) {
  // names is the usage phrase for the message. Two words for render give "render: missing EFFECT
  // INPUT OUTPUT; try 'velmora render --help'".
  if (positionals.size() == count) return;
  const std::string what = positionals.size() < count
                               ? "missing " + std::string(names)
                               : "too many arguments (expected " + std::string(names) + ")";
  throw UsageError(std::string(command) + ": " + what + "; " + TryHelp(command));
}

std::uint32_t ParseUnsigned(std::string_view text, std::uint32_t minimum, std::uint32_t maximum,
                            std::string_view what) {
  // The value is parsed into 64 bits so a number past the 32-bit range still reaches the range
  // check. A sign, a space or a trailing character leaves ptr short of end and is refused.
  // "--block 0" fails with "from 1 to 1048576".
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < minimum || value > maximum) {
    throw UsageError(std::string(what) + " must be a whole number from " + std::to_string(minimum) +
                     " to " + std::to_string(maximum) + ", not " + Quoted(text));
  }
  return static_cast<std::uint32_t>(value);
}

double ParseSeconds(std::string_view text, double minimum, double maximum, bool minimumIncluded,
                    std::string_view what) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // minimumIncluded chooses between >= and >, while the maximum is always included. So "--max-tail
  // 0" passes, but "--seconds 0" fails because generate passes false.
  const bool aboveMinimum = minimumIncluded ? value >= minimum : value > minimum;
  // from_chars accepts "inf" and "nan"; isfinite refuses them.
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || !aboveMinimum ||
      value > maximum) {
    char range[96];
    // With an excluded minimum of 0 and a maximum of 3600 this reads "above 0 and at most 3600".
    std::snprintf(range, sizeof range, "%s %g and at most %g",
                  minimumIncluded ? "at least" : "above", minimum, maximum);
    throw UsageError(std::string(what) + " must be a number of seconds " + range + ", not " +
                     Quoted(text));
  }
  return value;
}

// Each table lists the options its command accepts; any other option is refused by Tokenize as
// unknown.
constexpr OptionDef kHelpOnly[] = {{"help", 'h', false}};

constexpr OptionDef kProgramsOptions[] = {
    {"help", 'h', false},
    {"verbose", 'v', false},
};

// Chained segments are also tokenized with this table, so a whole-render option there gets its own
// message instead of "unknown option".
constexpr OptionDef kRenderOptions[] = {
    {"help", 'h', false},  {"program", 0, true},     {"set", 0, true},
    {"set-position", 0, true}, {"preset", 0, true},  {"save-preset", 0, true},
    {"block", 0, true},    {"max-tail", 0, true},    {"mono-out", 0, true},
    {"quiet", 'q', false}, {"bits", 'b', true},      {"encoding", 'e', true},
    {"json", 0, false},    {"type", 't', true},
};

constexpr OptionDef kGenerateOptions[] = {
    {"help", 'h', false},  {"seconds", 0, true}, {"rate", 0, true},
    {"channels", 0, true}, {"float", 0, false},
};

constexpr OptionDef kCurveOptions[] = {
    {"help", 'h', false}, {"program", 0, true}, {"set", 0, true},
    {"preset", 0, true},  {"png", 0, true},
};

constexpr OptionDef kDemoOptions[] = {
    {"help", 'h', false},
    {"quiet", 'q', false},
};

CommandLine Help(std::string_view topic) {
  CommandLine line;
  line.command = Command::kHelp;
  line.helpTopic = std::string(topic);
  return line;
}

CommandLine ParseEffectQuery(Command command, std::string_view name,
                             std::span<const std::string_view> args,
                             std::span<const OptionDef> table) {
  const std::vector<Item> items = Tokenize(args, name, table);
  // params passes kHelpOnly, so only programs can reach the --verbose check below.
  if (WantsHelp(items)) return Help(name);
  const std::vector<std::string_view> positionals = Positionals(items);
  ExpectPositionals(positionals, 1, name, "EFFECT");
  CommandLine line;
  line.command = command;
  line.effect = std::string(positionals[0]);
  for (const Item& item : items) {
    if (Is(item, "verbose")) line.verbose = true;
  }
  return line;
}

CommandLine ParseList(std::span<const std::string_view> args) {
  const std::vector<Item> items = Tokenize(args, "list", kHelpOnly);
  if (WantsHelp(items)) return Help("list");
  ExpectPositionals(Positionals(items), 0, "list", "nothing");
  CommandLine line;
  line.command = Command::kList;
  return line;
}

// The options that choose an effect's settings, shared by render and curve:
// true when the item was one of them.
bool TakeSettingsItem(const Item& item, RenderOptions& r) {
  if (Is(item, "program")) {
    r.program = std::string(item.value);
  } else if (Is(item, "set")) {
    // Assignments are appended in the order typed, so a later one for the same field comes after
    // an earlier one; --program and --preset keep only the last.
    r.assignments.push_back(ParseAssignment(item.value));
  } else if (Is(item, "set-position")) {
    r.assignments.push_back(ParsePositionAssignment(item.value));
  } else if (Is(item, "preset")) {
    r.preset = std::filesystem::path(item.value);
  } else {
    return false;
  }
  return true;
}

// The options each effect of a chain takes for itself; the others belong to
// the whole render and are given with the first effect.
bool IsEffectOption(const Item& item) {
  for (const std::string_view name :
       {"program", "set", "set-position", "preset", "save-preset", "mono-out"}) {
    if (Is(item, name)) return true;
  }
  return false;
}

// "EFFECT [options]" after a ":" of the chain.
RenderOptions ParseChainedEffect(std::span<const std::string_view> args) {
  // Help in a chained segment is handled by ParseRender before this runs, so WantsHelp is not
  // asked here.
  const std::vector<Item> items = Tokenize(args, "render", kRenderOptions);
  const std::vector<std::string_view> positionals = Positionals(items);
  // A trailing ":" or two ":" in a row give an empty segment and end up here.
  if (positionals.empty()) {
    throw UsageError("render: a ':' with no EFFECT after it; " + TryHelp("render"));
  }
  if (positionals.size() > 1) {
    throw UsageError("render: after ':' comes one EFFECT and its options; " +
                     Quoted(positionals[1]) + " is one word too many");
  }
  RenderOptions r;
  r.effect = std::string(positionals[0]);
  for (const Item& item : items) {
    if (item.option == nullptr) continue;
    // Positionals were skipped above, so only options reach here, and any option outside the
    // per-effect list is refused.
    if (!IsEffectOption(item)) {
      throw UsageError("render: --" + std::string(item.option->longName) +
                       " applies to the whole render; give it before the first ':'");
    }
    if (TakeSettingsItem(item, r)) continue;
    if (Is(item, "save-preset")) {
      r.savePreset = std::filesystem::path(item.value);
    } else if (Is(item, "mono-out")) {
      r.monoOutputChannels =
          static_cast<std::uint16_t>(ParseUnsigned(item.value, 1, 2, "--mono-out"));
    }
  }
  return r;
}

CommandLine ParseRender(std::span<const std::string_view> allArgs) {
  // The first effect's words run up to the first ":", each further effect's
  // up to the next.
  std::vector<std::span<const std::string_view>> segments;
  std::size_t begin = 0;
  // The loop runs one past the end so that the last segment is closed too. "gain in.wav out.wav :
  // delay --set X=1" gives [gain in.wav out.wav] and [delay --set X=1]. At least one segment
  // always exists, so front() is valid. Splitting comes before tokenizing, so ":" can never be an
  // option's value.
  for (std::size_t i = 0; i <= allArgs.size(); ++i) {
    if (i == allArgs.size() || allArgs[i] == ":") {
      segments.push_back(allArgs.subspan(begin, i - begin));
      begin = i + 1;
    }
  }
  const std::span<const std::string_view> args = segments.front();
  const std::vector<Item> items = Tokenize(args, "render", kRenderOptions);
  if (WantsHelp(items)) return Help("render");
  const std::vector<std::string_view> positionals = Positionals(items);
  // Exactly three positionals must come before the first ":".
  ExpectPositionals(positionals, 3, "render", "EFFECT INPUT OUTPUT");

  CommandLine line;
  line.command = Command::kRender;
  RenderOptions& r = line.render;
  r.effect = std::string(positionals[0]);
  r.input = std::filesystem::path(positionals[1]);
  r.output = std::filesystem::path(positionals[2]);
  for (const Item& item : items) {
    if (TakeSettingsItem(item, r)) continue;
    if (Is(item, "save-preset")) {
      r.savePreset = std::filesystem::path(item.value);
    } else if (Is(item, "block")) {
      r.blockFrames = ParseUnsigned(item.value, 1, kMaxBlockFrames, "--block");
    } else if (Is(item, "max-tail")) {
      r.maxTailSeconds = ParseSeconds(item.value, 0.0, kMaxTailLimitSeconds, true, "--max-tail");
    } else if (Is(item, "mono-out")) {
      r.monoOutputChannels =
          static_cast<std::uint16_t>(ParseUnsigned(item.value, 1, 2, "--mono-out"));
    } else if (Is(item, "quiet")) {
      r.quiet = true;
    } else if (Is(item, "json")) {
      r.json = true;
    } else if (Is(item, "type")) {
      // The value is lowercased before the lookup, and the stored type is the lowercased form.
      // "aif" and "snd" are accepted as well as the names the message lists.
      constexpr std::string_view kTypes[] = {"wav", "aiff", "aif", "flac", "caf", "au", "snd"};
      std::string type;
      for (const char c : item.value) {
        type += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (std::find(std::begin(kTypes), std::end(kTypes), type) == std::end(kTypes)) {
        throw UsageError("--type must be wav, aiff, flac, caf or au, not " + Quoted(item.value));
      }
      r.type = type;
    } else if (Is(item, "bits")) {
      // The exact string check rejects forms such as "016" or "20" that ParseUnsigned would let
      // through, so that call only converts.
      if (item.value != "16" && item.value != "24" && item.value != "32") {
        throw UsageError("--bits must be 16, 24 or 32, not " + Quoted(item.value));
      }
      r.bits = static_cast<int>(ParseUnsigned(item.value, 16, 32, "--bits"));
    } else if (Is(item, "encoding")) {
      if (item.value == "pcm") {
        r.encoding = SampleEncoding::kPcm;
      } else if (item.value == "float") {
        r.encoding = SampleEncoding::kFloat;
      } else {
        throw UsageError("--encoding must be pcm or float, not " + Quoted(item.value));
      }
    }
  }
  // An empty word is a positional to Tokenize, so "" given as INPUT or OUTPUT is caught here.
  if (r.input.empty() || r.output.empty()) {
    throw UsageError("render: INPUT and OUTPUT must not be empty");
  }
  for (std::size_t s = 1; s < segments.size(); ++s) {
    // The raw words are scanned for help before ParseChainedEffect, which would otherwise refuse
    // --help as a whole-render option.
    for (const std::string_view arg : segments[s]) {
      if (arg == "--help" || arg == "-h") return Help("render");
    }
    r.chain.push_back(ParseChainedEffect(segments[s]));
  }
  return line;
}

CommandLine ParseGenerate(std::span<const std::string_view> args) {
  const std::vector<Item> items = Tokenize(args, "generate", kGenerateOptions);
  if (WantsHelp(items)) return Help("generate");
  const std::vector<std::string_view> positionals = Positionals(items);
  ExpectPositionals(positionals, 1, "generate", "OUTPUT");

  CommandLine line;
  line.command = Command::kGenerate;
  GenerateOptions& g = line.generate;
  g.output = std::filesystem::path(positionals[0]);
  for (const Item& item : items) {
    if (Is(item, "seconds")) {
      // false excludes the minimum, so a length must be above 0 seconds.
      g.seconds = ParseSeconds(item.value, 0.0, kMaxGenerateSeconds, false, "--seconds");
    } else if (Is(item, "rate")) {
      g.sampleRate = ParseUnsigned(item.value, kMinSampleRate, kMaxSampleRate, "--rate");
    } else if (Is(item, "channels")) {
      g.channels = static_cast<std::uint16_t>(ParseUnsigned(item.value, 1, 2, "--channels"));
    } else if (Is(item, "float")) {
      g.floatSamples = true;
    }
  }
  // Checked after the options, so a bad option value is reported before an empty OUTPUT.
  if (g.output.empty()) throw UsageError("generate: OUTPUT must not be empty");
  return line;
}

CommandLine ParseDemo(std::span<const std::string_view> args) {
  const std::vector<Item> items = Tokenize(args, "demo", kDemoOptions);
  if (WantsHelp(items)) return Help("demo");
  const std::vector<std::string_view> positionals = Positionals(items);
  ExpectPositionals(positionals, 1, "demo", "OUTDIR");

  CommandLine line;
  line.command = Command::kDemo;
  line.demo.directory = std::filesystem::path(positionals[0]);
  for (const Item& item : items) {
    if (Is(item, "quiet")) line.demo.quiet = true;
  }
  if (line.demo.directory.empty()) throw UsageError("demo: OUTDIR must not be empty");
  return line;
}

CommandLine ParseCurve(std::span<const std::string_view> args) {
  const std::vector<Item> items = Tokenize(args, "curve", kCurveOptions);
  if (WantsHelp(items)) return Help("curve");
  const std::vector<std::string_view> positionals = Positionals(items);
  ExpectPositionals(positionals, 1, "curve", "EFFECT");

  CommandLine line;
  line.command = Command::kCurve;
  CurveOptions& c = line.curve;
  c.settings.effect = std::string(positionals[0]);
  for (const Item& item : items) {
    if (TakeSettingsItem(item, c.settings)) continue;
    if (Is(item, "png")) {
      c.png = std::filesystem::path(item.value);
      // An empty --png value is refused here, while a missing one has already been refused by
      // Tokenize.
      if (c.png->empty()) throw UsageError("curve: --png needs a file name");
    }
  }
  return line;
}

}  // namespace

FieldAssignment ParseAssignment(std::string_view text) {
  // The field name is everything before the first "=" and is not checked here. "=5" and "Gain"
  // without "=" both get the usage message.
  const auto eq = text.find('=');
  const auto bad = [&] {
    return UsageError("--set " + Quoted(text) +
                      ": expected FIELD=INTEGER (a stored value, e.g. LeftSpin=50) or a value "
                      "with a unit (LeftTime=250ms, Threshold=-6dB, Band3Freq=2.5kHz, "
                      "Rate=0.5Hz, Decay=50%)");
  };
  if (eq == std::string_view::npos || eq == 0) throw bad();
  const std::string_view name = text.substr(0, eq);
  const std::string_view number = text.substr(eq + 1);
  // The number is first tried as a plain 64-bit integer, so "LeftSpin=50" gives the stored value
  // 50. "Threshold=-6dB" stops at 'd', leaves ptr short of end, and goes on to ParseQuantity.
  std::int64_t value = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, value);
  if (number.empty() || ec != std::errc() || ptr != end) {
    if (std::optional<Quantity> quantity = ParseQuantity(number)) {
      // A unit value keeps value at 0, carries the parsed quantity, and keeps the text as typed.
      FieldAssignment assignment{std::string(name), 0};
      assignment.quantity = std::move(quantity);
      assignment.typed = std::string(number);
      return assignment;
    }
    throw bad();
  }
  // Whole numbers outside the 32-bit range get their own message rather than the usage hint.
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    throw UsageError("--set " + Quoted(text) + ": the value does not fit a 32-bit integer");
  }
  return FieldAssignment{std::string(name), static_cast<std::int32_t>(value)};
}

FieldAssignment ParsePositionAssignment(std::string_view text) {
  const auto eq = text.find('=');
  const auto bad = [&] {
    return UsageError("--set-position " + Quoted(text) +
                      ": expected FIELD=POSITION with a position from 0 to 1, e.g. Release=0.5");
  };
  if (eq == std::string_view::npos || eq == 0) throw bad();
  const std::string_view number = text.substr(eq + 1);
  double position = 0;
  const char* end = number.data() + number.size();
  const auto [ptr, ec] = std::from_chars(number.data(), end, position);
  // The negated range test also refuses NaN. "Release=0.5" passes and "Release=1.5" does not.
  if (number.empty() || ec != std::errc() || ptr != end || !(position >= 0.0 && position <= 1.0)) {
    throw bad();
  }
  // value stays 0; the position field marks this as a --set-position assignment.
  FieldAssignment assignment{std::string(text.substr(0, eq)), 0, position};
  return assignment;
}

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  if (args.empty()) throw UsageError("no command given; try 'velmora --help'");
  const std::string_view command = args[0];
  const std::span<const std::string_view> rest = args.subspan(1);

  // --help and --version are recognized only as the first word; later they belong to a command's
  // own table.
  if (command == "--help" || command == "-h") return Help("");
  if (command == "--version") {
    if (!rest.empty()) throw UsageError("--version takes no arguments");
    CommandLine line;
    line.command = Command::kVersion;
    return line;
  }
  if (command == "help") {
    if (rest.size() > 1) throw UsageError("help: give at most one command name");
    // "velmora help --help" asks about help itself: the overview says it.
    if (!rest.empty() && (rest[0] == "--help" || rest[0] == "-h")) return Help("help");
    // The topic is not checked here, so an unknown name still becomes a help request.
    return Help(rest.empty() ? std::string_view() : rest[0]);
  }
  if (command == "list") return ParseList(rest);
  if (command == "params") return ParseEffectQuery(Command::kParams, "params", rest, kHelpOnly);
  if (command == "programs") {
    return ParseEffectQuery(Command::kPrograms, "programs", rest, kProgramsOptions);
  }
  if (command == "render") return ParseRender(rest);
  if (command == "generate") return ParseGenerate(rest);
  if (command == "demo") return ParseDemo(rest);
  if (command == "curve") return ParseCurve(rest);
  // A first word starting with "-" is reported as an unknown option rather than an unknown
  // command.
  if (command.starts_with("-")) {
    throw UsageError("unknown option " + Quoted(command) + "; try 'velmora --help'");
  }
  throw UsageError("unknown command " + Quoted(command) +
                   "; commands: list, params, programs, render, generate, demo, curve, help");
}

}  // namespace velmora::cli
