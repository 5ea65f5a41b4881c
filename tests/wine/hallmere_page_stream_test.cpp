// Hallmere's page while the graph streams: the needle follows the filter's
// peak notifications on the printed scale, and goes back to rest when the
// bypass switch is pressed and when streaming stops.
#include <gtest/gtest.h>

#include <cmath>

#include "hallmere_page_fixture.h"
#include "gui/page_moves.h"
#include "page/needle_meter.h"

namespace velmora::wine_test {
namespace {

using namespace hallmere;

constexpr std::uint32_t kNeedle = Rgb(0, 0, 0);
constexpr int kFramesPerPost = 4410;  // a tenth of a second at 44100 Hz

class HallmereStreamTest : public HallmerePageTest {
 protected:
  void SetUp() override {
    HallmerePageTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_HR(S_OK, graph.Run());
  }
  void TearDown() override {
    graph.Stop();
    HallmerePageTest::TearDown();
  }
  HRESULT Push(const std::vector<std::int16_t>& samples) {
    const auto frames = static_cast<std::int64_t>(samples.size() / 2);
    const HRESULT hr = graph.Push16(samples, TimedSpec(pushed_, frames, 44100, pushed_ == 0));
    pushed_ += frames;
    return hr;
  }
  static page::Point NeedleEnd(float peak, int posts) {
    page::NeedleMeter meter(PanelLayout().meter->gauge);
    for (int i = 0; i < posts; ++i) meter.Update(peak);
    return meter.End();
  }
  static int NeedlePointsOn(const Pixels& shown, page::Point end, int neighbourhood) {
    return wine_test::NeedlePointsOn(shown, PanelLayout().meter->gauge.pivot, end, kNeedle,
                                     neighbourhood);
  }
  bool NeedleAt(page::Point end) {
    return WaitUntil([&] { return NeedlePointsOn(CaptureClient(page), end, 1) == 13; });
  }

  std::int64_t pushed_ = 0;
};

TEST_F(HallmereStreamTest, PeaksFromTheRunningGraphMoveTheNeedleAndBypassRestsIt) {
  graph.parameters->SetMeterSource(0);  // the input, times the input gain
  const page::Point rest = NeedleEnd(0.0f, 0);
  ASSERT_TRUE(NeedleAt(rest)) << "the needle at rest";

  constexpr int kPosts = 40;
  for (int i = 0; i < kPosts; ++i) ASSERT_HR(S_OK, Push(SquareWave(kFramesPerPost, 16384)));
  // A steady peak of 0.5: -6 dB, which the printed scale puts at -13.
  const page::Point end = NeedleEnd(0.5f, kPosts);
  ASSERT_TRUE(NeedleAt(end)) << "needle not drawn towards (" << end.x << ", " << end.y << ")";
  SaveScreenshot(page, "hallmere-needle-at-minus-6-dB");
  EXPECT_EQ(NeedlePointsOn(CaptureClient(page), rest, 0), 0) << "the old needle is gone";
  // The face around the needle is the 8-bit background's.
  const Pixels plate = HallmereBitmap("backgroud");
  EXPECT_EQ(CaptureClient(page).At(130, 30), plate.At(130, 30));

  person::Click(LampCentre(10004));
  ASSERT_TRUE(WaitField(kBypass, 1));
  EXPECT_TRUE(NeedleAt(rest)) << "bypass did not rest the needle";
  EXPECT_EQ(NeedlePointsOn(CaptureClient(page), end, 0), 0);
}

TEST_F(HallmereStreamTest, FullScaleSettlesAtZeroAndStoppingRestsTheNeedle) {
  graph.parameters->SetMeterSource(0);
  constexpr int kPosts = 40;
  for (int i = 0; i < kPosts; ++i) ASSERT_HR(S_OK, Push(SquareWave(kFramesPerPost, 32767)));
  const page::Point end = NeedleEnd(32767.0f / 32768.0f, kPosts);
  ASSERT_TRUE(NeedleAt(end)) << "needle not drawn towards (" << end.x << ", " << end.y << ")";
  SaveScreenshot(page, "hallmere-needle-at-0-dB");
  ASSERT_HR(S_OK, graph.Stop());
  EXPECT_TRUE(NeedleAt(NeedleEnd(0.0f, 0))) << "stopping did not rest the needle";
}

}  // namespace
}  // namespace velmora::wine_test
