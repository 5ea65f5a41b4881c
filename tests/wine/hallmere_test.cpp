// The Hallmere module in a graph: any input connects to a stereo output;
// what it delivers, the drained tail included, is what the portable
// processor computes; bypass has no tail; peaks reach a shown panel only.
// The shared module checks run from effect_module_suite.cpp.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect_module_suite.h"
#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_fields.h"
#include "effects/hallmere/hallmere_processor.h"
#include "effects/hallmere/win/hallmere_parameters.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "graph_assertions.h"
#include "maths/maths.h"
#include "notify_window.h"
#include "processor_model.h"

namespace velmora::wine_test {
namespace {

using HallmereGraph = EffectGraph<IHallmereParameters>;

// Dereferences what FindModuleSpec returns, so the "hallmere" entry must be listed.
const ModuleUnderTest& Hallmere() {
  return ModuleUnderTest::For(*FindModuleSpec("hallmere"));
}

// Copies one program's values as ints for SetParameters. The index must lie within programs: 4 is
// "Plate", and 0 and 1 are the two defaults.
std::vector<int> Program(std::size_t index) {
  const auto values = hallmere::Descriptor().programs[index].values;
  return {values.begin(), values.end()};
}

INSTANTIATE_TEST_SUITE_P(Hallmere, EffectModuleTest,
                         ::testing::Values(EffectModuleCase{
                             "hallmere",
                             &hallmere::Descriptor(),
                             true,
                             {L"(Default)", L"(Default (64 bit))", L"Metal", L"Metal 2", L"Plate",
                              L"Church", L"Drum Room", L"Hall - Bright"},
                             60,
                             &IID_ISwirlenParameters}),
                         CaseName);

// Each format gets a fresh graph. GetFormat(0) must echo the input's channel count, and
// GetFormat(1) must report two channels at the input rate. Both calls write into format[0], which
// is the only element read.
TEST(HallmereConnection, EveryInputBecomesStereoOfItsOwnSampleFormat) {
  for (const MediaType& type :
       {Pcm16(1, 44100), Pcm16(2, 48000), Float32(1, 22050), Float32(2, 96000)}) {
    SCOPED_TRACE(type.Describe());
    GraphSetup setup;
    setup.input = type;
    HallmereGraph g(Hallmere(), std::move(setup));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    EXPECT_TRUE(ConnectedWithChannels(g, 2));
    WAVEFORMATEX format[2]{};
    ASSERT_HR(S_OK, g.parameters->GetFormat(0, format));
    EXPECT_EQ(format[0].nChannels, type.Wave()->nChannels);
    ASSERT_HR(S_OK, g.parameters->GetFormat(1, format));
    EXPECT_EQ(format[0].nChannels, 2);
    EXPECT_EQ(format[0].nSamplesPerSec, type.Wave()->nSamplesPerSec);
  }
}

// The sink takes only one-channel types, so negotiation must fail. Offering mono explicitly must
// fail too, which shows the filter refuses a mono output here as well.
TEST(HallmereConnection, ADownstreamThatTakesOnlyMonoIsRefused) {
  GraphSetup setup;
  setup.input = Pcm16(1, 44100);
  setup.sink.accepts = [](const AM_MEDIA_TYPE& type) {
    return type.pbFormat != nullptr &&
           reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nChannels == 1;
  };
  HallmereGraph g(Hallmere(), std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());
  const HRESULT hr = g.ConnectOutput();
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
  const MediaType mono = Pcm16(1, 44100);
  EXPECT_TRUE(FAILED(g.ConnectOutput(mono.Ptr())));
  EXPECT_TRUE(g.sink->ConnectedTypes().empty());
}

// Runs the graph over the input samples, then ends the stream; the model
// runs the processor over the same samples and drains it into buffers of
// the capacity the filter's output allocator granted.
struct Rendered {
  std::vector<std::vector<float>> graph;
  // Split at the same capacity as the graph's output, so both vectors line up index by index.
  std::vector<std::vector<float>> model;
  // Samples the sink held before EndOfStream; graph entries from this index on are the drained
  // tail.
  std::size_t inputSamples = 0;
  int endsOfStream = 0;
};

Rendered RenderThroughBoth(WORD channels, const std::vector<int>& block,
                           const std::vector<std::vector<float>>& inputs) {
  Rendered r;
  constexpr DWORD kRate = 44100;
  // All inputs must be as long as the first. For example, 8192 floats over 2 channels give 4096
  // frames and a 32768-byte input buffer.
  const std::size_t frames = inputs.front().size() / channels;
  GraphSetup setup;
  setup.input = Float32(channels, kRate);
  setup.inputBufferBytes = static_cast<long>(frames * channels * sizeof(float));
  HallmereGraph g(Hallmere(), std::move(setup));
  EXPECT_TRUE(g.Ok()) << g.Error();
  if (!g.Ok()) return r;
  EXPECT_HR(S_OK, g.parameters->SetParameters(block.data()));
  EXPECT_HR(S_OK, g.ConnectAll());
  EXPECT_HR(S_OK, g.Run());
  std::int64_t first = 0;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Timestamps advance by frame counts. Only the first buffer is flagged, just as model.Receive
    // is told with i == 0.
    EXPECT_HR(S_OK, g.PushFloat(inputs[i], TimedSpec(first, static_cast<std::int64_t>(frames),
                                                     kRate, i == 0)));
    first += static_cast<std::int64_t>(frames);
  }
  r.inputSamples = g.sink->SampleCount();
  EXPECT_HR(S_OK, g.EndOfStream());
  r.endsOfStream = g.sink->EndOfStreamCount();
  for (const ReceivedSample& sample : g.sink->Samples()) {
    std::vector<float> values(sample.bytes.size() / sizeof(float));
    std::memcpy(values.data(), sample.bytes.data(), values.size() * sizeof(float));
    r.graph.push_back(std::move(values));
  }

  // A stereo float frame is 8 bytes, so 65536 bytes give 8192 frames. Draining the model into
  // buffers of this size keeps its buffer boundaries equal to the graph's.
  const auto capacity = static_cast<std::uint32_t>(g.OutputBufferBytes() / (2 * sizeof(float)));
  EXPECT_GT(capacity, 0u);
  if (capacity == 0) return r;
  ProcessorModel model(hallmere::Descriptor(), hallmere::CreateProcessor, block,
                       FloatFormat(channels, kRate), FloatFormat(2, kRate));
  EXPECT_HR(S_OK, model.StartResult());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (auto& buffer : model.Receive(inputs[i], i == 0, capacity)) {
      r.model.push_back(std::move(buffer));
    }
  }
  for (auto& buffer : model.Drain(capacity)) r.model.push_back(std::move(buffer));
  return r;
}

// The first frame gets 0.5 on channel 0, plus -0.25 on channel 1 when stereo. samples must be at
// least 1.
std::vector<std::vector<float>> ImpulseThenSilence(WORD channels, std::size_t frames, int samples) {
  std::vector<std::vector<float>> inputs(static_cast<std::size_t>(samples),
                                         std::vector<float>(frames * channels, 0.0f));
  inputs[0][0] = 0.5f;
  if (channels == 2) inputs[0][1] = -0.25f;
  return inputs;
}

void ExpectSameBuffers(const Rendered& r) {
  // Sizes are checked first, so a missing or extra tail buffer fails before any values are
  // compared.
  ASSERT_EQ(r.graph.size(), r.model.size()) << "output samples, the drained tail included";
  for (std::size_t i = 0; i < r.graph.size(); ++i) {
    ASSERT_TRUE(SameFloat(r.model[i], r.graph[i], 0.0f)) << "output sample " << i;
  }
}

TEST(HallmereStreaming, StereoImpulseAndItsTailAreWhatTheProcessorComputes) {
  // "Plate": an 8 ms pre-delay in front of the network.
  const Rendered r = RenderThroughBoth(2, Program(4), ImpulseThenSilence(2, 4096, 3));
  ExpectSameBuffers(r);
  EXPECT_EQ(r.endsOfStream, 1);
  ASSERT_EQ(r.inputSamples, 3u);
  // More than inputSamples plus one means at least two buffers were drained.
  ASSERT_GT(r.graph.size(), r.inputSamples + 1) << "no tail was drained";
  // The tail runs until a whole block has died away below 1e-5.
  for (const float v : r.graph.back()) ASSERT_LE(std::fabs(v), 1e-5f);
  // Only the drained entries, from inputSamples onward, are scanned.
  float tailPeak = 0.0f;
  for (std::size_t i = r.inputSamples; i < r.graph.size(); ++i) {
    for (const float v : r.graph[i]) tailPeak = std::max(tailPeak, std::fabs(v));
  }
  EXPECT_GT(tailPeak, 1e-4f) << "the drained samples carry no reverberation";
}

TEST(HallmereStreaming, MonoImpulseInBothPrecisionsIsWhatTheProcessorComputes) {
  // Programs 0 and 1 are compared the same way, with mono in and stereo out.
  for (const std::size_t program : {std::size_t{0}, std::size_t{1}}) {  // 32 and 64-bit
    SCOPED_TRACE(program);
    const Rendered r = RenderThroughBoth(1, Program(program), ImpulseThenSilence(1, 2048, 2));
    ExpectSameBuffers(r);
    ASSERT_GT(r.graph.size(), r.inputSamples);
    // The dry impulse is on both channels of the first frame.
    ASSERT_GE(r.graph[0].size(), 2u);
    EXPECT_EQ(r.graph[0][0], r.graph[0][1]);
    EXPECT_NE(r.graph[0][0], 0.0f);
  }
}

TEST(HallmereStreaming, BypassPassesTheInputAndEndsWithoutATail) {
  // Uses Program(2) with its bypass field set to 1, on two 1000-frame noise buffers with seeds 3
  // and 4.
  for (const WORD channels : {WORD{1}, WORD{2}}) {
    SCOPED_TRACE(channels);
    std::vector<int> block = Program(2);
    block[hallmere::kBypass] = 1;
    const std::vector<std::vector<float>> inputs = {NoiseFloat(1000u * channels, 3, 0.9f),
                                                    NoiseFloat(1000u * channels, 4, 0.9f)};
    const Rendered r = RenderThroughBoth(channels, block, inputs);
    ExpectSameBuffers(r);
    EXPECT_EQ(r.endsOfStream, 1);
    // One output per input: end of stream adds nothing.
    ASSERT_EQ(r.graph.size(), 2u) << "bypass drained a tail";
    for (std::size_t s = 0; s < 2; ++s) {
      ASSERT_EQ(r.graph[s].size(), 2000u);
      for (std::size_t i = 0; i < 1000; ++i) {
        // Left is channel 0 and right is the last channel. Mono reads inputs[s][i] for both; for
        // stereo, frame 5 reads elements 10 and 11.
        const float left = inputs[s][channels * i];
        const float right = inputs[s][channels * i + channels - 1];
        ASSERT_EQ(r.graph[s][2 * i], left) << i;
        ASSERT_EQ(r.graph[s][2 * i + 1], right) << i;
      }
    }
  }
}

constexpr int kPanelId = 32700;

// Dry signal only, at unity: the output is the input.
std::vector<int> DryOnly() {
  std::vector<int> block = Program(0);
  // kInput at 0 is unity by the formula the input-meter test uses, 10^(value * 0.005).
  block[hallmere::kInput] = 0;
  block[hallmere::kDry] = 0;
  block[hallmere::kVerb] = -600;
  block[hallmere::kPredelay] = 0;
  return block;
}

// 1000 stereo float frames whose largest magnitude is peak.
std::vector<float> BufferWithPeak(float peak, unsigned seed) {
  // One right-channel value, at frame seed % 1000, is set to -peak. Seed 3 puts it at element 7.
  std::vector<float> samples = NoiseFloat(2000, seed, peak / 2);
  samples[2 * (seed % 1000) + 1] = -peak;
  return samples;
}

// Peaks posted to the window over ten buffers of 1000 frames at 44.1 kHz,
// one meter interval being 4410 frames.
struct Metered {
  // The 1-based number of the buffer after which each peak notification was pumped.
  std::vector<int> postedAfter;
  std::vector<float> values;
  std::vector<float> peaks;
  // Every other message, including those pumped before the first push and after Stop.
  std::vector<PostedMessage> others;
};

Metered MeterTenBuffers(NotifyWindow& window, int source, const std::vector<int>& block) {
  Metered m;
  HallmereGraph g(Hallmere(), GraphSetup{Float32(2, 44100), 2, 1 << 16, {}});
  EXPECT_TRUE(g.Ok()) << g.Error();
  if (!g.Ok()) return m;
  g.parameters->SetParameters(block.data());
  g.parameters->SetMeterSource(source);
  EXPECT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), kPanelId));
  EXPECT_HR(S_OK, g.ConnectAll());
  EXPECT_HR(S_OK, g.Run());
  for (const PostedMessage& p : window.Pump()) m.others.push_back(p);
  for (int buffer = 1; buffer <= 10; ++buffer) {
    // Peaks are 0.05 times ((buffer * 7) % 13 + 1), so buffers 1 to 10 get 0.40, 0.10, 0.45, 0.15,
    // 0.50, 0.20, 0.55, 0.25, 0.60, 0.30.
    const float peak = 0.05f * static_cast<float>((buffer * 7) % 13 + 1);
    m.peaks.push_back(peak);
    EXPECT_HR(S_OK, g.PushFloat(BufferWithPeak(peak, static_cast<unsigned>(buffer)),
                                TimedSpec((buffer - 1) * 1000, 1000, 44100, buffer == 1)));
    // Pumping after every push ties each notification to the buffer that triggered it.
    for (const PostedMessage& p : window.Pump()) {
      if (p.message == kPeakNotification) {
        m.postedAfter.push_back(buffer);
        m.values.push_back(p.peak);
      } else {
        m.others.push_back(p);
      }
    }
  }
  EXPECT_HR(S_OK, g.Stop());
  for (const PostedMessage& p : window.Pump()) m.others.push_back(p);
  return m;
}

TEST(HallmereNotifications, AShownPanelGetsTheOutputPeakEveryTenthOfASecond) {
  NotifyWindow window(WindowKind::kShown);
  ASSERT_NE(window.Handle(), nullptr);
  ASSERT_TRUE(IsWindowVisible(window.Handle()));
  const Metered m = MeterTenBuffers(window, 1, DryOnly());
  // Frame 4410 falls in buffer 5 (frames 4000 to 4999) and frame 8820 in buffer 9, so posts follow
  // those two buffers. Buffer 10 ends before a third interval completes.
  ASSERT_EQ(m.postedAfter, (std::vector<int>{5, 9}));
  EXPECT_EQ(m.values[0], *std::max_element(m.peaks.begin(), m.peaks.begin() + 5));
  // Buffer 5 is left out because its spike sits at frame 5, inside the first interval. Its later
  // frames are noise made with amplitude argument 0.25.
  EXPECT_EQ(m.values[1], *std::max_element(m.peaks.begin() + 5, m.peaks.begin() + 9));
  // Start and stop of streaming.
  EXPECT_EQ(NotifyWindow::OfKind(m.others, kStreamNotification).size(), 2u);
}

TEST(HallmereNotifications, TheInputMeterShowsTheInputTimesTheInputGain) {
  NotifyWindow window(WindowKind::kShown);
  std::vector<int> block = DryOnly();
  block[hallmere::kInput] = -60;
  const Metered m = MeterTenBuffers(window, 0, block);
  ASSERT_EQ(m.values.size(), 2u);
  // 10^(-0.3) is about 0.501. Times 0.50, the largest of the first five peaks, that gives about
  // 0.2506. It is computed in double and then cast to float, as the exact comparison needs.
  const double gain = maths::pow(10.0, -60 * 0.005);
  const float largest = *std::max_element(m.peaks.begin(), m.peaks.begin() + 5);
  EXPECT_EQ(m.values[0], static_cast<float>(static_cast<double>(largest) * gain));
}

TEST(HallmereNotifications, AMessageOnlyWindowIsNeverShownSoGetsNoPeaks) {
  NotifyWindow window(WindowKind::kMessageOnly);
  // The window is never visible, so meter source 1 produces no peak notification.
  ASSERT_FALSE(IsWindowVisible(window.Handle()));
  const Metered m = MeterTenBuffers(window, 1, DryOnly());
  EXPECT_TRUE(m.postedAfter.empty());
  // It still hears of the stream starting and stopping.
  EXPECT_EQ(NotifyWindow::OfKind(m.others, kStreamNotification).size(), 2u);
}

}  // namespace
}  // namespace velmora::wine_test
