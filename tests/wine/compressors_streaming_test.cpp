// The compressors in a graph: connection with the same channel count on both
// sides, in-place streaming equal to what the portable processor computes in
// 16-bit and float, the meters through the parameter interface, and a new
// input format reaching the engine.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "compressor_traits.h"

namespace velmora::wine_test {
namespace {

// Everything except the input type stays at its GraphSetup default.
GraphSetup InputSetup(MediaType input) {
  GraphSetup setup;
  setup.input = std::move(input);
  return setup;
}

// Settings applied, both pins connected, the graph running.
template <class Graph>
void Start(Graph& g, const std::vector<Setting>& settings) {
  // Settings are applied before connecting so they are in place when streaming starts. A fatal
  // assertion here returns only from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
  ASSERT_GRAPH(g);
  for (const auto& [id, value] : settings) ASSERT_HR(S_OK, g.parameters->SetValue(id, value));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
}

template <class Traits>
class CompressorStreaming : public ::testing::Test {
 protected:
  using Graph = EffectGraph<typename Traits::Parameters>;
  static const ModuleUnderTest& Module() { return ModuleUnderTest::For(Traits::Details()); }
};

TYPED_TEST_SUITE(CompressorStreaming, Compressors, CompressorName);

TYPED_TEST(CompressorStreaming, ConnectsWithTheInputsChannelsInBothSampleFormats) {
  // Mono and stereo in both 16-bit PCM and float, at four different rates.
  const MediaType inputs[] = {Pcm16(1, 44100), Pcm16(2, 48000), Float32(1, 22050),
                              Float32(2, 96000)};
  for (const MediaType& input : inputs) {
    SCOPED_TRACE(input.Describe());
    typename TestFixture::Graph g(TestFixture::Module(), InputSetup(input));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    // The last type the sink was connected with must carry the same wave fields as the input.
    // GetFormat then reports that same format for pin 0 and pin 1.
    const std::vector<MediaType> types = g.sink->ConnectedTypes();
    ASSERT_FALSE(types.empty());
    ASSERT_NE(types.back().Wave(), nullptr);
    EXPECT_EQ(FieldsOf(*types.back().Wave()), FieldsOf(*input.Wave()));

    WAVEFORMATEX formats[2]{};
    ASSERT_HR(S_OK, g.parameters->GetFormat(0, &formats[0]));
    ASSERT_HR(S_OK, g.parameters->GetFormat(1, &formats[1]));
    EXPECT_EQ(FieldsOf(formats[0]), FieldsOf(*input.Wave()));
    EXPECT_EQ(FieldsOf(formats[1]), FieldsOf(*input.Wave()));
  }
}

TYPED_TEST(CompressorStreaming, RefusesInputsOutsideTheAcceptedFormats) {
  // The checks are the shell's; one case each of width, channels and layout.
  WaveSpec twentyFour{WAVE_FORMAT_PCM, 2, 44100, 24};
  WaveSpec threeChannels{WAVE_FORMAT_PCM, 3, 44100, 16};
  // 24-bit width, three channels and the extensible layout are each refused.
  const MediaType refused[] = {MakeWaveType(twentyFour), MakeWaveType(threeChannels),
                               Extensible16(2, 44100)};
  for (const MediaType& input : refused) {
    SCOPED_TRACE(input.Describe());
    typename TestFixture::Graph g(TestFixture::Module(), InputSetup(input));
    ASSERT_GRAPH(g);
    // After the failed connect, the input pin must stay unconnected, and GetFormat must report
    // that.
    EXPECT_TRUE(FAILED(g.ConnectInput()));
    ComPtr<IPin> peer;
    EXPECT_HR(VFW_E_NOT_CONNECTED, g.input->ConnectedTo(peer.Put()));
    WAVEFORMATEX format{};
    EXPECT_HR(VFW_E_NOT_CONNECTED, g.parameters->GetFormat(0, &format));
  }
}

TYPED_TEST(CompressorStreaming, OutputMustKeepTheInputsChannelsFormatAndRate) {
  typename TestFixture::Graph g(TestFixture::Module(), InputSetup(Pcm16(2, 44100)));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectInput());
  // Once the input is connected, the output accepts only the input's exact channel count, sample
  // format and rate; each changed field gives S_FALSE.
  EXPECT_HR(S_OK, g.output->QueryAccept(Pcm16(2, 44100).Ptr()));
  EXPECT_HR(S_FALSE, g.output->QueryAccept(Pcm16(1, 44100).Ptr()));
  EXPECT_HR(S_FALSE, g.output->QueryAccept(Pcm16(2, 48000).Ptr()));
  EXPECT_HR(S_FALSE, g.output->QueryAccept(Float32(2, 44100).Ptr()));

  // A downstream pin that takes only mono cannot be connected to stereo.
  g.sink->SetAccepts([](const AM_MEDIA_TYPE& type) {
    // The cbFormat check keeps the lambda from reading nChannels out of a format block too short
    // to hold it. Since the output offers only stereo, connecting must fail.
    return type.cbFormat >= 16 &&
           reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nChannels == 1;
  });
  EXPECT_TRUE(FAILED(g.ConnectOutput()));
  EXPECT_FALSE(g.sink->Pin().IsConnected());
}

TYPED_TEST(CompressorStreaming, FloatStereoIsProcessedInPlaceAsTheProcessorDoes) {
  const std::vector<Setting> settings = TypeParam::Soft();
  typename TestFixture::Graph g(TestFixture::Module(), InputSetup(Float32(2, 44100)));
  ASSERT_NO_FATAL_FAILURE(Start(g, settings));
  // The reference processor gets the same settings, sample format, channels and rate, so its
  // output is the expected result.
  Reference<TypeParam> reference(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  ASSERT_HR(S_OK, reference.Started());

  // Sizes that are no multiple of anything, and a discontinuity midway.
  const std::size_t frames[] = {1000, 4096, 333, 2500};
  const bool breaks[] = {true, false, true, false};
  std::vector<float> input;
  std::vector<float> expected;
  std::vector<const void*> delivered;
  std::int64_t first = 0;
  for (int i = 0; i < 4; ++i) {
    const std::vector<float> block = NoiseFloat(2 * frames[i], 40u + i, 0.95f);
    const SampleSpec details =
        TimedSpec(first, static_cast<std::int64_t>(frames[i]), 44100, breaks[i]);
    ASSERT_HR(S_OK, g.PushFloat(block, details));
    // The delivered sample pointer is kept so the sink side can prove the same buffer came
    // through.
    delivered.push_back(g.source->LastDelivered().sample);
    // The reference gets the same discontinuity flag, so any reset on a break happens in both.
    const std::vector<float> out = reference.Float(block, breaks[i]);
    input.insert(input.end(), block.begin(), block.end());
    expected.insert(expected.end(), out.begin(), out.end());
    first += static_cast<std::int64_t>(frames[i]);
  }
  EXPECT_TRUE(SameSamples(expected, g.OutputFloat()));
  // The output must also differ from the input, otherwise the match above would not show the
  // engine doing any work.
  EXPECT_FALSE(SameSamples(input, g.OutputFloat())) << "the engine left the audio as it was";

  // Each input sample itself is passed on, with its times and flags.
  const std::vector<ReceivedSample> samples = g.sink->Samples();
  ASSERT_EQ(samples.size(), 4u);
  // The sink must receive the very IMediaSample objects the source delivered, which shows the
  // audio was processed in place.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(samples[i].sample, delivered[i]) << "sample " << i;
  EXPECT_TRUE(samples[0].discontinuity);
  EXPECT_FALSE(samples[1].discontinuity);
  EXPECT_TRUE(samples[2].discontinuity);
  // Sample 1 starts at frame 1000, right after block 0, and its 4096 frames at 44100 set its stop
  // time.
  EXPECT_EQ(samples[1].start, TimedSpec(1000, 4096, 44100).start);
  EXPECT_EQ(samples[1].stop, TimedSpec(1000, 4096, 44100).stop);
}

TYPED_TEST(CompressorStreaming, SixteenBitGoesThroughFloatAndBackAsTheProcessorDoes) {
  // Each channel count gets a fresh graph and a fresh reference.
  for (WORD channels : {WORD{1}, WORD{2}}) {
    SCOPED_TRACE(channels == 1 ? "mono" : "stereo");
    const std::vector<Setting> settings = TypeParam::Hard();
    typename TestFixture::Graph g(TestFixture::Module(), InputSetup(Pcm16(channels, 48000)));
    ASSERT_NO_FATAL_FAILURE(Start(g, settings));
    Reference<TypeParam> reference(settings, WAVE_FORMAT_PCM, channels, 48000);

    std::vector<std::int16_t> expected;
    std::vector<std::int16_t> input;
    std::int64_t first = 0;
    for (int i = 0; i < 3; ++i) {
      // Three blocks of 3000 frames each; only the first carries a discontinuity.
      const std::size_t count = 3000;
      // Full scale, so gains above unity saturate on the way out.
      const std::vector<std::int16_t> block = Noise16(channels * count, 70u + i, 32767);
      ASSERT_HR(S_OK, g.Push16(block, TimedSpec(first, count, 48000, i == 0)));
      const std::vector<std::int16_t> out = reference.Pcm(block, i == 0);
      input.insert(input.end(), block.begin(), block.end());
      expected.insert(expected.end(), out.begin(), out.end());
      first += static_cast<std::int64_t>(count);
    }
    EXPECT_TRUE(SameSamples(expected, g.Output16()));
    EXPECT_FALSE(SameSamples(input, g.Output16())) << "the engine left the audio as it was";
  }
}

TYPED_TEST(CompressorStreaming, MetersFollowTheAudioAndRestWhenStreamingStops) {
  const std::vector<Setting> settings = TypeParam::Hard();
  typename TestFixture::Graph g(TestFixture::Module(), InputSetup(Float32(2, 44100)));
  ASSERT_NO_FATAL_FAILURE(Start(g, settings));
  // Before any audio arrives, every meter slot must read its resting value.
  const std::vector<float> resting = TypeParam::RestingMeters();
  for (int slot = 0; slot < TypeParam::kMeterCount; ++slot) {
    float value = -1.0f;
    ASSERT_HR(S_OK, g.parameters->ReadMeter(slot, &value));
    EXPECT_EQ(value, resting[slot]) << "slot " << slot << " at the start of streaming";
  }

  Reference<TypeParam> reference(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  const std::vector<float> block = NoiseFloat(2 * 8000, 5, 0.9f);
  ASSERT_HR(S_OK, g.PushFloat(block, TimedSpec(0, 8000, 44100, true)));
  // The reference processes the same block so its meters give the expected readings; its audio
  // output is not needed here.
  reference.Float(block, true);
  for (int slot = 0; slot < TypeParam::kMeterCount; ++slot) {
    float value = -1.0f;
    ASSERT_HR(S_OK, g.parameters->ReadMeter(slot, &value));
    EXPECT_EQ(value, reference.ReadMeter(slot)) << "slot " << slot;
    EXPECT_NE(value, resting[slot]) << "slot " << slot << " did not move";
  }

  // After Stop, every slot must read its resting value again.
  ASSERT_HR(S_OK, g.Stop());
  for (int slot = 0; slot < TypeParam::kMeterCount; ++slot) {
    float value = -1.0f;
    ASSERT_HR(S_OK, g.parameters->ReadMeter(slot, &value));
    EXPECT_EQ(value, resting[slot]) << "slot " << slot << " after the stop";
  }

  float value = 0.0f;
  // Valid slots are 0 to kMeterCount - 1.
  EXPECT_HR(E_INVALIDARG, g.parameters->ReadMeter(TypeParam::kMeterCount, &value));
  EXPECT_HR(E_INVALIDARG, g.parameters->ReadMeter(-1, &value));
}

TYPED_TEST(CompressorStreaming, ANewInputRateReachesTheEngine) {
  const std::vector<Setting> settings = TypeParam::Hard();
  typename TestFixture::Graph g(TestFixture::Module(), InputSetup(Float32(2, 44100)));
  ASSERT_NO_FATAL_FAILURE(Start(g, settings));
  // 6000 stereo frames, pushed once at each rate.
  const std::vector<float> block = NoiseFloat(2 * 6000, 9, 0.9f);
  ASSERT_HR(S_OK, g.PushFloat(block, TimedSpec(0, 6000, 44100, true)));
  ASSERT_HR(S_OK, g.Stop());

  // The output stays connected; downstream accepts the new rate.
  ASSERT_HR(S_OK, g.DisconnectInput());
  g.source->SetType(Float32(2, 22050));
  ASSERT_HR(S_OK, g.ConnectInput());
  WAVEFORMATEX format{};
  ASSERT_HR(S_OK, g.parameters->GetFormat(0, &format));
  EXPECT_EQ(format.nSamplesPerSec, 22050u);
  ASSERT_HR(S_OK, g.Run());
  // Clearing the records means the output compared below holds only the push made at the new rate.
  g.sink->ClearStreamRecords();
  // No discontinuity is flagged, yet the output must still match a fresh engine at 22050.
  ASSERT_HR(S_OK, g.PushFloat(block, TimedSpec(0, 6000, 22050, false)));

  // As a fresh engine at the new rate, even without a discontinuity.
  Reference<TypeParam> atNewRate(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 22050);
  Reference<TypeParam> atOldRate(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  EXPECT_TRUE(SameSamples(atNewRate.Float(block, false), g.OutputFloat()));
  // The 44100 reference must differ from the output, otherwise the match at the new rate could not
  // tell the two rates apart.
  EXPECT_FALSE(SameSamples(atOldRate.Float(block, false), g.OutputFloat()))
      << "the rates give the same output, so the check above proves nothing";
}

}  // namespace
}  // namespace velmora::wine_test
