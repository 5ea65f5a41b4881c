// Echorin's page while the graph streams: the needle follows the filter's
// peak notifications, CLIP lights above full scale, a fader's change is
// heard from the next block on, and the streaming thread never waits for
// the page's thread.
#include <gtest/gtest.h>

#include <cmath>

#include "echorin_page_fixture.h"
#include "maths/maths.h"
#include "gui/page_moves.h"
#include "page/needle_meter.h"

namespace velmora::wine_test {
namespace {

using namespace echorin;

constexpr std::uint32_t kNeedle = Rgb(96, 52, 52);
constexpr int kFramesPerPost = 4410;  // a tenth of a second at 44100 Hz

class EchorinStreamTest : public EchorinPageTest {
 protected:
  void SetUp() override {
    EchorinPageTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_HR(S_OK, graph.Run());
  }
  void TearDown() override {
    graph.Stop();
    EchorinPageTest::TearDown();
  }
  HRESULT Push(const std::vector<std::int16_t>& samples) {
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    const HRESULT hr = graph.Push16(samples, TimedSpec(pushed_, frames, 44100, pushed_ == 0));
    pushed_ += frames;
    return hr;
  }
  // The needle as the page draws it after these peaks, from rest.
  static page::Point NeedleEnd(float peak, int posts) {
    page::NeedleMeter meter(PanelLayout().meter->gauge);
    for (int i = 0; i < posts; ++i) meter.Update(peak);
    return meter.End();
  }
  static int NeedlePointsOn(const Pixels& shown, page::Point end, int neighbourhood) {
    return wine_test::NeedlePointsOn(shown, PanelLayout().meter->gauge.pivot, end, kNeedle,
                                     neighbourhood);
  }

  std::int64_t pushed_ = 0;
};

TEST_F(EchorinStreamTest, PeaksFromTheRunningGraphMoveTheNeedle) {
  graph.parameters->SetMeterSource(0);  // the input, times the direct gain
  const page::Point rest = NeedleEnd(0.0f, 0);
  // The page may still be drawing itself on a loaded machine.
  ASSERT_TRUE(WaitUntil([&] { return NeedlePointsOn(CaptureClient(page), rest, 1) == 13; }))
      << "the needle at rest";

  constexpr int kPosts = 40;
  for (int i = 0; i < kPosts; ++i) ASSERT_HR(S_OK, Push(SquareWave(kFramesPerPost, 16384)));
  // Each post carried the input's peak, 0.5, times the direct gain.
  const float peak = static_cast<float>(0.5 * maths::pow(10.0, -15 * 0.005));
  const page::Point end = NeedleEnd(peak, kPosts);
  ASSERT_TRUE(WaitUntil([&] { return NeedlePointsOn(CaptureClient(page), end, 1) == 13; }))
      << "needle not drawn towards (" << end.x << ", " << end.y << ")";
  SaveScreenshot(page, "echorin-needle-at-minus-7.5-dB");
  EXPECT_EQ(NeedlePointsOn(CaptureClient(page), rest, 0), 0) << "the old needle is gone";

  // Streaming stops: the needle returns to rest.
  ASSERT_HR(S_OK, graph.Stop());
  EXPECT_TRUE(WaitUntil([&] { return NeedlePointsOn(CaptureClient(page), rest, 1) == 13; }));
}

TEST_F(EchorinStreamTest, ClipLightsAboveFullScaleUntilClicked) {
  EchorinBlock loud = Defaults();
  loud[kGain] = 200;  // +20 dB: the output peak is 5
  LoadSettings(loud);
  ASSERT_EQ(graph.parameters->GetMeterSource(), 1);
  ASSERT_TRUE(LampShown(1005, false));
  ASSERT_HR(S_OK, Push(SquareWave(kFramesPerPost, 16384)));
  ASSERT_TRUE(WaitUntil([&] { return LampShown(1005, true); })) << "CLIP did not light";
  SaveScreenshot(page, "echorin-clip-lit");
  person::Click(LampCentre(1005));
  EXPECT_TRUE(WaitUntil([&] { return LampShown(1005, false); }));
}

TEST_F(EchorinStreamTest, AMovedFaderIsHeardFromTheNextBlockOn) {
  // Short of the delay (21344 frames), the output is the input times the
  // direct gain: Mix and Gain.
  const auto block = std::vector<std::int16_t>(2000, 8192);
  ASSERT_HR(S_OK, Push(block));
  const POINT thumb = ThumbCentre(1033);
  person::Drag(thumb, {thumb.x - 45, thumb.y});
  ASSERT_TRUE(WaitUntil([&] { return Field(kMix) < -100; })) << Field(kMix);
  Settle(200);
  const int mix = Field(kMix);
  ASSERT_HR(S_OK, Push(block));

  const std::vector<std::int16_t> out = graph.Output16();
  ASSERT_EQ(out.size(), 4000u);
  const double before = 8192.0 * maths::pow(10.0, -15 * 0.005);
  const double after = 8192.0 * maths::pow(10.0, (mix - 15) * 0.005);
  for (std::size_t i = 0; i < 2000; ++i) {
    ASSERT_NEAR(out[i], before, 1.0) << "sample " << i << " of the block before";
    ASSERT_NEAR(out[2000 + i], after, 1.0) << "sample " << i << " of the block after";
  }
}

TEST_F(EchorinStreamTest, TheStreamingThreadNeverWaitsForThePagesThread) {
  graph.parameters->SetMeterSource(0);
  // The page's thread is kept busy for a second and a half; meanwhile the
  // filter posts a peak to the page with every block.
  HANDLE busy = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ui.Post([busy] {
    SetEvent(busy);
    Sleep(1500);
  });
  ASSERT_EQ(WaitForSingleObject(busy, 5000), WAIT_OBJECT_0);
  CloseHandle(busy);
  const DWORD start = GetTickCount();
  constexpr int kPosts = 30;
  for (int i = 0; i < kPosts; ++i) ASSERT_HR(S_OK, Push(SquareWave(kFramesPerPost, 16384)));
  const DWORD took = GetTickCount() - start;
  EXPECT_LT(took, 1000u) << "the blocks waited for the page";
  EXPECT_EQ(graph.Output16().size(), static_cast<std::size_t>(kPosts * kFramesPerPost * 2));
  // Once free, the page draws the peaks that were queued.
  const float peak = static_cast<float>(0.5 * maths::pow(10.0, -15 * 0.005));
  EXPECT_TRUE(WaitUntil(
      [&] { return NeedlePointsOn(CaptureClient(page), NeedleEnd(peak, kPosts), 1) == 13; }));
}

}  // namespace
}  // namespace velmora::wine_test
