// What comes out of the filter while it streams: samples spread over output
// buffers with their times and flags, the delay's output in 16-bit and
// float, saturation, the effect of discontinuities and parameter changes,
// and bypass.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// REFERENCE_TIME counts 100 ns units, so one second is 10,000,000 of them.
constexpr REFERENCE_TIME kUnits = 10'000'000;

// A graph connected and running, with the given parameters applied first.
void StartGraph(EchorinGraph& g, const EchorinBlock* block = nullptr) {
  // An ASSERT failure here returns only from this helper, and the calling test goes on.
  ASSERT_GRAPH(g);
  if (block != nullptr) {
    // Parameters are set before connecting, so streaming begins with them already in place.
    ASSERT_HR(S_OK, g.parameters->SetParameters(block->data()));
  }
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
}

TEST(Streaming, MonoSampleOf4096FramesFillsTwoStereoBuffersWithTimesOnTheFirst) {
  GraphSetup setup;
  setup.input = Pcm16(1, 44100);
  setup.inputBufferBytes = 4096 * 2;
  // The output is stereo 16-bit, so 4096 mono input frames fill two buffers of 2048 frames each.
  setup.sink.maxBufferBytes = 2048 * 4;  // 2048 stereo 16-bit frames
  EchorinGraph g(std::move(setup));
  StartGraph(g);

  const std::vector<std::int16_t> in = Noise16(4096, 7, 20000);
  SampleSpec details = TimedSpec(0, 4096, 44100, true);
  details.start = 5 * kUnits;
  // 4096 × 10,000,000 / 44100 in integer arithmetic is 928798, so the stop lies 928798 units after
  // the 5-second start.
  details.stop = 5 * kUnits + 4096 * kUnits / 44100;
  details.hasMediaTimes = true;
  details.mediaStart = 100;
  details.mediaStop = 4196;
  ASSERT_HR(S_OK, g.Push16(in, details));

  const std::vector<ReceivedSample> out = g.sink->Samples();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes.size(), 8192u);
  EXPECT_EQ(out[1].bytes.size(), 8192u);

  EXPECT_HR(S_OK, out[0].timeResult);
  EXPECT_EQ(out[0].start, details.start);
  // The first buffer carries the input's whole time span, not just the half it holds.
  EXPECT_EQ(out[0].stop, details.stop);
  EXPECT_TRUE(out[0].discontinuity);
  EXPECT_TRUE(out[0].syncPoint);
  EXPECT_HR(S_OK, out[0].mediaTimeResult);
  EXPECT_EQ(out[0].mediaStart, 100);
  EXPECT_EQ(out[0].mediaStop, 4196);

  EXPECT_FALSE(out[0].typeChange.has_value()) << "a media type change on a steady stream";
  EXPECT_FALSE(out[1].typeChange.has_value());

  // Times, the discontinuity and the sync point go only on the first buffer of a split sample; the
  // later ones carry none.
  EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, out[1].timeResult);
  EXPECT_FALSE(out[1].discontinuity);
  EXPECT_FALSE(out[1].syncPoint);
  EXPECT_HR(VFW_E_MEDIA_TIME_NOT_SET, out[1].mediaTimeResult);

  ReferenceEchorin model(kDefaultProgram, 44100, 1);
  model.Start();
  const std::vector<float> expected = RunModel(model, {{FromPcm(in), true}}, 1, 2048, false);
  EXPECT_TRUE(SamePcm(ToPcm(expected), g.Output16()));
}

TEST(Streaming, StereoSixteenBitMatchesTheDelayModel) {
  const EchorinBlock block = {-30, -60, -100, 3000, 2000, 60, 45, 50, 100, 30, 0, 1, 7, 0};
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g, &block);

  ReferenceEchorin model(block, 44100, 2);
  model.Start();
  // The model's line lengths for this block are checked first, so the comparison below covers
  // lines of these lengths.
  EXPECT_EQ(model.LineLength(0), 4410u);
  EXPECT_EQ(model.LineLength(1), 5879u);
  std::vector<ModelChunk> chunks;
  // Twelve chunks of 3000 stereo frames, with only the first marked as a discontinuity. Each chunk
  // goes to the filter and, unchanged, to the model.
  for (int i = 0; i < 12; ++i) {
    const std::vector<std::int16_t> in = Noise16(3000 * 2, 100u + static_cast<unsigned>(i), 12000);
    ASSERT_HR(S_OK, g.Push16(in, TimedSpec(i * 3000, 3000, 44100, i == 0)));
    chunks.push_back({FromPcm(in), i == 0});
  }
  const std::vector<float> expected = RunModel(model, chunks, 2, 1 << 20, false);
  EXPECT_TRUE(SamePcm(ToPcm(expected), g.Output16()));
}

TEST(Streaming, FloatOutputIsDeliveredUnclipped) {
  EchorinBlock block = kDefaultProgram;
  block[kGain] = 200;  // +20 dB: the direct signal alone reaches 9
  block[kLeftTime] = 900;
  block[kRightTime] = 1200;
  GraphSetup setup;
  setup.input = Float32(2, 48000);
  EchorinGraph g(std::move(setup));
  StartGraph(g, &block);

  ReferenceEchorin model(block, 48000, 2);
  model.Start();
  std::vector<ModelChunk> chunks;
  for (int i = 0; i < 6; ++i) {
    const std::vector<float> in = NoiseFloat(2000 * 2, 40u + static_cast<unsigned>(i), 0.9f);
    ASSERT_HR(S_OK, g.PushFloat(in, TimedSpec(i * 2000, 2000, 48000, i == 0)));
    chunks.push_back({in, i == 0});
  }
  const std::vector<float> out = g.OutputFloat();
  EXPECT_TRUE(SameFloat(RunModel(model, chunks, 2, 1 << 20, false), out));
  float largest = 0.0f;
  for (const float v : out) largest = std::max(largest, std::fabs(v));
  // A peak above 5 can only appear if float output is not clamped to ±1.
  EXPECT_GT(largest, 5.0f);
}

TEST(Streaming, FloatMonoMatchesTheDelayModel) {
  EchorinBlock block = kDefaultProgram;
  block[kLeftTime] = 600;
  block[kRightTime] = 2400;
  block[kLeftSpin] = 90;
  block[kRightTone] = 20;
  GraphSetup setup;
  setup.input = Float32(1, 22050);
  EchorinGraph g(std::move(setup));
  StartGraph(g, &block);

  ReferenceEchorin model(block, 22050, 1);
  model.Start();
  std::vector<ModelChunk> chunks;
  for (int i = 0; i < 8; ++i) {
    // Loud at first, then very quiet.
    const float amplitude = i < 2 ? 0.5f : 1e-9f;
    const std::vector<float> in = NoiseFloat(1500, 70u + static_cast<unsigned>(i), amplitude);
    ASSERT_HR(S_OK, g.PushFloat(in, TimedSpec(i * 1500, 1500, 22050, i == 0)));
    chunks.push_back({in, i == 0});
  }
  EXPECT_TRUE(SameFloat(RunModel(model, chunks, 1, 1 << 20, false), g.OutputFloat(), 1e-6f));
}

TEST(Streaming, SixteenBitOutputSaturates) {
  EchorinBlock block = kDefaultProgram;
  block[kGain] = 200;
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g, &block);
  // At +20 dB, ±30000 must saturate to the 16-bit limits, and −32768 must stay at the negative
  // limit instead of wrapping.
  const std::vector<std::int16_t> in = {30000, -30000, 3000, -3000, 3276, -3277, 0, -32768};
  ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 4, 44100, true)));
  const std::vector<std::int16_t> out = g.Output16();
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[7], -32768);
  ReferenceEchorin model(block, 44100, 2);
  model.Start();
  // The model's float output, converted to PCM, must match the samples that are not clipped as
  // well.
  EXPECT_TRUE(SamePcm(ToPcm(RunModel(model, {{FromPcm(in), true}}, 2, 64, false)), out));
}

TEST(Streaming, DefaultProgramImpulseGivesItsEchoes) {
  GraphSetup setup;
  setup.input = Float32(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g);

  // Nine chunks of 8192 frames make 73728 frames, which reaches past the third echo at 64032.
  const int chunk = 8192;
  for (int i = 0; i < 9; ++i) {
    std::vector<float> in(chunk * 2, 0.0f);
    if (i == 0) in[0] = in[1] = 1.0f;
    ASSERT_HR(S_OK, g.PushFloat(in, TimedSpec(i * chunk, chunk, 44100, i == 0)));
  }
  const std::vector<float> out = g.OutputFloat();
  ASSERT_EQ(out.size(), 9u * chunk * 2);
  const struct {
    std::size_t frame;
    double value;
  } peaks[] = {{0, 0.8413951}, {21344, 0.1757924}, {42688, 0.0527377}, {64032, 0.0158213}};
  for (const auto& peak : peaks) {
    EXPECT_NEAR(out[2 * peak.frame], peak.value, 1e-7) << "left, frame " << peak.frame;
    EXPECT_NEAR(out[2 * peak.frame + 1], peak.value, 1e-7) << "right, frame " << peak.frame;
  }
  std::size_t others = 0;
  for (std::size_t frame = 0; frame < out.size() / 2; ++frame) {
    // Frames 0, 21344, 42688 and 64032 are the multiples of 21344 inside 73728 frames. Every other
    // frame must be exactly zero on both channels.
    if (frame % 21344 == 0) continue;
    if (out[2 * frame] != 0.0f || out[2 * frame + 1] != 0.0f) ++others;
  }
  EXPECT_EQ(others, 0u) << "output outside the echo frames";
}

// Impulse, then a parameter change (or none) before a later sample that is
// (or is not) marked as a discontinuity: returns the 16-bit output.
std::vector<std::int16_t> EchoAfterDiscontinuity(bool changeParameter, bool discontinuity,
                                                 std::vector<std::int16_t>* expected) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g);
  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  std::vector<float> modelOut;
  const int chunk = 4096;
  // The filter and the model take the same chunks with the same flags and the same parameter
  // change at the same point. The model is run one chunk at a time so its lines carry over between
  // calls.
  for (int i = 0; i < 8; ++i) {
    std::vector<std::int16_t> in(chunk * 2, 0);
    if (i == 0) in[0] = in[1] = 16384;
    bool marked = i == 0;
    // Chunk 2 covers frames 8192 to 12287, after the impulse and before its first echo at frame
    // 21344.
    if (i == 2) {
      if (changeParameter) {
        EXPECT_HR(S_OK, g.parameters->PutLeftSpin(40));
        EchorinBlock block = kDefaultProgram;
        block[kLeftSpin] = 40;
        model.SetParameters(block);
      }
      marked = discontinuity;
    }
    EXPECT_HR(S_OK, g.Push16(in, TimedSpec(i * chunk, chunk, 44100, marked)));
    const std::vector<float> part = RunModel(model, {{FromPcm(in), marked}}, 2, 1 << 20, false);
    modelOut.insert(modelOut.end(), part.begin(), part.end());
  }
  *expected = ToPcm(modelOut);
  return g.Output16();
}

TEST(Streaming, DiscontinuityAfterAParameterChangeClearsTheEcho) {
  std::vector<std::int16_t> expected;
  const std::vector<std::int16_t> out = EchoAfterDiscontinuity(true, true, &expected);
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  EXPECT_EQ(out[0], 13785);  // 0.5 x 0.8413951 x 32768, truncated
  // The echo is lost only when the parameter change and the discontinuity come together, as the
  // two tests below show by keeping it when either one is missing.
  EXPECT_EQ(out[2 * 21344], 0) << "the echo survived the discontinuity";
  EXPECT_EQ(out[2 * 21344 + 1], 0);
  EXPECT_TRUE(SamePcm(expected, out));
}

TEST(Streaming, ParameterChangeWithoutDiscontinuityKeepsTheEcho) {
  std::vector<std::int16_t> expected;
  const std::vector<std::int16_t> out = EchoAfterDiscontinuity(true, false, &expected);
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  EXPECT_EQ(out[2 * 21344], 2880);  // 0.5 x 0.1757924 x 32768, truncated
  EXPECT_EQ(out[2 * 21344 + 1], 2880);
  EXPECT_TRUE(SamePcm(expected, out));
}

TEST(Streaming, DiscontinuityWithoutAParameterChangeKeepsTheEcho) {
  std::vector<std::int16_t> expected;
  const std::vector<std::int16_t> out = EchoAfterDiscontinuity(false, true, &expected);
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  EXPECT_EQ(out[2 * 21344], 2880);
  EXPECT_TRUE(SamePcm(expected, out));
}

// Impulse, then one Put while streaming, then silence past the first echo.
std::vector<std::int16_t> EchoAfterPut(HRESULT (IEchorinParameters::*put)(int), int value) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::int16_t> in(4096 * 2, 0);
    if (i == 0) in[0] = in[1] = 16384;
    if (i == 2) {
      // Calls the chosen Put member through a pointer to member on the filter's parameter
      // interface, between chunk 1 and chunk 2.
      EXPECT_HR(S_OK, ((*g.parameters).*put)(value));
    }
    EXPECT_HR(S_OK, g.Push16(in, TimedSpec(i * 4096, 4096, 44100, i == 0)));
  }
  return g.Output16();
}

TEST(Streaming, MovingOneTimeEmptiesBothLines) {
  const std::vector<std::int16_t> out = EchoAfterPut(&IEchorinParameters::PutRightTime, 14000);
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  std::size_t nonzero = 0;
  // Starts at index 16384, frame 8192, where chunk 2 begins. The left echo at frame 21344 must be
  // gone too, although only the right time was changed.
  for (std::size_t i = 2 * 8192; i < out.size(); ++i) nonzero += out[i] != 0;
  EXPECT_EQ(nonzero, 0u) << "an echo survived a change of the right time";
}

TEST(Streaming, MovingTheSpinKeepsTheLines) {
  const std::vector<std::int16_t> out = EchoAfterPut(&IEchorinParameters::PutLeftSpin, 80);
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  // 2880 is the same first echo as with no change, so a spin change leaves the line contents in
  // place.
  EXPECT_EQ(out[2 * 21344], 2880);
  EXPECT_EQ(out[2 * 21344 + 1], 2880);
}

TEST(Streaming, BypassPassesTheInputThrough) {
  for (const WORD channels : {WORD{1}, WORD{2}}) {
    GraphSetup setup;
    setup.input = Pcm16(channels, 44100);
    EchorinGraph g(std::move(setup));
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.parameters->PutBypass(1));
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());
    const std::vector<std::int16_t> in = Noise16(1000u * channels, 5, 32767);
    ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 1000, 44100, true)));
    const std::vector<std::int16_t> out = g.Output16();
    // The output is always stereo: 1000 frames give 2000 samples whether the input has one channel
    // or two.
    ASSERT_EQ(out.size(), 2000u);
    for (std::size_t frame = 0; frame < 1000; ++frame) {
      // A mono input must appear unchanged on both output channels.
      const std::int16_t left = channels == 1 ? in[frame] : in[2 * frame];
      const std::int16_t right = channels == 1 ? in[frame] : in[2 * frame + 1];
      ASSERT_EQ(out[2 * frame], left) << "frame " << frame << ", " << channels << " ch";
      ASSERT_EQ(out[2 * frame + 1], right) << "frame " << frame << ", " << channels << " ch";
    }
  }
}

TEST(Streaming, BypassEmptiesTheLinesForWhenItIsSwitchedOff) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  StartGraph(g);
  for (int i = 0; i < 8; ++i) {
    std::vector<std::int16_t> in(4096 * 2, 0);
    if (i == 0) in[0] = in[1] = 16384;
    if (i == 2) {
      EXPECT_HR(S_OK, g.parameters->PutBypass(1));
    }
    if (i == 3) {
      EXPECT_HR(S_OK, g.parameters->PutBypass(0));
    }
    EXPECT_HR(S_OK, g.Push16(in, TimedSpec(i * 4096, 4096, 44100, i == 0)));
  }
  const std::vector<std::int16_t> out = g.Output16();
  ASSERT_EQ(out.size(), 8u * 4096 * 2);
  EXPECT_EQ(out[0], 13785);
  std::size_t nonzero = 0;
  // Skips only frame 0's two samples: nothing may follow the impulse once bypass has passed,
  // including the echo at 21344.
  for (std::size_t i = 2; i < out.size(); ++i) nonzero += out[i] != 0;
  EXPECT_EQ(nonzero, 0u) << "an echo came back after bypass";
}

TEST(Streaming, SampleLargerThanAnyOutputBufferIsSpreadOverSeveral) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  setup.inputBufferBytes = 10000 * 4;
  setup.sink.maxBufferBytes = 2048 * 4;
  EchorinGraph g(std::move(setup));
  StartGraph(g);
  const std::vector<std::int16_t> in = Noise16(10000 * 2, 3, 15000);
  const SampleSpec details = TimedSpec(0, 10000, 44100, true);
  ASSERT_HR(S_OK, g.Push16(in, details));
  const std::vector<ReceivedSample> out = g.sink->Samples();
  // 10000 frames in buffers of 2048 frames give four full buffers and a fifth of 10000 − 8192 =
  // 1808 frames, which is 7232 bytes.
  ASSERT_EQ(out.size(), 5u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(out[i].bytes.size(), 8192u) << i;
  EXPECT_EQ(out[4].bytes.size(), (10000u - 4 * 2048) * 4);
  EXPECT_TRUE(out[0].TimeValid());
  EXPECT_EQ(out[0].start, details.start);
  EXPECT_TRUE(out[0].discontinuity);
  for (std::size_t i = 1; i < out.size(); ++i) {
    EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, out[i].timeResult) << i;
    EXPECT_FALSE(out[i].discontinuity) << i;
  }
  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  EXPECT_TRUE(SamePcm(ToPcm(RunModel(model, {{FromPcm(in), true}}, 2, 2048, false)), g.Output16()));
}

}  // namespace
}  // namespace velmora::wine_test
