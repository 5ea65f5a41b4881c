// The Mirellon module in a graph: the output takes the input's channels;
// each input sample is equalised in its own buffer and delivered itself;
// what it delivers is what the portable processor computes, on the float
// and the 16-bit path; clip and stream start reach any registered window.
// The shared module checks run from effect_module_suite.cpp.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "effect_module_suite.h"
#include "effects/hallmere/win/hallmere_ids.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "effects/mirellon/mirellon_processor.h"
#include "effects/mirellon/win/mirellon_parameters.h"
#include "graph_assertions.h"
#include "notify_window.h"
#include "processor_model.h"

namespace velmora::wine_test {
namespace {

using MirellonGraph = EffectGraph<IMirellonParameters>;
constexpr DWORD kRate = 44100;
constexpr UINT kClipNotification = 0x8014;
constexpr UINT kStreamStartNotification = 0x8015;

const ModuleUnderTest& Mirellon() {
  return ModuleUnderTest::For(*FindModuleSpec("mirellon"));
}

std::vector<int> DefaultBlock() {
  const auto values = mirellon::Descriptor().programs[0].values;
  return {values.begin(), values.end()};
}

// Three peaks, both shelves and both gains away from unity.
std::vector<int> ShapedBlock() {
  std::vector<int> block = DefaultBlock();
  block[mirellon::kInputGain] = -30;
  block[mirellon::kOutputGain] = 20;
  block[mirellon::kBand1Gain] = 240;
  block[mirellon::kBand3Gain] = -160;
  block[mirellon::kBand3Range] = 3;
  block[mirellon::kBand5Gain] = 90;
  block[mirellon::kBand5Width] = 4;
  block[mirellon::kLowShelfGain] = 120;
  block[mirellon::kHighShelfGain] = -200;
  block[mirellon::kHighShelfFreqScale] = 0;
  return block;
}

INSTANTIATE_TEST_SUITE_P(
    Mirellon, EffectModuleTest,
    ::testing::Values(EffectModuleCase{
        "mirellon", &mirellon::Descriptor(), false, {L"(Default)"}, 192, &IID_IHallmereParameters}),
    CaseName);

TEST(MirellonConnection, TheOutputTakesTheInputsChannels) {
  for (const MediaType& type :
       {Pcm16(1, 44100), Pcm16(2, 48000), Float32(1, 22050), Float32(2, 96000)}) {
    SCOPED_TRACE(type.Describe());
    GraphSetup setup;
    setup.input = type;
    MirellonGraph g(Mirellon(), std::move(setup));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    EXPECT_TRUE(ConnectedWithChannels(g, type.Wave()->nChannels));
  }
  GraphSetup setup;
  setup.input = Pcm16(1, 44100);
  MirellonGraph g(Mirellon(), std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());
  const MediaType stereo = Pcm16(2, 44100);
  EXPECT_TRUE(FAILED(g.ConnectOutput(stereo.Ptr()))) << "mono in, stereo out";
}

// Runs the graph over the inputs (raw bytes of the input type) and checks
// that each was delivered as the very sample the source sent, carrying what
// the processor computes in place over the same bytes.
void ExpectEqualisedInPlace(const MediaType& type, const std::vector<int>& block,
                            const std::vector<std::vector<BYTE>>& inputs) {
  const WAVEFORMATEX* wave = type.Wave();
  ASSERT_NE(wave, nullptr);
  GraphSetup setup;
  setup.input = type;
  setup.inputBufferBytes = static_cast<long>(inputs.front().size());
  MirellonGraph g(Mirellon(), std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());

  ConnectedFormat format;
  format.formatTag = wave->wFormatTag;
  format.channels = wave->nChannels;
  format.sampleRate = wave->nSamplesPerSec;
  format.avgBytesPerSecond = wave->nAvgBytesPerSec;
  format.blockAlign = wave->nBlockAlign;
  format.bitsPerSample = wave->wBitsPerSample;
  ProcessorModel model(mirellon::Descriptor(), mirellon::CreateProcessor, block, format, format);
  ASSERT_HR(S_OK, model.StartResult());

  const auto frames = static_cast<std::int64_t>(inputs.front().size() / wave->nBlockAlign);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_HR(S_OK, g.PushBytes(inputs[i], TimedSpec(static_cast<std::int64_t>(i) * frames, frames,
                                                     wave->nSamplesPerSec, i == 0)));
    const std::vector<ReceivedSample> samples = g.sink->Samples();
    ASSERT_EQ(samples.size(), i + 1);
    const DeliveredBuffer sent = g.source->LastDelivered();
    EXPECT_EQ(samples.back().sample, sent.sample) << "another sample was delivered";
    EXPECT_EQ(samples.back().data, sent.data) << "another buffer was delivered";
    EXPECT_TRUE(samples.back().discontinuity == (i == 0));

    std::vector<BYTE> expected = inputs[i];
    ASSERT_HR(S_OK, model.ProcessBytesInPlace(expected, i == 0));
    ASSERT_EQ(samples.back().bytes.size(), expected.size());
    ASSERT_TRUE(samples.back().bytes == expected) << "the equalised bytes differ";
    EXPECT_FALSE(samples.back().bytes == inputs[i]) << "nothing was equalised";
  }
  // No tail: the end of stream follows the last sample at once.
  ASSERT_HR(S_OK, g.EndOfStream());
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  EXPECT_EQ(g.sink->SampleCount(), inputs.size());
}

template <class T>
std::vector<BYTE> BytesOf(const std::vector<T>& values) {
  std::vector<BYTE> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST(MirellonStreaming, FloatSamplesAreEqualisedInTheirOwnBuffers) {
  for (const WORD channels : {WORD{1}, WORD{2}}) {
    SCOPED_TRACE(channels);
    std::vector<std::vector<BYTE>> inputs;
    for (unsigned i = 0; i < 3; ++i)
      inputs.push_back(BytesOf(NoiseFloat(3000u * channels, i, 0.4f)));
    ExpectEqualisedInPlace(Float32(channels, kRate), ShapedBlock(), inputs);
  }
}

TEST(MirellonStreaming, SixteenBitSamplesAreEqualisedInTheirOwnBuffers) {
  std::vector<std::vector<BYTE>> inputs;
  for (unsigned i = 0; i < 3; ++i) inputs.push_back(BytesOf(Noise16(4000, 20 + i, 12000)));
  ExpectEqualisedInPlace(Pcm16(2, 48000), ShapedBlock(), inputs);
}

TEST(MirellonStreaming, TheDefaultProgramAndBypassPassSixteenBitsUnchanged) {
  std::vector<int> bypassed = ShapedBlock();
  bypassed[mirellon::kBypass] = 1;
  for (const std::vector<int>& block : {DefaultBlock(), bypassed}) {
    MirellonGraph g(Mirellon(), GraphSetup{Pcm16(2, kRate), 2, 1 << 16, {}});
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());
    std::vector<std::int16_t> in = Noise16(8000, 5, 32767);
    in[0] = -32768;
    in[1] = 32767;
    ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 4000, kRate, true)));
    EXPECT_EQ(g.Output16(), in);
  }
}

TEST(MirellonNotifications, ClipAndStreamStartReachAMessageOnlyWindow) {
  NotifyWindow window(WindowKind::kMessageOnly);
  ASSERT_NE(window.Handle(), nullptr);
  MirellonGraph g(Mirellon(), GraphSetup{Float32(2, kRate), 2, 1 << 16, {}});
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(window.Handle(), 32700));
  ASSERT_HR(S_OK, g.ConnectAll());
  window.Pump();
  ASSERT_HR(S_OK, g.Run());
  std::vector<PostedMessage> posted = window.Pump();
  ASSERT_EQ(NotifyWindow::OfKind(posted, kStreamStartNotification).size(), 1u);

  // The default program passes the samples as they are: a value above +1.0
  // is reported once for the sample, however many there are.
  std::vector<float> loud = NoiseFloat(2000, 8, 0.5f);
  loud[101] = 1.5f;
  loud[1501] = 1.25f;
  ASSERT_HR(S_OK, g.PushFloat(loud, TimedSpec(0, 1000, kRate, true)));
  posted = window.Pump();
  const auto clips = NotifyWindow::OfKind(posted, kClipNotification);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].wParam, 0u);
  EXPECT_EQ(clips[0].lParam, 0);

  // Negative overshoots are not tested, nor is exactly full scale.
  std::vector<float> negative = NoiseFloat(2000, 9, 0.5f);
  negative[7] = -1.5f;
  negative[8] = 1.0f;
  ASSERT_HR(S_OK, g.PushFloat(negative, TimedSpec(1000, 1000, kRate)));
  EXPECT_TRUE(NotifyWindow::OfKind(window.Pump(), kClipNotification).empty());

  ASSERT_HR(S_OK, g.Stop());
  ASSERT_HR(S_OK, g.Run());
  EXPECT_EQ(NotifyWindow::OfKind(window.Pump(), kStreamStartNotification).size(), 1u);
}

}  // namespace
}  // namespace velmora::wine_test
