// Swirlen's page while the graph streams: the rings show the band levels
// of the filter's output at their places and in their colours, go black
// when streaming stops, the clip lamp stays on four seconds after the last
// clip, and MONO and STEREO change the type the filter delivers.
#include <gtest/gtest.h>

#include <cstring>

#include "effects/swirlen/band_analyser.h"
#include "page/ring_display.h"
#include "swirlen_page_fixture.h"

namespace velmora::wine_test {
namespace {

using namespace swirlen;

// Fixture that puts the graph into the running state once the base page set-up has succeeded, and
// counts the frames pushed so each push is timestamped right after the one before.
class SwirlenStreamTest : public SwirlenPageTest {
 protected:
  void SetUp() override {
    SwirlenPageTest::SetUp();
    // A fatal failure in the base set-up ends SetUp here, so Run is never called after the page or
    // graph failed to come up.
    if (HasFatalFailure()) return;
    ASSERT_HR(S_OK, graph->Run());
  }
  // Pushes kSwirlenFrames of seeded noise at the given amplitude, timed from pushed_. The last
  // TimedSpec argument is true only when pushed_ is 0, the first push since streaming (re)started.
  // With N frames per push the pushes start at 0, N, 2N and so on.
  HRESULT Push(float amplitude, std::uint32_t seed) {
    const auto frames = static_cast<std::int64_t>(kSwirlenFrames);
    const HRESULT hr = graph->PushFloat(NoiseFloat(kSwirlenFrames, seed, amplitude),
                                        TimedSpec(pushed_, frames, kSwirlenRate, pushed_ == 0));
    // The count advances even when the push fails, so later pushes keep their places in time.
    pushed_ += frames;
    return hr;
  }
  // A point inside each ring and outside the next one in, on its middle row.
  static std::vector<POINT> RingPoints() {
    const auto rings = PanelLayout().rings->rings;
    std::vector<POINT> points;
    for (std::size_t b = 0; b < rings.size(); ++b) {
      // Ring 0 is sampled at the midpoint of its own span. Ring b is sampled halfway between its
      // left edge and the left edge of ring b-1: lefts of 40 and 60 give x 50, which lies in ring
      // b but not in the ring inside it.
      const int x = b == 0 ? (rings[0].left + rings[0].right) / 2
                           : (rings[b].left + rings[b - 1].left) / 2;
      points.push_back({x, 71});
    }
    return points;
  }
  std::vector<std::uint32_t> RingPixels() {
    // One capture serves all the points, so every colour comes from the same frame of the page.
    const Pixels shown = CaptureClient(page);
    std::vector<std::uint32_t> colours;
    for (const POINT p : RingPoints()) colours.push_back(shown.At(p.x, p.y));
    return colours;
  }
  // The colours the rings take for the levels of the last output sample.
  static std::vector<std::uint32_t> ColoursOf(const ReceivedSample& sample, WORD channels) {
    // The bytes are read as interleaved floats, and the frame count passed on is floats over
    // channels: 2048 floats in stereo give 1024 frames.
    std::vector<float> values(sample.bytes.size() / sizeof(float));
    std::memcpy(values.data(), sample.bytes.data(), values.size() * sizeof(float));
    BandAnalyser analyser;
    // The static transform set-up runs before Analyse, the same order as every analysis in these
    // tests.
    BandAnalyser::PrepareTransform();
    analyser.Analyse(values.data(), static_cast<std::uint32_t>(values.size() / channels),
                     channels);
    const page::RingDisplaySpec& spec = *PanelLayout().rings;
    std::vector<std::uint32_t> colours;
    for (std::size_t b = 0; b < spec.rings.size(); ++b) {
      // Each ring's colour comes from its band level times the ring's scale, with the ring's mid
      // value and the spec's full value.
      const page::Colour c = page::RingColour(
          static_cast<double>(analyser.BandLevels()[b]) * spec.rings[b].scale, spec.rings[b].mid,
          spec.full);
      colours.push_back(Rgb(c.red, c.green, c.blue));
    }
    return colours;
  }

  // Frames pushed since streaming last started. A test that stops and reruns the graph sets this
  // back to 0, so the next push is timed from zero and marked as first.
  std::int64_t pushed_ = 0;
};

TEST_F(SwirlenStreamTest, RingsShowTheBandLevelsOfTheOutputAndGoBlackAtStop) {
  for (std::uint32_t i = 0; i < 4; ++i) ASSERT_HR(S_OK, Push(0.3f, 40 + i));
  const std::vector<ReceivedSample> samples = graph->sink->Samples();
  ASSERT_FALSE(samples.empty());
  // Only the last delivered sample sets the expected colours, because the rings show the latest
  // levels. The channel count is 2 because the fixture's mono input goes out as stereo by default.
  const std::vector<std::uint32_t> expected = ColoursOf(samples.back(), 2);
  int lit = 0;
  for (const std::uint32_t c : expected) lit += c != 0;
  // With fewer lit rings, black rings would match black pixels and the comparison would prove
  // little.
  ASSERT_GE(lit, 5) << "too quiet a signal to tell the rings apart";
  EXPECT_TRUE(WaitUntil([&] { return RingPixels() == expected; }))
      << "rings not drawn in the colours of the last levels";
  SaveScreenshot(page, "swirlen-rings-lit");

  ASSERT_HR(S_OK, graph->Stop());
  // The literal 9 has to equal the number of rings in the layout for this comparison to hold.
  EXPECT_TRUE(WaitUntil([&] { return RingPixels() == std::vector<std::uint32_t>(9, 0u); }))
      << "rings not black after stop";
}

TEST_F(SwirlenStreamTest, TheClipLampStaysOnFourSecondsAfterTheLastClip) {
  SwirlenBlock loud = SwirlenDefaults();
  // Gain 200 with Dry 0 drives the 0.9 noise past full scale, so each of these pushes clips.
  loud[kGain] = 200;
  loud[kDry] = 0;
  LoadSettings(loud);
  ASSERT_TRUE(LampShown(kClipLamp, false));
  ASSERT_HR(S_OK, Push(0.9f, 1));
  // The four seconds are measured from the return of the push that clipped.
  const DWORD first = GetTickCount();
  ASSERT_TRUE(WaitUntil([&] { return LampShown(kClipLamp, true); })) << "the lamp did not light";
  SaveScreenshot(page, "swirlen-clip-lit");
  // A second clip 2.5 s later restarts the four seconds.
  while (GetTickCount() - first < 2500) Settle(20);
  ASSERT_HR(S_OK, Push(0.9f, 2));
  const DWORD second = GetTickCount();
  ASSERT_TRUE(WaitUntil([&] { return !LampShown(kClipLamp, true); }, 8000));
  const DWORD off = GetTickCount();
  // The lamp must go out 3950 to 4800 ms after the second clip. Since 2500 plus about 4000 is
  // about 6500, an off time under 6400 ms from the first clip means the lamp timed out from the
  // first clip only.
  EXPECT_GE(off - second, 3950u) << "the lamp went out early";
  EXPECT_LE(off - second, 4800u) << "the lamp stayed on too long";
  EXPECT_GE(off - first, 6400u) << "the second clip did not restart the timer";
  EXPECT_TRUE(LampTurns(kClipLamp, false));

  // A click turns it off at once; so does the start of streaming.
  ASSERT_HR(S_OK, Push(0.9f, 3));
  ASSERT_TRUE(WaitUntil([&] { return LampShown(kClipLamp, true); }));
  person::Click(LampCentre(kClipLamp));
  EXPECT_TRUE(WaitUntil([&] { return LampShown(kClipLamp, false); }, 1000));
  ASSERT_HR(S_OK, Push(0.9f, 4));
  ASSERT_TRUE(WaitUntil([&] { return LampShown(kClipLamp, true); }));
  // Stop and Run start a new stream with no push in between, so only the stream start can put the
  // lamp out here.
  ASSERT_HR(S_OK, graph->Stop());
  pushed_ = 0;
  ASSERT_HR(S_OK, graph->Run());
  EXPECT_TRUE(WaitUntil([&] { return LampShown(kClipLamp, false); }, 1000));
}

TEST_F(SwirlenStreamTest, MonoAndStereoChangeTheDeliveredTypeWhileStreaming) {
  // The first sample after Run carries no type, because its layout is the connected one.
  ASSERT_HR(S_OK, Push(0.3f, 7));
  ASSERT_EQ(graph->sink->Samples().size(), 1u);
  EXPECT_FALSE(graph->sink->Samples()[0].typeChange.has_value());

  // ENHANCE is turned on first so the lamp can be seen to go dark once the output is mono.
  person::Click(LampCentre(kEnhanceSwitch));
  ASSERT_TRUE(WaitField(kEnhance, 1));
  person::Click(LampCentre(kMonoSwitch));
  ASSERT_TRUE(WaitField(kStereo, 0));
  Settle(150);
  EXPECT_TRUE(LampTurns(kMonoSwitch, true));
  EXPECT_TRUE(LampTurns(kStereoSwitch, false));
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, false)) << "ENHANCE shown on a mono output";
  // samples[1] is the first sample produced after MONO, so it must carry the one-channel type.
  ASSERT_HR(S_OK, Push(0.3f, 8));
  std::vector<ReceivedSample> samples = graph->sink->Samples();
  ASSERT_GE(samples.size(), 2u);
  ASSERT_TRUE(samples[1].typeChange.has_value()) << "no type on the first mono sample";
  ASSERT_NE(samples[1].typeChange->Wave(), nullptr);
  EXPECT_EQ(samples[1].typeChange->Wave()->nChannels, 1);
  SaveScreenshot(page, "swirlen-mono-output");

  person::Click(LampCentre(kStereoSwitch));
  ASSERT_TRUE(WaitField(kStereo, 1));
  Settle(150);
  EXPECT_TRUE(LampTurns(kStereoSwitch, true));
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, true));
  // Counting the samples before the push makes samples[before] the first one delivered after
  // STEREO.
  const std::size_t before = graph->sink->Samples().size();
  ASSERT_HR(S_OK, Push(0.3f, 9));
  samples = graph->sink->Samples();
  ASSERT_GT(samples.size(), before);
  ASSERT_TRUE(samples[before].typeChange.has_value()) << "no type on the first stereo sample";
  EXPECT_EQ(samples[before].typeChange->Wave()->nChannels, 2);
}

class SwirlenStereoInputTest : public SwirlenPageTest {
 protected:
  WORD InputChannels() const override { return 2; }
};

TEST_F(SwirlenStereoInputTest, AStereoInputShowsNeitherMonoNorStereo) {
  // With a stereo input both lamps stay dark. Clicking MONO still writes Stereo 0 but leaves its
  // lamp dark.
  EXPECT_TRUE(LampTurns(kMonoSwitch, false));
  EXPECT_TRUE(LampTurns(kStereoSwitch, false));
  person::Click(LampCentre(kMonoSwitch));
  ASSERT_TRUE(WaitField(kStereo, 0));
  Settle(150);
  EXPECT_TRUE(LampTurns(kMonoSwitch, false));
  // The output stays stereo, so ENHANCE is drawn when on.
  person::Click(LampCentre(kEnhanceSwitch));
  ASSERT_TRUE(WaitField(kEnhance, 1));
  Settle(150);
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, true));
}

}  // namespace
}  // namespace velmora::wine_test
