/*
 * Tests the echorin processor end to end on float and 16-bit streams: an impulse's direct output
 * and echoes, draining the tail, bypass, discontinuities, non-finite input, and the peak meter's
 * posts to a registered panel window. Each test starts streaming through Start, whose core holds
 * the settings and window slots, then feeds blocks to ProcessFloat, mostly through Run. Expected
 * levels come from the default program, whose echoes arrive every 21344 frames at 44100 Hz, each
 * 0.3 of the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/echorin/echorin_processor.h"
#include "effects/registry.h"
#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora {
namespace {

using namespace echorin;
using testing::RecordingWindows;
using testing::Wave;

class EchorinProcessorTest : public ::testing::Test {
 protected:
  // windows comes before core and core before processor because members are built in declaration
  // order and each takes a reference to the one above it.
  RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  EchorinProcessor processor{core};

  // Loads program 0 before connecting formats, then connects the input at the given channel count
  // and a stereo float output at the same rate; every test calls it before processing.
  void Start(std::uint16_t inChannels = 2, std::uint32_t rate = 44100) {
    core.SelectProgram(0);
    core.SetFormat(0, Wave(kFormatTagFloat, inChannels, rate));
    core.SetFormat(1, Wave(kFormatTagFloat, 2, rate));
    ASSERT_EQ(processor.StartStreaming(), S_OK);
  }

  // Runs blocks of the given size over a whole input and returns the output.
  std::vector<float> Run(const std::vector<float>& in, std::uint32_t channels,
                         std::uint32_t block, ProcessMode first = kProcessContinue) {
    const auto frames = static_cast<std::uint32_t>(in.size() / channels);
    // The output is always stereo, so it holds two floats per input frame whatever the input
    // channel count.
    std::vector<float> out(2 * std::size_t{frames});
    for (std::uint32_t at = 0; at < frames; at += block) {
      // The last block may be shorter: 70000 frames in 4096-frame blocks end with one of 368.
      std::uint32_t n = std::min(block, frames - at);
      std::uint32_t m = n;
      // n and m go in as the input and output frame counts and come back as the frames used and
      // written; only the first block carries the requested mode, so a discontinuity is signalled
      // once per run.
      EXPECT_EQ(processor.ProcessFloat(at == 0 ? first : kProcessContinue,
                                       in.data() + std::size_t{at} * channels, &n,
                                       out.data() + 2 * std::size_t{at}, &m),
                S_OK);
      EXPECT_EQ(n, m);
    }
    return out;
  }
};

TEST_F(EchorinProcessorTest, DefaultProgramImpulseResponse) {
  Start();
  std::vector<float> in(2 * 70000, 0.0f);
  in[0] = in[1] = 1.0f;
  const std::vector<float> out = Run(in, 2, 4096);
  // 0.8413951 is the default program's direct gain on a unit impulse; the input-meter test expects
  // the same factor.
  EXPECT_NEAR(out[0], 0.8413951, 1e-7);
  EXPECT_NEAR(out[1], 0.8413951, 1e-7);
  // Echoes at 21344, 42688 and 64032 frames (484 ms apart at 44100 Hz), each 0.3 of the one
  // before.
  const double echoes[] = {0.1757924, 0.0527377, 0.0158213};
  for (int k = 0; k < 3; ++k) {
    const std::size_t at = 2 * std::size_t{21344} * (k + 1);
    EXPECT_NEAR(out[at], echoes[k], 1e-7);
    EXPECT_NEAR(out[at + 1], echoes[k], 1e-7);
  }
  double elsewhere = 0;
  for (std::size_t i = 2; i < out.size(); ++i) {
    // i / 2 is the frame; within 70000 frames the multiples of 21344 are frame 0 and the three
    // echo frames, so every other sample must be exactly zero.
    if (i / 2 % 21344 != 0) elsewhere = std::max(elsewhere, std::fabs(double{out[i]}));
  }
  EXPECT_EQ(elsewhere, 0.0);
}

TEST_F(EchorinProcessorTest, TheTailDrainsToItsEndAndNeverInBypass) {
  Start(1);
  std::vector<float> in(4096, 0.0f);
  in[0] = 1.0f;
  Run(in, 1, 4096);
  std::vector<float> out(2 * 4096);
  int blocks = 0;
  HRESULT hr = S_OK;
  // The 1000-block cap stops the loop should the tail never end; each drain call must still fill
  // all 4096 frames.
  while (hr == S_OK && blocks < 1000) {
    std::uint32_t frames = 4096;
    hr = processor.ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &frames);
    EXPECT_EQ(frames, 4096u);
    ++blocks;
  }
  EXPECT_EQ(hr, kEngineTailEnded);
  // 0.3 per echo: below 0.00001 after about ten echoes of 21344 frames.
  EXPECT_GT(blocks, 40);
  // Ten echoes of 21344 frames are 213440 frames, about 52 blocks of 4096, inside the 40 to 70
  // window.
  EXPECT_LT(blocks, 70);

  // In bypass the drain writes no frames and reports the tail ended.
  core.Put(kBypass, 1);
  std::uint32_t frames = 4096;
  EXPECT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &frames),
            kEngineTailEnded);
  EXPECT_EQ(frames, 0u);
}

TEST_F(EchorinProcessorTest, FullFeedbackWithoutToneNeverEndsItsTail) {
  Start();
  // With both spins at 100, every one of fifty 8192-frame drains must still report kEngineDone,
  // never the tail's end.
  core.Put(kLeftSpin, 100);
  core.Put(kRightSpin, 100);
  std::vector<float> in(2 * 100, 0.5f);
  Run(in, 2, 100);
  std::vector<float> out(2 * 8192);
  for (int i = 0; i < 50; ++i) {
    std::uint32_t frames = 8192;
    ASSERT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &frames),
              kEngineDone);
  }
}

TEST_F(EchorinProcessorTest, BypassCopiesMonoToBothSidesAndEmptiesTheLinesOnce) {
  Start(1);
  std::vector<float> in(1000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.01f * static_cast<float>(i));
  Run(in, 1, 1000);  // fills the lines
  // Turning bypass on while the lines hold signal must make the output an exact copy of the mono
  // input on both sides and leave the engine's tail finished.
  core.Put(kBypass, 1);
  const std::vector<float> out = Run(in, 1, 250);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[2 * i], in[i]);
    ASSERT_EQ(out[2 * i + 1], in[i]);
  }
  EXPECT_TRUE(processor.Engine().TailFinished());

  // Back from bypass: only the direct signal, no echo of what was there.
  core.Put(kBypass, 0);
  // 22000 frames of silence reach past the first echo position at 21344 frames, so any leftover
  // line content would show.
  std::vector<float> silence(22000, 0.0f);
  const std::vector<float> after = Run(silence, 1, 4096);
  for (const float v : after) ASSERT_EQ(v, 0.0f);
}

TEST_F(EchorinProcessorTest, ADiscontinuityClearsTheLinesOnlyAfterAChange) {
  Start();
  std::vector<float> impulse(2 * 30000, 0.0f);
  impulse[0] = impulse[1] = 1.0f;
  std::vector<float> silence(2 * 30000, 0.0f);

  // 1000-frame blocks put the impulse into the lines; the 30000-frame silent block that follows
  // spans the first echo at 21344.
  Run(impulse, 2, 1000);
  std::vector<float> out = Run(silence, 2, 30000, kProcessFirst);  // no change: echoes go on
  double peak = 0;
  for (const float v : out) peak = std::max(peak, std::fabs(double{v}));
  EXPECT_GT(peak, 0.01);

  Run(impulse, 2, 1000);
  core.Put(kLeftSpin, 31);  // a change that alone keeps the lines
  // The same discontinuity, now after a real change, must empty the lines and leave pure silence.
  out = Run(silence, 2, 30000, kProcessFirst);
  peak = 0;
  for (const float v : out) peak = std::max(peak, std::fabs(double{v}));
  EXPECT_EQ(peak, 0.0);
}

class EchorinMeterTest : public EchorinProcessorTest {
 protected:
  static constexpr WindowHandle kPanel = 42;
  // Runs before each test's Start, so the panel is registered and alive from the first block.
  void SetUp() override {
    windows.alive = {kPanel};
    core.RegisterWindow(kPanel, 32700);
  }
  // Block b is filled at level × b, so the held peak at any post is the latest block's level;
  // returns the 1-based indices of the blocks after which a peak notification was posted.
  std::vector<std::size_t> PeakPostsOverBlocks(int blocks, std::uint32_t frames, float level) {
    std::vector<float> in(2 * std::size_t{frames});
    std::vector<float> out(in.size());
    std::vector<std::size_t> posts;
    for (int b = 1; b <= blocks; ++b) {
      std::fill(in.begin(), in.end(), level * static_cast<float>(b));
      std::uint32_t n = frames;
      std::uint32_t m = frames;
      const std::size_t before = windows.Count(kPeakNotification);
      processor.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m);
      if (windows.Count(kPeakNotification) > before) posts.push_back(static_cast<std::size_t>(b));
    }
    return posts;
  }
  float LastPublished() const {
    for (auto it = windows.posted.rbegin(); it != windows.posted.rend(); ++it) {
      // The posted lParam carries the address of the published float; -1 means no peak was posted.
      if (it->message == kPeakNotification) return *reinterpret_cast<const float*>(it->lParam);
    }
    return -1;
  }
};

TEST_F(EchorinMeterTest, PostsATenthOfASecondApartWithTheHeldPeak) {
  Start();
  // 4410 frames is a tenth of a second at 44100 Hz.
  EXPECT_EQ(processor.Meter().Interval(), 4410u);
  // These settings make the metered peak the input level itself, as the 0.14 check expects.
  core.Put(kMix, 0);
  core.Put(kGain, 0);
  core.Put(kLeftDelayLevel, -600);
  core.Put(kRightDelayLevel, -600);
  const std::vector<std::size_t> posts = PeakPostsOverBlocks(14, 1000, 0.01f);
  // Posts land on blocks 5, 9 and 14 because frames past each interval carry over: 5000 reaches
  // 4410 leaving 590, 590 + 4000 = 4590 at block 9 leaves 180, and 180 + 5000 = 5180 at block 14.
  EXPECT_EQ(posts, (std::vector<std::size_t>{5, 9, 14}));
  // The third post holds the largest peak since the second: block 14's level.
  EXPECT_NEAR(LastPublished(), 0.14f, 1e-6);
}

TEST_F(EchorinMeterTest, InputSourceMeasuresTheDirectGain) {
  Start();
  core.SetMeterSource(kMeterIn);
  std::vector<float> in(2 * 4410, 0.5f);  // -6 dBFS
  std::vector<float> out(in.size());
  std::uint32_t n = 4410, m = 4410;
  processor.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m);
  // One full interval of 4410 frames gives one post, whose peak is the input scaled by the direct
  // gain.
  ASSERT_EQ(windows.Count(kPeakNotification), 1u);
  EXPECT_NEAR(LastPublished(), 0.5 * 0.8413951, 1e-6);
}

TEST_F(EchorinMeterTest, DelaySourceMeasuresTheLinesAndUnknownSourcesNothing) {
  Start();
  core.SetMeterSource(kMeterDelay);
  std::vector<float> in(2 * 4410, 0.0f);
  in[0] = in[1] = 1.0f;
  std::vector<float> out(in.size());
  std::uint32_t n = 4410, m = 4410;
  // The first echo is 21344 frames away, beyond this 4410-frame block.
  processor.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m);
  EXPECT_EQ(LastPublished(), 0.0f);  // nothing came back from the lines yet

  // 7 is not a known source: five full intervals post nothing, yet processing succeeds.
  core.SetMeterSource(7);
  const std::size_t before = windows.posted.size();
  for (int i = 0; i < 5; ++i) {
    n = m = 4410;
    ASSERT_EQ(processor.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m), S_OK);
  }
  EXPECT_EQ(windows.posted.size(), before);
  EXPECT_NEAR(out[0], 0.8413951, 1e-7);  // the audio still flows
}

TEST_F(EchorinMeterTest, NoLivePanelMeansNoPosts) {
  // Cleared after SetUp registered the panel: a registered but dead window gets nothing.
  windows.alive.clear();
  Start();
  PeakPostsOverBlocks(20, 1000, 0.01f);
  EXPECT_EQ(windows.Count(kPeakNotification), 0u);
}

TEST_F(EchorinMeterTest, StreamingStartAndStopAreAnnounced) {
  Start();
  // Starting posts one stream notification and stopping another; stopping also leaves the left
  // line with zero length.
  EXPECT_EQ(windows.Count(kStreamNotification), 1u);
  processor.StopStreaming();
  EXPECT_EQ(windows.Count(kStreamNotification), 2u);
  EXPECT_EQ(processor.Engine().LeftLine().length, 0u);
}

TEST_F(EchorinProcessorTest, MonoSixteenBitStreamThroughTheReceiveLoop) {
  core.SelectProgram(0);
  const ConnectedFormat in = Wave(kFormatTagPcm, 1, 22050);
  const ConnectedFormat out = Wave(kFormatTagPcm, 2, 22050);
  core.SetFormat(0, in);
  core.SetFormat(1, out);
  ASSERT_EQ(processor.StartStreaming(), S_OK);

  // 8192 bytes hold 4096 mono 16-bit frames, and each 8192-byte output buffer holds 2048 stereo
  // 16-bit frames, so the block must go out in exactly two deliveries.
  testing::MemorySample sample(2 * 4096);
  sample.length = 2 * 4096;
  auto* pcm = reinterpret_cast<std::int16_t*>(sample.bytes.data());
  pcm[0] = 32767;
  sample.discontinuity = true;
  testing::RecordingOutput output(4 * 2048);
  ASSERT_EQ(ReceiveSample(sample, output, processor, in, out), S_OK);
  ASSERT_EQ(output.delivered.size(), 2u);
  const auto samples = output.Samples<std::int16_t>();
  ASSERT_EQ(samples.size(), 2u * 4096);
  // The full-scale sample reads as 32767/32768, is scaled by the direct gain and is converted back
  // by 32768; the expected value truncates.
  EXPECT_EQ(samples[0], static_cast<std::int16_t>(32767.0 / 32768.0 * 0.8413951 * 32768.0));
  EXPECT_EQ(samples[0], samples[1]);
  // 484 ms at 22050 Hz is 10672 frames: beyond this block, so the rest is silent.
  for (std::size_t i = 2; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0);
}

TEST_F(EchorinProcessorTest, NonFiniteInputNeitherCrashesNorHangsTheDrain) {
  Start();
  // Every input is NaN except one infinity; afterwards a single 512-frame drain must already
  // report the tail ended.
  std::vector<float> in(2 * 512, std::nanf(""));
  in[2] = INFINITY;
  const std::vector<float> out = Run(in, 2, 512);
  std::uint32_t frames = 512;
  std::vector<float> tail(2 * 512);
  EXPECT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, tail.data(), &frames),
            kEngineTailEnded);
}

}  // namespace
}  // namespace velmora
