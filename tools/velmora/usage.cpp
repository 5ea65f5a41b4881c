/*
 * Holds the help text of each command and UsageText, which picks one by topic name. Each text is a
 * string_view over a string literal, so the views it returns stay valid for the whole run. The
 * overview lists the commands, and UsageText maps each of those names to its own text; "help" and
 * an empty topic give the overview, and any other name gives no value.
 */
#include "usage.h"

namespace velmora::cli {

namespace {

// The text for no topic or "help": every command on one line each, then the options that stand
// alone.
constexpr std::string_view kOverview =
    "usage: velmora COMMAND [ARGS]\n"
    "\n"
    "Runs the Velmora effects over audio files, through the same processing\n"
    "the plug-ins use.\n"
    "\n"
    "commands:\n"
    "  list                         the effects, with their fields and programs\n"
    "  params EFFECT                an effect's fields: range, default, unit\n"
    "  programs EFFECT [-v]         an effect's built-in programs\n"
    "  render EFFECT INPUT OUTPUT   process a file, through one effect or a chain\n"
    "                               (see 'velmora render --help')\n"
    "  generate OUTPUT              write the built-in test signal\n"
    "  demo OUTDIR                  render the test signal through every program\n"
    "  curve mirellon               the equaliser curve its panel shows\n"
    "  help [COMMAND]               this text, or a command's\n"
    "\n"
    "options:\n"
    "  -h, --help                   show help and exit\n"
    "  --version                    show the version and exit\n";

// Describes the columns PrintEffects prints: name, display name, field count, program count.
constexpr std::string_view kList =
    "usage: velmora list\n"
    "\n"
    "Lists every effect: its name (as the other commands take it), its display\n"
    "name, and how many fields and built-in programs it has.\n";

// Follows the columns of the fields table and the unit legend printed after it.
constexpr std::string_view kParams =
    "usage: velmora params EFFECT\n"
    "\n"
    "Shows the effect's fields in stored order: index, name (as --set takes it),\n"
    "minimum, maximum and default as stored integers, the unit in words, and\n"
    "the default as the panel reads it; then a legend of the units that\n"
    "'render --set' takes (250ms, -6dB, 2.5kHz, 50%, 1.5oct).\n";

// Describes the program listing, and -v for the NAME=VALUE lines under each program.
constexpr std::string_view kPrograms =
    "usage: velmora programs EFFECT [-v]\n"
    "\n"
    "Shows the index and name of each built-in program.\n"
    "\n"
    "options:\n"
    "  -v, --verbose   also show every field's value\n";

// The longest text: the input formats and rates it says are taken, how the output's format and
// container are chosen, "-" for standard input and output, the tail, the order in which settings
// are applied, chains joined by ':', and every render option. It says which options belong to each
// effect of a chain and which to the whole render.
constexpr std::string_view kRender =
    "usage: velmora render EFFECT INPUT OUTPUT [options] [: EFFECT [options]]...\n"
    "\n"
    "Processes INPUT through EFFECT into OUTPUT. INPUT is any mono or stereo\n"
    "sound file the sound library reads (WAV, AIFF, FLAC, CAF, AU, ...; 8-, 16-,\n"
    "24- or 32-bit PCM, 32- or 64-bit float), at 1000 to 768000 Hz. OUTPUT keeps\n"
    "INPUT's sample format (24-bit stays 24-bit) unless --bits or --encoding\n"
    "say otherwise. A 16-bit file in and out is processed as 16-bit samples,\n"
    "as a filter between 16-bit pins does; everything else is processed in\n"
    "32-bit float, and float turned into 16 bits is truncated and saturated.\n"
    "Before 16 bits, orvane with its dither on is the natural last effect.\n"
    "The container follows --type, else OUTPUT's extension (.wav .aiff .aif\n"
    ".flac .caf .au .snd; any other is refused), else INPUT's.\n"
    "INPUT - reads standard input and OUTPUT - writes standard output (WAV\n"
    "unless --type says otherwise), so velmora fits in a pipe with sox. A pipe\n"
    "is read to its end before the render starts, and the output is passed on\n"
    "once complete, with a header that gives its true length; the summary goes\n"
    "to stderr then.\n"
    "After the input ends, the effect's tail is appended until it dies away,\n"
    "ending with its last sound (the silence after it is dropped), so the\n"
    "output's length does not depend on --block.\n"
    "Effects with meters of their own (orvane, tavelin) print them at the end.\n"
    "\n"
    "Settings are applied in this order: the effect's first program, --program,\n"
    "--preset, then each --set in the order given.\n"
    "\n"
    "Effects joined by ':' run in one pass, each into the next as filters in a\n"
    "graph are (e.g. 'velmora render mirellon in.wav out.wav --set\n"
    "Band3Gain=-6dB : tavelin : orvane'). Each effect takes its own --program,\n"
    "--preset, --set, --set-position, --save-preset and --mono-out after its\n"
    "name; the other options, given before the first ':', are the whole\n"
    "render's. Each tail is drained through the effects after it and ends at\n"
    "its last sound, so a chain gives what rendering the effects one after\n"
    "another gives (bit for bit with float files, or 16-bit files in and out).\n"
    "\n"
    "options:\n"
    "  --program NAME|INDEX    start from this built-in program\n"
    "  --preset FILE.stp       load a preset file (of this effect); values out of\n"
    "                          range are brought into it, with a note\n"
    "  --set FIELD=VALUE       set a field (repeatable): a plain integer is the\n"
    "                          stored value; a value with a unit is what the\n"
    "                          panel reads (LeftTime=250ms, Threshold=-6dB,\n"
    "                          Band3Freq=2.5kHz, Rate=0.5Hz, Decay=50%; units\n"
    "                          dB ms s Hz kHz % oct, see 'velmora params');\n"
    "                          out-of-range values are clamped, with a note\n"
    "  --set-position FIELD=P  set a field as its fader does, P from 0 to 1\n"
    "                          (orvane, tavelin); applied in order with --set\n"
    "  --save-preset FILE.stp  save the settings used as a preset file\n"
    "  --block FRAMES          frames per media sample of the input, 1..1048576\n"
    "                          (default 4096); the tail is drained in blocks\n"
    "                          of 4096 whatever it is\n"
    "  --max-tail SECONDS      longest tail to append (default 30); a longer tail\n"
    "                          is cut, and the summary says so\n"
    "  --mono-out 1|2          output channels for a mono input, for effects that\n"
    "                          let the user choose (default: the effect's own\n"
    "                          setting, e.g. swirlen's Stereo)\n"
    "  -b, --bits 16|24|32     bits per output sample (default: INPUT's)\n"
    "  -e, --encoding pcm|float  integer or floating-point output samples\n"
    "                          (default: INPUT's); float is 32-bit\n"
    "  -t, --type TYPE         the output's container: wav, aiff, flac, caf or au\n"
    "  --json                  the summary and the meters as one JSON object on\n"
    "                          one line, instead of the text (printed even with\n"
    "                          -q); on stderr when OUTPUT is -\n"
    "  -q, --quiet             no summary\n";

// States that the test signal is always the same for the same options; lists its length, rate,
// channel count and float options with their defaults.
constexpr std::string_view kGenerate =
    "usage: velmora generate OUTPUT [options]\n"
    "\n"
    "Writes the built-in test signal: clicks, an A minor arpeggio, a burst of\n"
    "noise, then silence for the effects' tails. Always the same for the same\n"
    "options; peaks around -6 dBFS.\n"
    "\n"
    "options:\n"
    "  --seconds S     length (default 4)\n"
    "  --rate R        sample rate in Hz (default 44100)\n"
    "  --channels C    1 or 2 (default 2)\n"
    "  --float         32-bit float samples instead of 16-bit PCM\n";

// Names the files demo writes into OUTDIR, and -q.
constexpr std::string_view kDemo =
    "usage: velmora demo OUTDIR [-q]\n"
    "\n"
    "Writes the test signal to OUTDIR/input.wav and renders it through every\n"
    "program of every effect into OUTDIR/EFFECT-INDEX-NAME.wav.\n"
    "\n"
    "options:\n"
    "  -q, --quiet     no summaries\n";

// Describes the lines and the picture the curve command prints for mirellon and the options it
// shares with render.
constexpr std::string_view kCurve =
    "usage: velmora curve mirellon [options]\n"
    "\n"
    "Prints the equaliser curve that Mirellon's panel draws: its 146 points from\n"
    "20 Hz over three decades, one line each with the index, the frequency in Hz,\n"
    "the level in dB as the display shows it (within -24 to +24) and the y of\n"
    "the column's top on the panel (224 at -24 dB, 183 at 0 dB, 143 at +24 dB).\n"
    "Each point reads the response seven transform bins (about 19 Hz) above its\n"
    "frequency, as the panel does, so low-frequency bands appear to the left of\n"
    "their frequency. Settings are applied as render applies them.\n"
    "\n"
    "options:\n"
    "  --program NAME|INDEX    start from this built-in program\n"
    "  --preset FILE.stp       load a preset file\n"
    "  --set FIELD=VALUE       set a field (repeatable): a stored integer, or a\n"
    "                          value with a unit as render takes it (2.5kHz, -6dB)\n"
    "  --png FILE.png          also draw the strip as the panel does, enlarged,\n"
    "                          with a frequency axis and a dB grid\n";

}  // namespace

// Matches the topic exactly and is case-sensitive, so "Render" gives no value. std::nullopt lets
// the caller tell an unknown topic apart from a text.
std::optional<std::string_view> UsageText(std::string_view topic) {
  // An empty topic and "help" both give the overview, so "velmora help" and a bare "velmora help"
  // topic print the same text.
  if (topic.empty() || topic == "help") return kOverview;
  if (topic == "list") return kList;
  if (topic == "params") return kParams;
  if (topic == "programs") return kPrograms;
  if (topic == "render") return kRender;
  if (topic == "generate") return kGenerate;
  if (topic == "demo") return kDemo;
  if (topic == "curve") return kCurve;
  // Any name not handled above, including misspelt commands, ends here.
  return std::nullopt;
}

}  // namespace velmora::cli
