// The Swirlen module in a graph: a mono input gives the channels `Stereo`
// asks for, also when it changes while streaming (the sink sees the new type
// on the sample that carries it); a stereo input gives stereo; what it
// delivers is what the portable processor computes; band levels with every
// media sample, clip and stream start reach a shown panel. The shared module
// checks run from effect_module_suite.cpp.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "effect_module_suite.h"
#include "effects/mirellon/win/mirellon_ids.h"
#include "effects/swirlen/band_analyser.h"
#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "effects/swirlen/swirlen_processor.h"
#include "effects/swirlen/win/swirlen_parameters.h"
#include "graph_assertions.h"
#include "notify_window.h"
#include "processor_model.h"

namespace velmora::wine_test {
namespace {

using SwirlenGraph = EffectGraph<ISwirlenParameters>;
// Sample rate of most formats here. The connection test uses 48000 for its float input instead.
constexpr DWORD kRate = 44100;
// Id under which the panel window is registered.
constexpr int kPanelId = 32700;
// Message kinds the tests pick out of the notify window's posted messages for clips and stream
// starts.
constexpr UINT kClipNotification = 0x800A;
constexpr UINT kStreamStartNotification = 0x800B;

const ModuleUnderTest& Swirlen() {
  return ModuleUnderTest::For(*FindModuleSpec("swirlen"));
}

// Copies the descriptor's first program into a mutable vector, so tests can change single fields
// before SetParameters.
std::vector<int> DefaultBlock() {
  const auto values = swirlen::Descriptor().programs[0].values;
  return {values.begin(), values.end()};
}

INSTANTIATE_TEST_SUITE_P(
    Swirlen, EffectModuleTest,
    ::testing::Values(EffectModuleCase{
        "swirlen", &swirlen::Descriptor(), false, {L"(Default)"}, 76, &IID_IMirellonParameters}),
    CaseName);

// Reads a sample's bytes as floats and drops any bytes left over that don't fill a float: 8192
// bytes give 2048 floats.
std::vector<float> FloatsOf(const ReceivedSample& sample) {
  std::vector<float> values(sample.bytes.size() / sizeof(float));
  std::memcpy(values.data(), sample.bytes.data(), values.size() * sizeof(float));
  return values;
}

// Float input at kRate whose buffers hold exactly `frames` frames: 1024 mono frames give 4096
// bytes.
GraphSetup FloatSetup(WORD channels, std::size_t frames) {
  GraphSetup setup;
  setup.input = Float32(channels, kRate);
  setup.inputBufferBytes = static_cast<long>(frames * channels * sizeof(float));
  return setup;
}

TEST(SwirlenConnection, AMonoInputTakesTheChannelsStereoAsksForAndStereoStaysStereo) {
  struct Case {
    WORD inChannels;
    int stereo;
    WORD outChannels;
  };
  // Mono input goes out as 2 channels with Stereo 1 and as 1 channel with Stereo 0. Stereo input
  // goes out as 2 channels whatever Stereo is. Each case runs with 16-bit PCM at kRate and with
  // float at 48000.
  for (const Case c : {Case{1, 1, 2}, Case{1, 0, 1}, Case{2, 0, 2}, Case{2, 1, 2}}) {
    for (const bool pcm : {true, false}) {
      SCOPED_TRACE(testing::Message()
                   << c.inChannels << " in, Stereo " << c.stereo << (pcm ? ", 16-bit" : ", float"));
      GraphSetup setup;
      setup.input = pcm ? Pcm16(c.inChannels, kRate) : Float32(c.inChannels, 48000);
      SwirlenGraph g(Swirlen(), std::move(setup));
      ASSERT_GRAPH(g);
      // Stereo is set before connecting, because the connection is what takes the channel count.
      ASSERT_HR(S_OK, g.parameters->PutStereo(c.stereo));
      ASSERT_HR(S_OK, g.ConnectAll());
      EXPECT_TRUE(ConnectedWithChannels(g, c.outChannels));
      WAVEFORMATEX format[2]{};
      // The parameter interface must report the same channel count as the connected output.
      ASSERT_HR(S_OK, g.parameters->GetFormat(1, format));
      EXPECT_EQ(format[0].nChannels, c.outChannels);
    }
  }
}

TEST(SwirlenConnection, TheOtherChannelCountIsRefused) {
  // With a mono input connected, an output type with the other channel count is refused: mono when
  // Stereo is 1, stereo when Stereo is 0.
  for (const int stereo : {0, 1}) {
    SCOPED_TRACE(stereo);
    SwirlenGraph g(Swirlen(), FloatSetup(1, 1024));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.parameters->PutStereo(stereo));
    ASSERT_HR(S_OK, g.ConnectInput());
    const MediaType wrong = Float32(stereo != 0 ? 1 : 2, kRate);
    EXPECT_TRUE(FAILED(g.ConnectOutput(wrong.Ptr())));
  }
  // Stereo in never goes out as mono.
  SwirlenGraph g(Swirlen(), FloatSetup(2, 1024));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->PutStereo(0));
  ASSERT_HR(S_OK, g.ConnectInput());
  const MediaType mono = Float32(1, kRate);
  EXPECT_TRUE(FAILED(g.ConnectOutput(mono.Ptr())));
}

TEST(SwirlenStreaming, MonoIntoStereoWithEnhanceIsWhatTheProcessorComputes) {
  std::vector<int> block = DefaultBlock();
  block[swirlen::kEnhance] = 1;
  block[swirlen::kRate] = 400;  // a fast sweep, so the buffers differ
  constexpr std::size_t kFrames = 2048;
  SwirlenGraph g(Swirlen(), FloatSetup(1, kFrames));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_TRUE(ConnectedWithChannels(g, 2));
  ASSERT_HR(S_OK, g.Run());
  std::vector<std::vector<float>> inputs;
  for (unsigned i = 0; i < 3; ++i) {
    inputs.push_back(NoiseFloat(kFrames, 10 + i, 0.5f));
    ASSERT_HR(S_OK, g.PushFloat(inputs.back(), TimedSpec(i * kFrames, kFrames, kRate, i == 0)));
  }
  ASSERT_HR(S_OK, g.EndOfStream());
  const std::vector<ReceivedSample> samples = g.sink->Samples();
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  EXPECT_EQ(g.sink->SamplesBeforeEndOfStream(), samples.size()) << "a tail after the input";

  // Output buffer bytes over 8, the size of one stereo float frame, is how many frames one output
  // sample holds. A capacity of at least kFrames means each input comes out as one sample.
  const auto capacity = static_cast<std::uint32_t>(g.OutputBufferBytes() / 8);
  ASSERT_GE(capacity, kFrames);
  // The portable processor, fed the same inputs with the same capacity, must produce exactly the
  // delivered floats, with zero tolerance.
  ProcessorModel model(swirlen::Descriptor(), swirlen::CreateProcessor, block,
                       FloatFormat(1, kRate), FloatFormat(2, kRate));
  ASSERT_HR(S_OK, model.StartResult());
  ASSERT_EQ(samples.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const std::vector<std::vector<float>> expected = model.Receive(inputs[i], i == 0, capacity);
    ASSERT_EQ(expected.size(), 1u);
    const std::vector<float> out = FloatsOf(samples[i]);
    ASSERT_TRUE(SameFloat(expected[0], out, 0.0f)) << "sample " << i;
    // With Enhance on, each frame's right value is the negated left.
    for (std::size_t f = 0; f < kFrames; ++f) ASSERT_EQ(out[2 * f + 1], -out[2 * f]) << f;
    EXPECT_FALSE(samples[i].typeChange.has_value());
  }
}

// Pushes mono samples while `Stereo` takes the given value before each.
struct SwitchRun {
  std::vector<std::vector<float>> inputs;
  std::vector<ReceivedSample> samples;
  std::vector<int> outputChannelsAfter;
  long outputBufferBytes = 0;
};

// Precondition: the graph's Stereo field already equals settings[0], because the connection is
// checked against it before any PutStereo. Stereo is set before each push, with noise seeds from
// 30 upward and timestamps back to back from 0.
SwitchRun RunWithStereoSwitch(SwirlenGraph& g, const std::vector<int>& settings,
                              std::size_t frames) {
  SwitchRun run;
  EXPECT_HR(S_OK, g.ConnectAll());
  EXPECT_TRUE(ConnectedWithChannels(g, settings.front() != 0 ? 2 : 1));
  EXPECT_HR(S_OK, g.Run());
  std::int64_t first = 0;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    EXPECT_HR(S_OK, g.parameters->PutStereo(settings[i]));
    run.inputs.push_back(NoiseFloat(frames, 30 + static_cast<unsigned>(i), 0.5f));
    EXPECT_HR(S_OK,
              g.PushFloat(run.inputs.back(),
                          TimedSpec(first, static_cast<std::int64_t>(frames), kRate, i == 0)));
    first += static_cast<std::int64_t>(frames);
    WAVEFORMATEX format[2]{};
    EXPECT_HR(S_OK, g.parameters->GetFormat(1, format));
    // The count is read after the push, so it shows whether the change took effect.
    run.outputChannelsAfter.push_back(format[0].nChannels);
  }
  run.samples = g.sink->Samples();
  run.outputBufferBytes = g.OutputBufferBytes();
  return run;
}

TEST(SwirlenStreaming, OutputTypeFollowsStereoMidStreamOnTheSampleThatCarriesIt) {
  constexpr std::size_t kFrames = 1024;
  std::vector<int> block = DefaultBlock();
  block[swirlen::kStereo] = 0;
  block[swirlen::kEnhance] = 1;
  SwirlenGraph g(Swirlen(), FloatSetup(1, kFrames));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  const SwitchRun run = RunWithStereoSwitch(g, {0, 1, 1, 0}, kFrames);
  EXPECT_EQ(run.outputChannelsAfter, (std::vector<int>{1, 2, 2, 1}));

  // Output buffers were sized for the mono connection: a stereo sample
  // takes two of them, the first carrying the new type.
  ASSERT_EQ(run.outputBufferBytes, static_cast<long>(kFrames * sizeof(float)));
  // A 4096-byte buffer holds 1024 mono frames but only 512 stereo frames. So the four pushes give
  // 1, 2, 2 and 1 samples, six in all. Only the first sample after each change carries a type: 2
  // channels on sample 1 and 1 channel on sample 5.
  const std::vector<ReceivedSample>& s = run.samples;
  ASSERT_EQ(s.size(), 6u);
  const std::vector<std::size_t> frames = {kFrames,     kFrames / 2, kFrames / 2,
                                           kFrames / 2, kFrames / 2, kFrames};
  const std::vector<int> change = {0, 2, 0, 0, 0, 1};  // channels of an attached type
  for (std::size_t i = 0; i < s.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(s[i].typeChange.has_value(), change[i] != 0);
    if (change[i] != 0) {
      const WAVEFORMATEX* wave = s[i].typeChange->Wave();
      ASSERT_NE(wave, nullptr);
      // For a float type, average bytes are kRate × 4 × channels and block align is 4 × channels:
      // 352800 and 8 for stereo.
      EXPECT_EQ(FieldsOf(*wave),
                (WaveFields{WAVE_FORMAT_IEEE_FLOAT, static_cast<WORD>(change[i]), kRate,
                            kRate * 4u * change[i], static_cast<WORD>(4 * change[i]), 32}));
    }
  }
  // Downstream was asked first.
  const auto asked = g.sink->QueryAcceptCalls();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].first.Wave()->nChannels, 2);
  EXPECT_EQ(asked[1].first.Wave()->nChannels, 1);

  // The processor over the same samples, told of each new output format.
  ProcessorModel model(swirlen::Descriptor(), swirlen::CreateProcessor, block,
                       FloatFormat(1, kRate), FloatFormat(1, kRate));
  ASSERT_HR(S_OK, model.StartResult());
  std::vector<std::vector<float>> expected;
  const std::vector<int> settings = {0, 1, 1, 0};
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const auto channels = static_cast<std::uint16_t>(settings[i] != 0 ? 2 : 1);
    // The model's output switches only when the channel count changes, matching where the graph
    // attached a type.
    if (model.Output().channels != channels) model.SetOutput(FloatFormat(channels, kRate));
    model.Core().Put(swirlen::kStereo, settings[i]);
    // Capacity is 4096 / 8 = 512 frames for stereo and 4096 / 4 = 1024 for mono, which gives the
    // same split into six buffers.
    const std::uint32_t capacity =
        static_cast<std::uint32_t>(run.outputBufferBytes) / (4u * channels);
    for (auto& buffer : model.Receive(run.inputs[i], i == 0, capacity)) {
      expected.push_back(std::move(buffer));
    }
  }
  ASSERT_EQ(expected.size(), s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::vector<float> out = FloatsOf(s[i]);
    // Samples 1 to 4 are the stereo ones.
    const std::size_t channels = i >= 1 && i <= 4 ? 2 : 1;
    ASSERT_EQ(out.size(), frames[i] * channels) << i;
    ASSERT_TRUE(SameFloat(expected[i], out, 0.0f)) << "sample " << i;
  }
  // With Enhance, the right channel of the stereo samples is the negated left.
  const std::vector<float> stereo = FloatsOf(s[1]);
  for (std::size_t f = 0; f < kFrames / 2; ++f) ASSERT_EQ(stereo[2 * f + 1], -stereo[2 * f]);
}

TEST(SwirlenStreaming, ARefusedTypeKeepsTheConnectedLayout) {
  constexpr std::size_t kFrames = 1024;
  GraphSetup setup = FloatSetup(1, kFrames);
  // The sink refuses every QueryAccept, so the output stays mono even after Stereo becomes 1.
  setup.sink.refuseQueryAccept = true;
  SwirlenGraph g(Swirlen(), std::move(setup));
  ASSERT_GRAPH(g);
  std::vector<int> block = DefaultBlock();
  block[swirlen::kStereo] = 0;
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  const SwitchRun run = RunWithStereoSwitch(g, {0, 1, 1}, kFrames);
  EXPECT_EQ(run.outputChannelsAfter, (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(run.samples.size(), 3u);

  ProcessorModel model(swirlen::Descriptor(), swirlen::CreateProcessor, block,
                       FloatFormat(1, kRate), FloatFormat(1, kRate));
  ASSERT_HR(S_OK, model.StartResult());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(run.samples[i].typeChange.has_value());
    // The model keeps its mono output but sees Stereo 1 from the second push on, as the filter
    // did. Each input still gives one kFrames buffer.
    model.Core().Put(swirlen::kStereo, i == 0 ? 0 : 1);
    const auto expected = model.Receive(run.inputs[i], i == 0, kFrames);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_TRUE(SameFloat(expected[0], FloatsOf(run.samples[i]), 0.0f)) << "sample " << i;
  }
}

// A graph with a panel registered, running over mono float input.
struct Panel {
  explicit Panel(WindowKind kind, const std::vector<int>& block)
      : window(kind), g(Swirlen(), FloatSetup(1, 1024)) {
    // The window is set to take kBandCount values per peak message.
    window.SetPeakValues(swirlen::kBandCount);
    EXPECT_TRUE(g.Ok()) << g.Error();
    if (!g.Ok()) return;
    EXPECT_HR(S_OK, g.parameters->SetParameters(block.data()));
    EXPECT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
    EXPECT_HR(S_OK, g.ConnectAll());
    connected = NotifyWindow::OfKind(window.Pump(), WM_COMMAND).size();
    EXPECT_HR(S_OK, g.Run());
  }
  NotifyWindow window;
  SwirlenGraph g;
  std::size_t connected = 0;
};

TEST(SwirlenNotifications, AShownPanelGetsBandLevelsWithEverySampleAndTheStreamStart) {
  Panel p(WindowKind::kShown, DefaultBlock());
  ASSERT_TRUE(p.g.Ok());
  ASSERT_TRUE(IsWindowVisible(p.window.Handle()));
  EXPECT_EQ(p.connected, 2u) << "the format notifications of both pins";
  const std::vector<PostedMessage> started = p.window.Pump();
  // Run posts exactly one stream start.
  ASSERT_EQ(NotifyWindow::OfKind(started, kStreamStartNotification).size(), 1u);

  for (unsigned i = 0; i < 4; ++i) {
    const std::vector<float> in = NoiseFloat(1024, 50 + i, 0.3f);
    ASSERT_HR(S_OK, p.g.PushFloat(in, TimedSpec(i * 1024, 1024, kRate, i == 0)));
    const std::vector<PostedMessage> posted = p.window.Pump();
    // Each pushed sample posts exactly one peak message with wParam 0. At 0.3 amplitude and
    // default settings no clip is posted.
    const auto levels = NotifyWindow::OfKind(posted, kPeakNotification);
    ASSERT_EQ(levels.size(), 1u) << "sample " << i;
    EXPECT_EQ(levels[0].wParam, 0u);
    EXPECT_TRUE(NotifyWindow::OfKind(posted, kClipNotification).empty());

    // The levels are the analysis of what was delivered.
    const std::vector<ReceivedSample> samples = p.g.sink->Samples();
    const std::vector<float> out = FloatsOf(samples.back());
    // The levels are recomputed from the delivered stereo output at kRate and must match exactly.
    swirlen::BandAnalyser::PrepareTransform();
    swirlen::BandAnalyser analyser;
    analyser.SetSampleRate(static_cast<std::int32_t>(kRate));
    analyser.Analyse(out.data(), static_cast<std::uint32_t>(out.size() / 2), 2);
    ASSERT_EQ(levels[0].values.size(), swirlen::kBandCount);
    for (std::size_t b = 0; b < swirlen::kBandCount; ++b) {
      EXPECT_EQ(levels[0].values[b], analyser.BandLevels()[b]) << "band " << b;
    }
    float loudest = 0.0f;
    for (const float level : levels[0].values) loudest = std::max(loudest, level);
    // A nonzero loudest band shows the levels are not all zero, so the equality above means
    // something.
    EXPECT_GT(loudest, 0.0f);
  }
  ASSERT_HR(S_OK, p.g.Stop());
  // Stop posts one stream notification.
  EXPECT_EQ(NotifyWindow::OfKind(p.window.Pump(), kStreamNotification).size(), 1u);
}

TEST(SwirlenNotifications, OutputAboveFullScaleSendsOneClipPerSample) {
  std::vector<int> block = DefaultBlock();
  block[swirlen::kGain] = 200;  // ten times
  block[swirlen::kDry] = 0;
  Panel p(WindowKind::kShown, block);
  ASSERT_TRUE(p.g.Ok());
  // Drains the stream-start message, so only the messages from the pushes are counted.
  p.window.Pump();
  for (unsigned i = 0; i < 3; ++i) {
    ASSERT_HR(S_OK, p.g.PushFloat(NoiseFloat(1024, 70 + i, 0.5f),
                                  TimedSpec(i * 1024, 1024, kRate, i == 0)));
  }
  const std::vector<PostedMessage> posted = p.window.Pump();
  const auto clips = NotifyWindow::OfKind(posted, kClipNotification);
  // Three pushes give three clips and three peak messages, and each clip has both parameters zero.
  EXPECT_EQ(clips.size(), 3u);
  for (const PostedMessage& clip : clips) {
    EXPECT_EQ(clip.wParam, 0u);
    EXPECT_EQ(clip.lParam, 0);
  }
  EXPECT_EQ(NotifyWindow::OfKind(posted, kPeakNotification).size(), 3u);

  // Quiet input at the same gain stays below full scale: no clip.
  ASSERT_HR(S_OK, p.g.PushFloat(NoiseFloat(1024, 80, 0.01f), TimedSpec(3072, 1024, kRate)));
  EXPECT_TRUE(NotifyWindow::OfKind(p.window.Pump(), kClipNotification).empty());
}

TEST(SwirlenNotifications, AMessageOnlyWindowIsNoOpenPanel) {
  std::vector<int> block = DefaultBlock();
  block[swirlen::kGain] = 200;
  // Gain is raised as in the clip test, yet a message-only window must get none of the streaming
  // messages.
  Panel p(WindowKind::kMessageOnly, block);
  ASSERT_TRUE(p.g.Ok());
  ASSERT_HR(S_OK, p.g.PushFloat(NoiseFloat(1024, 90, 0.5f), TimedSpec(0, 1024, kRate, true)));
  ASSERT_HR(S_OK, p.g.Stop());
  // Pumped only after Stop, so anything posted while streaming or at the stop would be seen.
  const std::vector<PostedMessage> posted = p.window.Pump();
  EXPECT_TRUE(NotifyWindow::OfKind(posted, kPeakNotification).empty());
  EXPECT_TRUE(NotifyWindow::OfKind(posted, kClipNotification).empty());
  EXPECT_TRUE(NotifyWindow::OfKind(posted, kStreamStartNotification).empty());
  EXPECT_TRUE(NotifyWindow::OfKind(posted, kStreamNotification).empty());
  EXPECT_EQ(p.connected, 2u) << "format notifications go to every registered window";
}

}  // namespace
}  // namespace velmora::wine_test
