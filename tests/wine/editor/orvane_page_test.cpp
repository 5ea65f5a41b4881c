// Orvane's page through its module in a real window, driven like a person:
// what it shows against the portable drawing, the ganged input faders, the
// pointer faders for the thresholds and the ceiling, release, the switches,
// keys through the module's hook, and many opens and closes leaving nothing
// behind.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/orvane/orvane_fields.h"
#include "effects/orvane/orvane_layout.h"
#include "effects/orvane/win/orvane_ids.h"
#include "gui_input.h"
#include "orvane_page_fixture.h"
#include "page_lifetime.h"
#include "screen_pixels.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = orvane::layout;
using namespace orvane;

// Every fader of the panel has a thumb 11 pixels high.
constexpr int kThumbHeight = 11;

class OrvanePage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(page.Ok()) << page.Error(); }

  // Every pixel of the window against the panel drawn natively with the
  // filter's settings.
  int DifferingFromNative() {
    gui::Pump(150);  // the last changes shown
    const ScreenPixels shown = CaptureClientArea(page.Editor());
    if (shown.width != lay::kPanelWidth || shown.height != lay::kPanelHeight) return -1;
    const editor::EditorSurface native = NativeOrvanePanel(page.Record());
    return DifferingPixels(shown, native, native.Bounds());
  }
  // The panel point at the middle of a vertical fader's thumb.
  POINT Thumb(const editor::Rect& fader, int id) {
    const int travel = fader.height - kThumbHeight;
    const int y = fader.top + static_cast<int>(std::lround((1.0 - page.Position(id)) * travel));
    return {fader.left + fader.width / 2, y + kThumbHeight / 2};
  }
  // Presses a fader's thumb and drags it in steps to the panel's y.
  void DragThumb(const editor::Rect& fader, int id, int toY) {
    const POINT from = Thumb(fader, id);
    gui::MoveTo(page.At(from.x, from.y));
    gui::LeftDown();
    const int step = toY > from.y ? 8 : -8;
    for (int y = from.y + step; step > 0 ? y < toY : y > toY; y += step)
      gui::MoveTo(page.At(from.x, y));
    gui::MoveTo(page.At(from.x, toY));
    gui::LeftUp();
  }
  void ClickAt(int x, int y) { gui::Click(page.At(x, y)); }
  int Value(int id) { return page.Value(id); }

  gui::UiThread ui;
  OrvanePageSession page{ui};
};

TEST_F(OrvanePage, ShowsExactlyWhatThePanelDraws) {
  char name[64] = {};
  GetClassNameA(page.Editor(), name, sizeof name);
  EXPECT_STREQ(name, "EditorWindowClass");
  RECT client{};
  GetClientRect(page.Editor(), &client);
  EXPECT_EQ(client.right, lay::kPanelWidth);
  EXPECT_EQ(client.bottom, lay::kPanelHeight);
  EXPECT_EQ(DifferingFromNative(), 0);

  PROPPAGEINFO info{};
  ASSERT_EQ(page.Page()->GetPageInfo(&info), S_OK);
  EXPECT_STREQ(info.pszTitle, L"Orvane");
  EXPECT_EQ(info.size.cx, lay::kPanelWidth);
  EXPECT_EQ(info.size.cy, lay::kPanelHeight);
  CoTaskMemFree(info.pszTitle);
  EXPECT_TRUE(SaveBmp(CaptureClientArea(page.Editor()), ScreenshotPath("orvane-page-rest")));
}

TEST_F(OrvanePage, GangedInputFadersMoveTogetherUntilGangIsOff) {
  ASSERT_EQ(Value(kGang), 1);
  const editor::Rect left = lay::kInputs[0].rect;
  const editor::Rect right = lay::kInputs[1].rect;
  DragThumb(left, kLeftInput, left.Bottom() + 30);
  EXPECT_EQ(Value(kLeftInput), -3000);
  EXPECT_EQ(Value(kRightInput), -3000);
  EXPECT_EQ(page.Text(kRightInput), "-30");
  EXPECT_EQ(DifferingFromNative(), 0);

  // Halfway on the right one: the left follows to the same place.
  ClickAt(right.left + right.width / 2, right.top + kThumbHeight / 2 + (right.height - kThumbHeight) / 2);
  EXPECT_EQ(Value(kRightInput), -1500);
  EXPECT_EQ(Value(kLeftInput), -1500);

  ClickAt(lay::kGangToggle.left + 20, lay::kGangToggle.top + 7);
  EXPECT_EQ(Value(kGang), 0);
  DragThumb(left, kLeftInput, left.top - 20);
  EXPECT_EQ(Value(kLeftInput), 0);
  EXPECT_EQ(Value(kRightInput), -1500);
  EXPECT_EQ(page.Text(kLeftInput), "0.0");
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST_F(OrvanePage, ThresholdPointersReleaseAndCeilingFollowMouseAndKeys) {
  const lay::PointerPlace& threshold = lay::kPointers[0];
  const lay::PointerPlace& second = lay::kPointers[1];
  const lay::PointerPlace& ceiling = lay::kPointers[2];
  ASSERT_EQ(threshold.parameter, kThreshold);
  ASSERT_EQ(second.parameter, kThresholdRight);
  ASSERT_EQ(ceiling.parameter, kCeiling);

  // Each pointer of the threshold pair has a parameter of its own.
  DragThumb(threshold.rect, kThreshold, threshold.rect.Bottom() + 20);
  EXPECT_EQ(Value(kThreshold), -3000);
  EXPECT_EQ(Value(kThresholdRight), -200);
  DragThumb(second.rect, kThresholdRight, second.rect.top + kThumbHeight / 2 +
                                              (second.rect.height - kThumbHeight) / 3);
  EXPECT_NEAR(Value(kThresholdRight), -1000, 20);
  EXPECT_EQ(Value(kThreshold), -3000);
  EXPECT_EQ(DifferingFromNative(), 0);

  // The keys come through the module's hook to the fader last pressed.
  EXPECT_NE(GetFocus(), page.Editor());
  gui::Key(VK_HOME);
  EXPECT_EQ(Value(kThresholdRight), 0);
  gui::Key(VK_END);
  EXPECT_EQ(Value(kThresholdRight), -3000);

  // SLOW at the top: the largest Release, and its read-out says so.
  DragThumb(lay::kReleaseFader, kRelease, lay::kReleaseFader.top - 20);
  EXPECT_EQ(Value(kRelease), 100000);
  EXPECT_EQ(page.Text(kRelease), "1000");
  EXPECT_EQ(DifferingFromNative(), 0);
  gui::Key(VK_END);
  EXPECT_EQ(Value(kRelease), 1);
  EXPECT_EQ(page.Text(kRelease), "0.01");
  // A held key moves it one step, not one per repeat.
  for (int i = 0; i < 5; ++i) gui::KeyDown(VK_PRIOR);
  gui::KeyUp(VK_PRIOR);
  EXPECT_NEAR(page.Position(kRelease), 0.1f, 0.002f);
  EXPECT_EQ(DifferingFromNative(), 0);

  // The ceiling: a click a quarter of the way down, then Ctrl holds it.
  ClickAt(ceiling.rect.left + 8,
          ceiling.rect.top + kThumbHeight / 2 + (ceiling.rect.height - kThumbHeight) / 4);
  EXPECT_NEAR(Value(kCeiling), -750, 20);
  const int before = Value(kCeiling);
  gui::MoveTo(page.At(ceiling.rect.left + 8, ceiling.rect.Bottom() - 3));
  gui::KeyDown(VK_CONTROL);
  gui::LeftDown();
  gui::LeftUp();
  gui::KeyUp(VK_CONTROL);
  EXPECT_EQ(Value(kCeiling), before);
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST_F(OrvanePage, SwitchesSetTheirValues) {
  ClickAt(71 + 19, 73 + 7);  // SOFT
  EXPECT_EQ(Value(kKnee), kKneeSoft);
  ClickAt(257 + 12, 36 + 5);  // YES
  EXPECT_EQ(Value(kDither), kDitherOn);
  EXPECT_EQ(DifferingFromNative(), 0);
  ClickAt(288, 36 + 5);  // between YES and NO: nothing
  EXPECT_EQ(Value(kDither), kDitherOn);
  ClickAt(29 + 20, 73 + 7);  // HARD
  EXPECT_EQ(Value(kKnee), kKneeHard);
  ClickAt(295 + 8, 36 + 5);  // NO
  EXPECT_EQ(Value(kDither), kDitherOff);
  ClickAt(lay::kGangToggle.left + 20, lay::kGangToggle.top + 7);
  EXPECT_EQ(Value(kGang), 0);
  ClickAt(lay::kGangToggle.left + 20, lay::kGangToggle.top + 7);
  EXPECT_EQ(Value(kGang), 1);
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST(OrvanePageLifetime, TwoHundredOpensAndClosesLeaveNothingBehind) {
  const ModuleCopy& copy = Orvane();
  ASSERT_TRUE(copy.error.empty()) << copy.error;
  ExpectPageCyclesLeaveNothing(*copy.module, copy.handle, CLSID_OrvanePropertyPage);
}

}  // namespace
}  // namespace velmora::wine_test
