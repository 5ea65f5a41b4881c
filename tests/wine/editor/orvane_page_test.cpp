// Orvane's page through its module in a real window, driven like a person:
// what it shows against the portable drawing, the ganged input faders, the
// pointer faders for the thresholds and the ceiling, release, the switches,
// keys through the module's hook, typed values, the comparison, the preset
// menu, F1, and many opens and closes leaving nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "effects/orvane/orvane_fields.h"
#include "effects/orvane/orvane_layout.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "gui_input.h"
#include "help_recorder.h"
#include "orvane_page_fixture.h"
#include "page_lifetime.h"
#include "preset_menu.h"
#include "screen_pixels.h"
#include "windows_seen.h"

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
    const Pixels shown = CaptureClient(page.Editor());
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
  EXPECT_TRUE(SaveScreenshot(CaptureClient(page.Editor()), "orvane-page-rest"));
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

// Pixels of a read-out lit in the LED colour's hue (blue above red), which
// the dark window behind the digits never is.
int LitInReadout(const Pixels& shown, const editor::Rect& readout) {
  int lit = 0;
  for (int y = readout.top; y < readout.Bottom(); ++y)
    for (int x = readout.left; x < readout.Right(); ++x) {
      const std::uint32_t rgb = shown.At(x, y);
      const int red = static_cast<int>(rgb >> 16 & 0xFF);
      const int blue = static_cast<int>(rgb & 0xFF);
      lit += blue > red + 60;
    }
  return lit;
}

TEST_F(OrvanePage, TheReadOutsShowTheirValuesAndTakeTypedOnes) {
  const editor::Rect& release = lay::kReleaseReadout;
  gui::Pump(150);
  const int restLit = LitInReadout(CaptureClient(page.Editor()), release);
  EXPECT_GT(restLit, 0) << "Release 1 is shown";
  for (const lay::InputPlace& input : lay::kInputs)
    EXPECT_GT(LitInReadout(CaptureClient(page.Editor()), input.readout), 0);

  // Typed into Release's read-out: the value, its text and the fader.
  const POINT at = page.At(release.left + release.width / 2, release.top + release.height / 2);
  gui::Click(at);
  for (int i = 0; i < 8; ++i) gui::Key(VK_BACK);
  gui::Key('2');
  gui::Key('5');
  gui::Key(VK_DECIMAL);
  gui::Key('5');
  gui::Key(VK_RETURN);
  EXPECT_EQ(Value(kRelease), 2550);
  EXPECT_EQ(page.Text(kRelease), "25.5");
  EXPECT_EQ(DifferingFromNative(), 0);
  EXPECT_GT(LitInReadout(CaptureClient(page.Editor()), release), restLit) << "four glyphs";
  // Escape leaves it as it was.
  gui::Click(at);
  gui::Key('9');
  gui::Key(VK_ESCAPE);
  EXPECT_EQ(Value(kRelease), 2550);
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

// The comparison through the filter's record: what a swap loads shows in
// every fader and read-out at once, and a SET button is lit only while it
// is held.
TEST_F(OrvanePage, TheComparisonShowsTheSideItLoads) {
  const auto centre = [](const lay::ItemPlace& item) {
    return POINT{item.rect.left + item.rect.width / 2, item.rect.top + 10};
  };
  const POINT setA = centre(lay::kCompareItems[0]);
  const POINT setB = centre(lay::kCompareItems[1]);
  const POINT swap = centre(lay::kCompareItems[2]);
  // Everything but the comparison's own buttons, which show the page's
  // state rather than the record's.
  const auto differing = [&] {
    gui::Pump(150);
    const Pixels shown = CaptureClient(page.Editor());
    const editor::EditorSurface native = NativeOrvanePanel(page.Record());
    return DifferingPixels(shown, native, native.Bounds()) -
           DifferingPixels(shown, native, lay::kCompareGroup);
  };

  // A swap before both sides are set does nothing.
  ClickAt(setA.x, setA.y);
  const std::vector<std::uint8_t> a = page.Record();
  ClickAt(swap.x, swap.y);
  EXPECT_EQ(page.Record(), a);

  DragThumb(lay::kReleaseFader, kRelease, lay::kReleaseFader.top - 20);
  DragThumb(lay::kPointers[0].rect, kThreshold, lay::kPointers[0].rect.Bottom() + 20);
  ClickAt(lay::kInputs[0].rect.left + 12, lay::kInputs[0].rect.Bottom() - 3);
  gui::MoveTo(page.At(setB.x, setB.y));
  gui::LeftDown();
  gui::Pump(150);
  const Pixels held = CaptureClient(page.Editor());
  gui::LeftUp();
  gui::Pump(150);
  const Pixels released = CaptureClient(page.Editor());
  int changed = 0;
  const editor::Rect& group = lay::kCompareGroup;
  for (int y = group.top; y < group.Bottom(); ++y)
    for (int x = group.left; x < group.Right(); ++x) changed += held.At(x, y) != released.At(x, y);
  EXPECT_GT(changed, 0) << "SET B is lit while held, and only then";
  const std::vector<std::uint8_t> b = page.Record();
  ASSERT_NE(a, b);
  EXPECT_EQ(page.Text(kRelease), "1000");

  ClickAt(swap.x, swap.y);
  ASSERT_TRUE(gui::PumpUntil([&] { return page.Record() == a; }));
  EXPECT_EQ(Value(kRelease), 100);
  EXPECT_EQ(Value(kThreshold), -200);
  EXPECT_EQ(page.Text(kLeftInput), "0.0");
  EXPECT_EQ(differing(), 0);
  ClickAt(swap.x, swap.y);
  ASSERT_TRUE(gui::PumpUntil([&] { return page.Record() == b; }));
  EXPECT_EQ(Value(kRelease), 100000);
  EXPECT_EQ(differing(), 0);
}

// The preset menu over the copy's own folder: Save writes the record as it
// is, Quick Load lists Orvane's presets only and brings one back to the
// engine and to every control.
TEST_F(OrvanePage, ThePresetMenuSavesAndQuickLoadsOrvanesRecords) {
  const ModuleCopy& copy = Orvane();
  RemovePresetFolderOf(copy);
  page.Parameters()->SetValue(kRelease, 2000);
  page.Parameters()->SetValue(kThreshold, -900);
  const std::vector<std::uint8_t> saved = page.Record();
  HWND dialog = OpenPresetDialog(page, kSaveItem);
  ASSERT_NE(dialog, nullptr);
  TypePresetName(dialog, "loud");
  gui::Key(VK_RETURN);
  ASSERT_TRUE(gui::WaitUntilGone(dialog));
  EXPECT_EQ(FileBytes(PresetFileOf(copy, "loud")), saved);
  EXPECT_EQ(saved.size(), 56u);
  // A compressor record of the other kind beside it is not offered.
  std::vector<std::uint8_t> other(68, 0);
  other[0] = 68;
  std::memcpy(&other[4], &IID_ITavelinParameters, 16);
  ASSERT_TRUE(PutFile(PresetFileOf(copy, "other"), other));

  page.Parameters()->SetValue(kRelease, 100);
  page.Parameters()->SetValue(kThreshold, -200);
  HWND quickLoad = OpenQuickLoadMenu(page);
  ASSERT_NE(quickLoad, nullptr);
  const HMENU items = gui::MenuOf(quickLoad);
  ASSERT_EQ(GetMenuItemCount(items), 1);
  EXPECT_EQ(gui::MenuItemText(items, 0), "loud");
  gui::Key(VK_ESCAPE);
  gui::Key(VK_ESCAPE);
  ASSERT_TRUE(gui::PumpUntil([] { return gui::MenuWindows().empty(); }));

  ASSERT_TRUE(QuickLoadPreset(page, "loud"));
  ASSERT_TRUE(gui::PumpUntil([&] { return Value(kRelease) == 2000; }));
  EXPECT_EQ(Value(kThreshold), -900);
  EXPECT_EQ(page.Record(), saved);
  EXPECT_EQ(DifferingFromNative(), 0);
  page.Close();
  RemovePresetFolderOf(copy);
}

TEST_F(OrvanePage, F1OpensTheTopicUnderThePointerAndClosingQuitsHelp) {
  HelpRecorder help;
  ASSERT_TRUE(help.Ready());
  const editor::Rect& bar = lay::kBars[2].rect;  // an attenuation bar
  const POINT places[] = {Thumb(lay::kReleaseFader, kRelease),
                          {bar.left + bar.width / 2, bar.top + 40},
                          {lay::kModeDisplay.left + 10, lay::kModeDisplay.top + 5},
                          {5, 330}};
  for (const POINT& place : places) {
    gui::MoveTo(page.At(place.x, place.y));
    gui::Key(VK_F1);
  }
  ASSERT_TRUE(gui::PumpUntil([&] { return help.Requests().size() >= std::size(places); }));
  const std::uint32_t topics[] = {140, 190, 190, 100};
  for (std::size_t i = 0; i < std::size(topics); ++i) {
    EXPECT_EQ(help.Requests()[i].command, static_cast<UINT>(HELP_CONTEXT)) << i;
    EXPECT_EQ(help.Requests()[i].data, topics[i]) << i;
  }
  const std::string& file = help.Requests()[0].file;
  EXPECT_EQ(file.substr(file.size() - 7), "duo.HLP");

  page.Close();
  ASSERT_TRUE(gui::PumpUntil([&] { return help.Requests().size() > std::size(places); }));
  EXPECT_EQ(help.Requests().back().command, static_cast<UINT>(HELP_QUIT));
}

TEST(OrvanePageLifetime, TwoHundredOpensAndClosesLeaveNothingBehind) {
  const ModuleCopy& copy = Orvane();
  ASSERT_TRUE(copy.error.empty()) << copy.error;
  ExpectPageCyclesLeaveNothing(*copy.module, copy.handle, CLSID_OrvanePropertyPage);
}

}  // namespace
}  // namespace velmora::wine_test
