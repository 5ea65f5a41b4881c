// Tavelin's page in a real window, driven like a person: what it shows
// against the portable drawing, faders dragged and clicked, lamps, keys
// through the module's keyboard hook, typed values and F1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "effects/tavelin/tavelin_fields.h"
#include "effects/tavelin/tavelin_layout.h"
#include "gui_input.h"
#include "help_recorder.h"
#include "screen_pixels.h"
#include "tavelin_page_fixture.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = tavelin::layout;
using namespace tavelin;

class TavelinPage : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(page.Ok()) << page.Error(); }

  // Every pixel of the window against the panel drawn natively with the
  // filter's settings.
  int DifferingFromNative() {
    gui::Pump(150);  // the last changes shown, the needle at rest
    const Pixels shown = CaptureClient(page.Editor());
    if (shown.width != lay::kPanelWidth || shown.height != lay::kPanelHeight) return -1;
    const editor::EditorSurface native = NativePanel(page.Record());
    return DifferingPixels(shown, native, native.Bounds());
  }
  int Value(int id) { return page.Value(id); }
  float Position(int id) {
    float position = -1.0f;
    page.Parameters()->GetPosition(id, &position);
    return position;
  }
  std::string Readout(int id) {
    char text[32] = {};
    page.Parameters()->GetText(id, 0, text, sizeof text);
    return text;
  }
  // The middle of a vertical fader's thumb.
  POINT VerticalThumb(const lay::FaderPlace& place) {
    const int travel = place.rect.height - 9;
    const int y = place.rect.top + static_cast<int>(std::lround((1.0 - Position(place.parameter)) * travel));
    return page.At(place.rect.left + 10, y + 4);
  }
  static const lay::FaderPlace& Fader(Parameter id) {
    for (const lay::FaderPlace& place : lay::kFaders)
      if (place.parameter == id) return place;
    return lay::kFaders[0];
  }
  static bool MenuShown() { return FindWindowA("#32768", nullptr) != nullptr &&
                                   IsWindowVisible(FindWindowA("#32768", nullptr)); }

  gui::UiThread ui;
  TavelinPageSession page{ui};
};

TEST_F(TavelinPage, ShowsExactlyWhatThePanelDraws) {
  char name[64] = {};
  GetClassNameA(page.Editor(), name, sizeof name);
  EXPECT_STREQ(name, "EditorWindowClass");
  RECT client{};
  GetClientRect(page.Editor(), &client);
  EXPECT_EQ(client.right, 650);
  EXPECT_EQ(client.bottom, 135);
  EXPECT_EQ(DifferingFromNative(), 0);

  PROPPAGEINFO info{};
  ASSERT_EQ(page.Page()->GetPageInfo(&info), S_OK);
  EXPECT_STREQ(info.pszTitle, L"Tavelin");
  EXPECT_EQ(info.size.cx, 650);
  EXPECT_EQ(info.size.cy, 135);
  CoTaskMemFree(info.pszTitle);
  EXPECT_EQ(page.Page()->IsPageDirty(), S_FALSE);
}

TEST_F(TavelinPage, DraggingRatioToTheTopStoresTheMaximumAndShowsIt) {
  const lay::FaderPlace& ratio = Fader(kRatio);
  const float start = Position(kRatio);
  const POINT thumb = VerticalThumb(ratio);
  gui::MoveTo(thumb);
  gui::LeftDown();
  // The value jumps to the pointer, which is on the thumb: it stays within
  // a pixel's step.
  EXPECT_NEAR(Position(kRatio), start, 1.0f / 61);
  for (int y = thumb.y - 10; y > thumb.y - 80; y -= 10) gui::MoveTo({thumb.x, y});
  gui::LeftUp();
  EXPECT_EQ(Value(kRatio), 3000);
  EXPECT_EQ(Readout(kRatio), "30");
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST_F(TavelinPage, ClickingAFaderMovesItAndKeysMoveItFurther) {
  const lay::FaderPlace& attack = Fader(kAttack);
  gui::Click(page.At(attack.rect.left + 10, attack.rect.top + 4 + (attack.rect.height - 9) / 2));
  EXPECT_NEAR(Position(kAttack), 0.5f, 0.02f);
  // The keys come through the module's hook: the editor window has no focus.
  EXPECT_NE(GetFocus(), page.Editor());
  gui::Key(VK_HOME);
  EXPECT_EQ(Value(kAttack), 50000);
  gui::Key(VK_END);
  EXPECT_EQ(Value(kAttack), 10);
  // A held key moves it one step, not one per repeat.
  gui::Key(VK_HOME);
  for (int i = 0; i < 6; ++i) gui::KeyDown(VK_NEXT);
  gui::KeyUp(VK_NEXT);
  EXPECT_NEAR(Position(kAttack), 0.9f, 0.002f);
  EXPECT_EQ(DifferingFromNative(), 0);

  // With Ctrl held a click does not move the fader.
  const float before = Position(kAttack);
  gui::MoveTo(page.At(attack.rect.left + 10, attack.rect.Bottom() - 3));
  gui::KeyDown(VK_CONTROL);
  gui::LeftDown();
  gui::LeftUp();
  gui::KeyUp(VK_CONTROL);
  EXPECT_FLOAT_EQ(Position(kAttack), before);
}

TEST_F(TavelinPage, TheLampsSetTheirValues) {
  gui::Click(page.At(577 + 9, 80 + 6));  // OFF
  EXPECT_EQ(Value(kMeterMode), kMeterOff);
  gui::Click(page.At(577 + 9, 36 + 6));  // GR
  EXPECT_EQ(Value(kMeterMode), kMeterGain);
  gui::Click(page.At(234 + 8, 89 + 10));  // HARD
  EXPECT_EQ(Value(kKnee), kKneeHard);
  gui::Click(page.At(93 + 12, 84 + 4));  // PEAK
  EXPECT_EQ(Value(kDetector), kDetectorPeak);
  gui::Click(page.At(342 + 5, 47 + 17));  // AUTO
  EXPECT_EQ(Value(kAutoRelease), 1);
  gui::Click(page.At(414 + 8, 107 + 4));  // WALL
  EXPECT_EQ(Value(kWall), 1);
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST_F(TavelinPage, AReadOutTakesATypedValue) {
  const lay::FaderPlace& ratio = Fader(kRatio);
  const POINT readout = page.At(ratio.readout.left + 14, ratio.readout.top + 7);
  gui::Click(readout);
  for (int i = 0; i < 8; ++i) gui::Key(VK_BACK);
  gui::Key('4');
  gui::Key(VK_DECIMAL);
  gui::Key('5');
  gui::Key(VK_RETURN);
  EXPECT_EQ(Value(kRatio), 450);

  // Escape leaves the value as it was.
  gui::Click(readout);
  gui::Key('9');
  gui::Key(VK_ESCAPE);
  EXPECT_EQ(Value(kRatio), 450);
  EXPECT_EQ(DifferingFromNative(), 0);
}

TEST_F(TavelinPage, ARightClickWhileTheLeftButtonIsHeldIsIgnored) {
  gui::MoveTo(page.At(8, 8));
  gui::LeftDown();
  gui::RightDown();
  gui::RightUp();
  gui::Pump(300);
  EXPECT_FALSE(MenuShown());
  gui::LeftUp();

  gui::MoveTo(page.At(8, 8));
  gui::RightDown();
  gui::RightUp();
  EXPECT_TRUE(gui::PumpUntil(MenuShown));
  gui::Key(VK_ESCAPE);
  EXPECT_TRUE(gui::PumpUntil([] { return !MenuShown(); }));
}

TEST_F(TavelinPage, F1OpensTheTopicUnderThePointerAndClosingQuitsHelp) {
  HelpRecorder help;
  ASSERT_TRUE(help.Ready());
  gui::MoveTo(VerticalThumb(Fader(kRatio)));
  gui::Key(VK_F1);
  gui::MoveTo(page.At(5, 125));
  gui::Key(VK_F1);
  ASSERT_TRUE(gui::PumpUntil([&] { return help.Requests().size() >= 2; }));
  EXPECT_EQ(help.Requests()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(help.Requests()[0].data, 240u);
  EXPECT_EQ(help.Requests()[1].data, 100u);
  const std::string& file = help.Requests()[0].file;
  EXPECT_EQ(file.substr(file.size() - 7), "duo.HLP");

  page.Close();
  ASSERT_TRUE(gui::PumpUntil([&] { return help.Requests().size() >= 3; }));
  EXPECT_EQ(help.Requests().back().command, static_cast<UINT>(HELP_QUIT));
}

}  // namespace
}  // namespace velmora::wine_test
