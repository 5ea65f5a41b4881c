// The renderer's own logic: its command line, its output pin with the tail
// limit, and its test signal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "demo.h"
#include "generate.h"
#include "host_buffers.h"
#include "options.h"
#include "report.h"
#include "shell/transform_loop.h"

namespace velmora::cli {
namespace {

// Lets each test write its arguments as a brace list, copied into a vector before parsing.
CommandLine Parse(std::initializer_list<std::string_view> args) {
  const std::vector<std::string_view> list(args);
  return ParseCommandLine(list);
}

// The exit status a command line fails with, or 0 when it parses.
int FailureStatus(std::initializer_list<std::string_view> args) {
  // Only CliError is caught, so any other exception escapes and fails the test instead of turning
  // into a status. A parse that returns normally gives 0, which the tests below read as accepted.
  try {
    Parse(args);
  } catch (const CliError& e) {
    return e.ExitCode();
  }
  return 0;
}

// Each option appears in both the separate-value form and the joined form, and both must fill the
// same fields. --program takes a name with spaces as one argument, and -q is the short form of the
// quiet flag.
TEST(CliOptions, RenderTakesEveryOptionInBothSpellings) {
  const CommandLine line =
      Parse({"render", "echorin", "in.wav", "out.flac", "--program", "1 second delay", "--set",
             "LeftSpin=10", "--set=RightTime=-3", "--preset", "a.stp", "--save-preset=b.stp",
             "--block", "7", "--max-tail=0.25", "--mono-out", "1", "-q"});
  ASSERT_EQ(line.command, Command::kRender);
  const RenderOptions& r = line.render;
  EXPECT_EQ(r.effect, "echorin");
  EXPECT_EQ(r.input, "in.wav");
  EXPECT_EQ(r.output, "out.flac");
  EXPECT_EQ(r.program, "1 second delay");
  const std::vector<FieldAssignment> expected = {{"LeftSpin", 10}, {"RightTime", -3}};
  EXPECT_EQ(r.assignments, expected);
  EXPECT_EQ(r.preset, "a.stp");
  EXPECT_EQ(r.savePreset, "b.stp");
  EXPECT_EQ(r.blockFrames, 7u);
  EXPECT_DOUBLE_EQ(r.maxTailSeconds, 0.25);
  EXPECT_EQ(r.monoOutputChannels, 1);
  EXPECT_TRUE(r.quiet);
}

// Options may come before the effect name, and after "--" an argument starting with a dash is
// still a positional. Options not given keep their defaults: 4096 frames per block and a 30-second
// tail limit.
TEST(CliOptions, RenderDefaultsAndOptionsAmongPositionals) {
  const CommandLine line =
      Parse({"render", "--set", "Mix=0", "echorin", "in.wav", "--", "-out.wav"});
  const RenderOptions& r = line.render;
  EXPECT_EQ(r.effect, "echorin");
  EXPECT_EQ(r.output, "-out.wav");  // "--" ends the options
  EXPECT_FALSE(r.program.has_value());
  EXPECT_FALSE(r.preset.has_value());
  EXPECT_EQ(r.blockFrames, 4096u);
  EXPECT_DOUBLE_EQ(r.maxTailSeconds, 30.0);
  EXPECT_EQ(r.monoOutputChannels, 0);  // the effect decides
  EXPECT_FALSE(r.quiet);
}

// Each top-level form gives the help command with an empty topic, which is help in general.
TEST(CliOptions, HelpInEveryForm) {
  for (const auto& args :
       std::vector<std::vector<std::string_view>>{{"--help"}, {"-h"}, {"help"}}) {
    const CommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.command, Command::kHelp);
    EXPECT_EQ(line.helpTopic, "");
  }
  // Asking for help wins over missing or wrong arguments.
  EXPECT_EQ(Parse({"render", "--help"}).helpTopic, "render");
  // Help wins even though --block 0 alone is a usage error, as the limits test shows, so help must
  // be found before values are checked.
  EXPECT_EQ(Parse({"render", "echorin", "--block", "0", "-h"}).command, Command::kHelp);
  EXPECT_EQ(Parse({"help", "demo"}).helpTopic, "demo");
  EXPECT_EQ(Parse({"programs", "-h"}).helpTopic, "programs");
  EXPECT_EQ(Parse({"--version"}).command, Command::kVersion);
}

TEST(CliOptions, QueriesAndGenerateAndDemo) {
  // -v sets verbose for programs. params keeps the effect name exactly as typed, capitals
  // included.
  const CommandLine programs = Parse({"programs", "echorin", "-v"});
  EXPECT_EQ(programs.command, Command::kPrograms);
  EXPECT_EQ(programs.effect, "echorin");
  EXPECT_TRUE(programs.verbose);
  EXPECT_EQ(Parse({"params", "ECHORIN"}).effect, "ECHORIN");
  EXPECT_EQ(Parse({"list"}).command, Command::kList);

  // With no options, generate makes four seconds of 44100 Hz stereo in integer samples; --float
  // switches to float samples.
  const CommandLine plain = Parse({"generate", "x.wav"});
  EXPECT_DOUBLE_EQ(plain.generate.seconds, 4.0);
  EXPECT_EQ(plain.generate.sampleRate, 44100u);
  EXPECT_EQ(plain.generate.channels, 2);
  EXPECT_FALSE(plain.generate.floatSamples);
  const CommandLine g = Parse(
      {"generate", "x.caf", "--seconds", "0.5", "--rate=48000", "--channels", "1", "--float"});
  EXPECT_DOUBLE_EQ(g.generate.seconds, 0.5);
  EXPECT_EQ(g.generate.sampleRate, 48000u);
  EXPECT_EQ(g.generate.channels, 1);
  EXPECT_TRUE(g.generate.floatSamples);

  const CommandLine demo = Parse({"demo", "out", "--quiet"});
  EXPECT_EQ(demo.command, Command::kDemo);
  EXPECT_EQ(demo.demo.directory, "out");
  EXPECT_TRUE(demo.demo.quiet);

  // curve takes the same program, --set and preset options as render, kept under curve.settings,
  // and adds --png for the image path.
  const CommandLine curve = Parse({"curve", "mirellon", "--program", "0", "--set", "Band1Gain=-20",
                                   "--preset=a.stp", "--png", "c.png"});
  EXPECT_EQ(curve.command, Command::kCurve);
  EXPECT_EQ(curve.curve.settings.effect, "mirellon");
  EXPECT_EQ(curve.curve.settings.program, "0");
  ASSERT_EQ(curve.curve.settings.assignments.size(), 1u);
  EXPECT_EQ(curve.curve.settings.assignments[0].value, -20);
  EXPECT_EQ(curve.curve.settings.preset, "a.stp");
  EXPECT_EQ(curve.curve.png, "c.png");
  // curve needs an effect name and a non-empty --png value. It refuses --block, which render
  // takes.
  EXPECT_EQ(FailureStatus({"curve"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"curve", "mirellon", "--png="}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"curve", "mirellon", "--block", "5"}), kExitUsageError);
}

// Each case fails with the usage status: no arguments, an unknown command or option, extra help
// topics, too few or too many positionals, an option missing its value, or a flag given a value
// (--quiet=yes).
TEST(CliOptions, MalformedCommandLinesAreUsageErrors) {
  EXPECT_EQ(FailureStatus({}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"frobnicate"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"--frobnicate"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"help", "frobnicate", "more"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"render", "echorin", "in.wav"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"render", "echorin", "in.wav", "out.wav", "extra"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"render", "echorin", "in.wav", "out.wav", "--bogus"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"render", "echorin", "in.wav", "out.wav", "--program"}),
            kExitUsageError);
  EXPECT_EQ(FailureStatus({"render", "echorin", "in.wav", "out.wav", "--quiet=yes"}),
            kExitUsageError);
  EXPECT_EQ(FailureStatus({"params"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"list", "echorin"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"demo"}), kExitUsageError);
}

// Block sizes are accepted from 1 to 1048576 frames inclusive. Tail limits are accepted at 0 and
// 2.5 seconds, while 3601 is refused.
TEST(CliOptions, BlockAndTailLimitsAreChecked) {
  const auto render = [](std::string_view option, std::string_view value) {
    return FailureStatus({"render", "echorin", "in.wav", "out.wav", option, value});
  };
  EXPECT_EQ(render("--block", "1"), 0);
  EXPECT_EQ(render("--block", "1048576"), 0);
  // Refused block values: zero, one past the top, a negative, trailing text, empty, a decimal
  // point even on a whole number, and a number too big for 32 bits.
  for (const std::string_view bad : {"0", "1048577", "-1", "12x", "", "4096.0", "99999999999"}) {
    EXPECT_EQ(render("--block", bad), kExitUsageError) << bad;
  }
  EXPECT_EQ(render("--max-tail", "0"), 0);
  EXPECT_EQ(render("--max-tail", "2.5"), 0);
  // NaN and infinity are refused although they read as numbers. A unit suffix such as 1s is
  // refused here, unlike in --set values.
  for (const std::string_view bad : {"-1", "nan", "inf", "1s", "", "3601"}) {
    EXPECT_EQ(render("--max-tail", bad), kExitUsageError) << bad;
  }
  // --mono-out refuses 3, though the chain test shows 2 accepted. generate likewise refuses three
  // channels, zero seconds and a 10 Hz rate.
  EXPECT_EQ(render("--mono-out", "3"), kExitUsageError);
  EXPECT_EQ(FailureStatus({"generate", "x.wav", "--channels", "3"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"generate", "x.wav", "--seconds", "0"}), kExitUsageError);
  EXPECT_EQ(FailureStatus({"generate", "x.wav", "--rate", "10"}), kExitUsageError);
}

// Values must fit a signed 32-bit integer: both ends are accepted, and one past either end throws.
// A leading plus, a fraction and a second equals sign are refused too.
TEST(CliOptions, AssignmentsAreNameEqualsInteger) {
  EXPECT_EQ(ParseAssignment("LeftTime=-5"), (FieldAssignment{"LeftTime", -5}));
  EXPECT_EQ(ParseAssignment("A=2147483647").value, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(ParseAssignment("A=-2147483648").value, std::numeric_limits<std::int32_t>::min());
  for (const std::string_view bad :
       {"LeftSpin", "=5", "LeftSpin=", "LeftSpin=ten", "LeftSpin=10x", "LeftSpin=1.5",
        "LeftSpin=+3", "A=1=2", "A=2147483648", "A=-2147483649"}) {
    EXPECT_THROW(ParseAssignment(bad), UsageError) << bad;
  }
}

// A value with a unit becomes a quantity in a base unit, keeping the text as typed: 0.25s gives
// 250 ms, and 2.5kHz gives 2500 Hz. A bare number has no quantity, and an unknown unit throws.
TEST(CliOptions, AssignmentsWithUnitsKeepWhatWasTyped) {
  const FieldAssignment time = ParseAssignment("LeftTime=0.25s");
  EXPECT_EQ(time.quantity, (Quantity{250, "ms"}));
  EXPECT_EQ(time.typed, "0.25s");
  EXPECT_EQ(ParseAssignment("Band3Freq=2.5kHz").quantity, (Quantity{2500, "Hz"}));
  EXPECT_FALSE(ParseAssignment("LeftTime=250").quantity.has_value());
  EXPECT_THROW(ParseAssignment("LeftTime=250 furlongs"), UsageError);
}

// Colons split the line into a chain. The options before the first colon (block, type, bits,
// encoding, json) apply to the whole render and its first effect. Each later segment names one
// effect with its own program, settings, presets and mono output, so here r.chain holds tavelin
// then swirlen, each with an empty chain of its own.
TEST(CliOptions, ChainsSplitAtColonsAndKeepWholeRenderOptionsFirst) {
  const CommandLine line =
      Parse({"render", "mirellon", "-", "-", "--block", "64", "--set", "Band3Gain=-6dB", "-t",
             "flac", "--bits", "24", "-e", "pcm", "--json", ":", "tavelin", "--program", "0",
             "--set", "Ratio=400", "--save-preset", "t.stp", ":", "swirlen", "--mono-out", "2",
             "--preset", "s.stp"});
  const RenderOptions& r = line.render;
  EXPECT_EQ((std::vector<std::string>{r.effect, r.input.string(), r.output.string(), r.type}),
            (std::vector<std::string>{"mirellon", "-", "-", "flac"}));
  EXPECT_EQ(r.blockFrames, 64u);
  EXPECT_EQ(r.bits, 24);
  EXPECT_EQ(r.encoding, SampleEncoding::kPcm);
  EXPECT_TRUE(r.json);
  ASSERT_EQ(r.chain.size(), 2u);
  EXPECT_EQ(r.chain[0].effect, "tavelin");
  EXPECT_EQ(r.chain[0].program, "0");
  EXPECT_EQ(r.chain[0].assignments, (std::vector<FieldAssignment>{{"Ratio", 400}}));
  EXPECT_EQ(r.chain[0].savePreset, "t.stp");
  EXPECT_EQ(r.chain[1].effect, "swirlen");
  EXPECT_EQ(r.chain[1].monoOutputChannels, 2);
  EXPECT_EQ(r.chain[1].preset, "s.stp");
  EXPECT_TRUE(r.chain[1].chain.empty());
  EXPECT_TRUE(Parse({"render", "echorin", "a", "b"}).render.chain.empty());
  // -h inside a chained segment still turns the whole line into help.
  EXPECT_EQ(Parse({"render", "echorin", "a", "b", ":", "hallmere", "--help"}).command,
            Command::kHelp);
  // Refused: an empty segment after a colon, a positional after a chained effect's name,
  // whole-render options such as -q or --bits inside a segment, and a colon before the output is
  // named. Type, bit depth and encoding values outside the accepted set are refused too.
  for (const auto& bad : std::vector<std::vector<std::string_view>>{
           {"render", "echorin", "a", "b", ":"},
           {"render", "echorin", "a", "b", ":", "hallmere", "x"},
           {"render", "echorin", "a", "b", ":", "hallmere", "-q"},
           {"render", "echorin", "a", "b", ":", "hallmere", "--bits", "24"},
           {"render", "echorin", "a", ":", "hallmere"},
           {"render", "echorin", "a", "b", "--type", "ogg"},
           {"render", "echorin", "a", "b", "--bits", "8"},
           {"render", "echorin", "a", "b", "--encoding", "alaw"}}) {
    EXPECT_THROW(ParseCommandLine(bad), UsageError) << bad.back();
  }
}

// Collects what the pin delivers.
class RecordingSink final : public ISampleSink {
 public:
  // With fail set, it reports failure and records nothing.
  bool Write(const std::uint8_t* data, std::uint32_t frames) override {
    if (fail) return false;
    // Reads the bytes as interleaved stereo floats, two per frame, so this sink only fits the
    // StereoFloat format used below.
    const auto* samples = reinterpret_cast<const float*>(data);
    values.insert(values.end(), samples, samples + 2 * frames);
    return true;
  }
  std::vector<float> values;
  bool fail = false;
};

// A stereo float engine whose input passes through and whose tail is a
// counter, ending after tailFrames frames (never when tailFrames is < 0).
class CountingTail final : public IEngineCall {
 public:
  explicit CountingTail(long tailFrames) : tailFrames_(tailFrames) {}
  // Outside draining, it copies as many frames as both sides allow and reports that count for
  // both. While draining, it writes a ramp in which tail frame k holds k in both channels, so the
  // recorded values show exactly which tail frames got through.
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override {
    if (mode != kProcessDrain) {
      const std::uint32_t frames = std::min(*inFrames, *outFrames);
      std::memcpy(out, in, sizeof(float) * 2 * frames);
      *inFrames = *outFrames = frames;
      return kEngineDone;
    }
    std::uint32_t frames = *outFrames;
    bool ended = false;
    // When this request would reach or pass the end, it is cut to the frames left and the end is
    // reported. With tailFrames 20, after 16 produced, a 16-frame request gives 4 frames and
    // kEngineTailEnded. A negative tailFrames never enters here.
    if (tailFrames_ >= 0 && produced_ + frames >= tailFrames_) {
      frames = static_cast<std::uint32_t>(tailFrames_ - produced_);
      ended = true;
    }
    // i / 2 gives both channels of a frame the same count, produced_ plus the frame's index in
    // this request.
    for (std::uint32_t i = 0; i < 2 * frames; ++i) out[i] = static_cast<float>(produced_ + i / 2);
    produced_ += frames;
    *outFrames = frames;
    return ended ? kEngineTailEnded : kEngineDone;
  }

 private:
  long tailFrames_;
  long produced_ = 0;
};

// Stereo 32-bit float at 44100 Hz: 8 bytes a frame, the layout RecordingSink and CountingTail both
// assume.
ConnectedFormat StereoFloat() {
  ConnectedFormat f;
  f.formatTag = kFormatTagFloat;
  f.channels = 2;
  f.sampleRate = 44100;
  f.bitsPerSample = 32;
  f.blockAlign = 8;
  f.avgBytesPerSecond = 44100 * 8;
  return f;
}

// A pin with room for 16 stereo float frames per sample.
struct TailHarness {
  explicit TailHarness(long engineTail) : engine(engineTail) {}
  // The limit is in frames and is set before the drain starts. The drain's result is S_OK when the
  // tail ended by itself, or kPortStopped when the limit stopped it.
  HRESULT Drain(std::uint64_t limit) {
    port.BeginTail(limit);
    return DrainToEndOfStream(port, engine, StereoFloat(), StereoFloat());
  }
  RecordingSink sink;
  // Both sizes are 128 bytes, 16 StereoFloat frames, so a 40-frame tail fills two samples and part
  // of a third.
  OutputPort port{16 * 8, 16 * 8, StereoFloat(), sink};
  CountingTail engine;
};

// Limited to 40 frames, an endless tail delivers exactly 80 floats ending in 39, so no frame past
// the limit gets out, even mid-sample. End of stream is never seen because the engine never ended.
TEST(OutputPortTail, EndlessTailStopsExactlyAtTheLimit) {
  TailHarness h(-1);
  EXPECT_EQ(h.Drain(40), kPortStopped);
  EXPECT_EQ(h.port.TailFrames(), 40u);
  EXPECT_EQ(h.sink.values.size(), 80u);
  EXPECT_EQ(h.sink.values.back(), 39.0f);  // the first 40 frames, in order
  EXPECT_TRUE(h.port.TailCut());
  EXPECT_FALSE(h.port.EndOfStreamSeen());
}

// 32 frames fill exactly two samples. Stopping on a sample boundary must still count as a cut
// while the engine had more to give.
TEST(OutputPortTail, LimitOnASampleBoundaryStillReportsTheCut) {
  TailHarness h(-1);
  EXPECT_EQ(h.Drain(32), kPortStopped);
  EXPECT_EQ(h.port.TailFrames(), 32u);
  EXPECT_TRUE(h.port.TailCut());
}

// A 20-frame tail under a 40-frame limit ends by itself, so the result is S_OK, with end of stream
// and no cut.
TEST(OutputPortTail, TailThatEndsInTimeIsKeptWhole) {
  TailHarness h(20);
  EXPECT_EQ(h.Drain(40), S_OK);
  EXPECT_EQ(h.port.TailFrames(), 20u);
  EXPECT_FALSE(h.port.TailCut());
  EXPECT_TRUE(h.port.EndOfStreamSeen());

  // Ending on the last frame the limit allows counts as ending, not as a cut.
  TailHarness exact(32);  // ends on the very frame the limit allows
  EXPECT_EQ(exact.Drain(32), S_OK);
  EXPECT_EQ(exact.port.TailFrames(), 32u);
  EXPECT_FALSE(exact.port.TailCut());
}

TEST(OutputPortTail, ZeroLimitLetsNothingThrough) {
  TailHarness endless(-1);
  EXPECT_EQ(endless.Drain(0), kPortStopped);
  EXPECT_TRUE(endless.sink.values.empty());
  EXPECT_TRUE(endless.port.TailCut());

  // An engine with no tail ends at once, so a zero limit cuts nothing.
  TailHarness none(0);  // no tail at all is not a cut
  EXPECT_EQ(none.Drain(0), S_OK);
  EXPECT_FALSE(none.port.TailCut());
}

// Input frames pass through before the drain and are not counted against the tail limit.
TEST(OutputPortTail, InputBeforeTheTailIsNeverLimited) {
  TailHarness h(-1);
  MemorySample input(100 * 8);
  auto* in = reinterpret_cast<float*>(input.Data());
  for (int i = 0; i < 200; ++i) in[i] = -1.0f - static_cast<float>(i);
  input.SetActualDataLength(100 * 8);
  input.SetDiscontinuity(true);
  // 100 frames spread over samples of 16.
  EXPECT_EQ(ReceiveSample(input, h.port, h.engine, StereoFloat(), StereoFloat()), S_OK);
  // All 100 input frames are delivered, although the later tail limit is only 5.
  EXPECT_EQ(h.port.FramesDelivered(), 100u);
  // The last input float is -1 - 199, so -200 shows the input passed through unchanged and in
  // order.
  EXPECT_EQ(h.sink.values.back(), -200.0f);
  // After the drain, delivered frames are 105, and only the 5 tail frames count toward the limit.
  EXPECT_EQ(h.Drain(5), kPortStopped);
  EXPECT_EQ(h.port.FramesDelivered(), 105u);
  EXPECT_EQ(h.port.TailFrames(), 5u);
}

// A refusing sink makes the drain return a failure code and sets the port's sink-failed state.
// Frames the sink refused are not counted as delivered.
TEST(OutputPortTail, SinkFailureFailsTheDelivery) {
  TailHarness h(-1);
  h.sink.fail = true;
  EXPECT_TRUE(FAILED(h.Drain(100)));
  EXPECT_TRUE(h.port.SinkFailed());
  EXPECT_EQ(h.port.FramesDelivered(), 0u);
}

// The port hands out one delivery buffer at a time, and a second request fails until the first is
// released. Start and stop times passed with the request go onto the sample. Without them, a fresh
// sample has no times and holds no data.
TEST(OutputPortTail, OneSampleAtATime) {
  RecordingSink sink;
  OutputPort port(64, 64, StereoFloat(), sink);
  IMediaBuffer* first = nullptr;
  IMediaBuffer* second = nullptr;
  const MediaTime start = 10;
  const MediaTime stop = 20;
  ASSERT_EQ(port.GetDeliveryBuffer(&first, &start, &stop), S_OK);
  MediaTime a = 0;
  MediaTime b = 0;
  EXPECT_EQ(first->GetTime(&a, &b), S_OK);
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, 20);
  EXPECT_TRUE(FAILED(port.GetDeliveryBuffer(&second, nullptr, nullptr)));
  port.ReleaseBuffer(first);
  ASSERT_EQ(port.GetDeliveryBuffer(&second, nullptr, nullptr), S_OK);
  EXPECT_TRUE(FAILED(second->GetTime(&a, &b)));  // a fresh sample carries no times
  EXPECT_EQ(second->ActualDataLength(), 0);
}

// The size follows the output frame. Mono 16-bit in and stereo out takes 4096 × 4 = 16384 bytes,
// twice the input's 8192.
TEST(OutputPortTail, SampleSizeFollowsTheAllocatorRule) {
  ConnectedFormat mono16;
  mono16.formatTag = kFormatTagPcm;
  mono16.channels = 1;
  mono16.blockAlign = 2;
  ConnectedFormat stereo16 = mono16;
  stereo16.channels = 2;
  stereo16.blockAlign = 4;
  EXPECT_EQ(OutputSampleSize(4096, mono16, stereo16), 4096 * 2 * 2);  // doubled
  EXPECT_EQ(OutputSampleSize(4096, stereo16, stereo16), 4096 * 4);
  EXPECT_EQ(OutputSampleSize(4096, mono16, mono16), 4096 * 2);
  // One stereo float frame, 8 bytes, is raised to the 512-byte minimum. The largest block, 1048576
  // frames, takes 8 MiB.
  EXPECT_EQ(OutputSampleSize(1, StereoFloat(), StereoFloat()), 512);  // the filter's minimum
  EXPECT_EQ(OutputSampleSize(1048576, StereoFloat(), StereoFloat()), 1048576 * 8);
}

// Pulls chunk frames at a time until Fill returns zero, placing each chunk after the last. The
// signal is taken by value, so each call starts from the caller's untouched generator. The final
// check holds the chunks to exactly TotalFrames frames.
std::vector<float> Render(TestSignal signal, std::size_t chunk) {
  std::vector<float> all(signal.TotalFrames() * signal.Channels());
  std::vector<float> block(chunk * signal.Channels());
  std::size_t at = 0;
  while (const std::size_t n = signal.Fill(block.data(), chunk)) {
    std::copy_n(block.begin(), n * signal.Channels(), all.begin() + static_cast<long>(at));
    at += n * signal.Channels();
  }
  EXPECT_EQ(at, all.size());
  return all;
}

// Chunks of 1, 7 and 4096 frames (4096 leaves 1570 over in 22050) must match one whole render. So
// the samples depend only on the frame index, not on how Fill is called.
TEST(DefaultInput, SameSignalHoweverItIsCut) {
  const TestSignal signal(44100, 2, 22050);
  const std::vector<float> whole = Render(signal, 22050);
  EXPECT_EQ(Render(signal, 1), whole);
  EXPECT_EQ(Render(signal, 7), whole);
  EXPECT_EQ(Render(signal, 4096), whole);
  EXPECT_EQ(Render(TestSignal(44100, 2, 22050), 4096), whole);  // a new generator too
}

// For mono and stereo alike, the peak stays at or under kTestSignalPeak but above 0.45.
TEST(DefaultInput, PeaksAtMinusSixDecibelsAndEndsInSilence) {
  for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
    const TestSignal signal(44100, channels, 4 * 44100);
    const std::vector<float> samples = Render(signal, 4096);
    float peak = 0;
    for (const float v : samples) peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, kTestSignalPeak);
    EXPECT_GT(peak, 0.45f);

    // The last quarter is silent, for the tails.
    const std::size_t lastQuarter = samples.size() * 3 / 4;
    for (std::size_t i = lastQuarter; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << i;

    // Tones and noise: a good share of the first half is sounding.
    std::size_t sounding = 0;
    // More than an eighth of all samples, counted only in the first half, must exceed 1e-3.
    for (std::size_t i = 0; i < samples.size() / 2; ++i) sounding += std::abs(samples[i]) > 1e-3f;
    EXPECT_GT(sounding, samples.size() / 8);
  }
}

TEST(DefaultInput, StereoNoiseDiffersBetweenSides) {
  const std::vector<float> s = Render(TestSignal(8000, 2, 8000), 512);
  // Frame 4480, 56 % into the one-second signal, must have different values in its two channels.
  const std::size_t noiseFrame = 8000 * 56 / 100;
  EXPECT_NE(s[2 * noiseFrame], s[2 * noiseFrame + 1]);
}

// Scaled by 32767 and rounded, 0.5 gives 16383.5, which rounds to 16384. Plus and minus 1 give
// ±32767, larger values clamp to the full 16-bit range (so -3 reaches -32768), and NaN gives 0.
TEST(DefaultInput, SixteenBitConversionRoundsAndSaturates) {
  EXPECT_EQ(ToPcm16(0.0f), 0);
  EXPECT_EQ(ToPcm16(0.5f), 16384);
  EXPECT_EQ(ToPcm16(1.0f), 32767);
  EXPECT_EQ(ToPcm16(-1.0f), -32767);
  EXPECT_EQ(ToPcm16(3.0f), 32767);
  EXPECT_EQ(ToPcm16(-3.0f), -32768);
  EXPECT_EQ(ToPcm16(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Names are lower-cased, and runs of spaces or punctuation become a single hyphen, with none at
// either end. A name with nothing left becomes "program".
TEST(DemoNames, ProgramNamesBecomeFileNameParts) {
  EXPECT_EQ(ProgramSlug("(Default)"), "default");
  EXPECT_EQ(ProgramSlug("1 second delay"), "1-second-delay");
  EXPECT_EQ(ProgramSlug("  Big -- Hall!  "), "big-hall");
  EXPECT_EQ(ProgramSlug("***"), "program");
}

// 20·log10 of the peak to two decimals: 0.5 gives -6.02, 2 gives 6.02 with no plus sign, and zero
// gives -inf.
TEST(SummaryText, PeaksInDecibels) {
  EXPECT_EQ(PeakText(0.0), "-inf dBFS");
  EXPECT_EQ(PeakText(1.0), "0.00 dBFS");
  EXPECT_EQ(PeakText(0.5), "-6.02 dBFS");
  EXPECT_EQ(PeakText(2.0), "6.02 dBFS");
}

}  // namespace
}  // namespace velmora::cli
