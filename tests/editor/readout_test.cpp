// The numeric read-out: its LED text, and edit mode with its caret, keys,
// length limit, blink and the ways out of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/fader.h"
#include "editor/numeric_readout.h"
#include "editor/panel_fonts.h"
#include "editor/virtual_keys.h"
#include "editor_test_support.h"

namespace velmora::editor {
namespace {

using testing::NumberLink;
using testing::RecordingHost;

// The read-out's LED colour. The first test finds its third component in pixel byte 0 and its
// first component in byte 2.
constexpr Colour kLed{58, 193, 248, 255};

class Readout : public ::testing::Test {
 protected:
  // The fields are built in declaration order, so host and link already exist when Parts() takes
  // their addresses for the read-out. The font picture is 65 by 7 with every index 255, so each
  // glyph pixel is fully lit.
  Readout()
      : font(MakeFont(kLedFont,
                      testing::GreyPicture(65, 7, std::vector<std::uint8_t>(65 * 7, 255)))),
        readout(Parts(), &font, kLed) {
    // Sets the position of parameter 3, the parameter that Parts() binds the read-out to.
    link.positions[3] = 0.5f;  // reads "50"
  }
  // The rect reads {left, top, width, height}: a 20 by 15 read-out at (40, 20), over a 100 by 60
  // backdrop that matches the host's surface.
  ControlParts Parts() {
    ControlParts parts;
    parts.host = &host;
    parts.link = &link;
    parts.parameter = 3;
    parts.rect = {40, 20, 20, 15};
    parts.background = testing::Backdrop(100, 60);
    return parts;
  }
  // Each key must be taken while editing. A Key() that returns false fails the test.
  void Type(std::initializer_list<std::int32_t> keys) {
    for (const std::int32_t key : keys) EXPECT_TRUE(readout.Key(key));
  }
  // Sends only the left press, with no release and Ctrl not held.
  void Click(std::int32_t x, std::int32_t y) { readout.Mouse(x, y, kLeftDown, false); }

  RecordingHost host{100, 60};
  NumberLink link;
  BitmapFont font;
  NumericReadout readout;
};

TEST_F(Readout, ShowsTheReadoutTextCentredInItsColour) {
  // The test of 5 + 5 = 10 pixels starts at 40 + (20 - 10) / 2 = 45. Its rows start at 20 + (15 -
  // 7) / 2 = 24.
  readout.Refresh();
  // "50": 5 + 5 pixels, centred in 20: from x = 45; 7 rows centred in 15: from y = 24.
  const std::uint8_t* lit = host.Surface().Pixel(45, 24);
  EXPECT_EQ(lit[0], 248);  // an 8-bit font takes the colour backwards
  EXPECT_EQ(lit[2], 58);
  // One pixel left of the text and one row above it keep the backdrop's 200.
  EXPECT_EQ(host.Surface().Pixel(44, 24)[2], 200);  // background
  EXPECT_EQ(host.Surface().Pixel(45, 23)[2], 200);
  // Outside edit mode the read-out refuses keys.
  EXPECT_FALSE(readout.Key(keys::kDigit0));
}

TEST_F(Readout, AClickEntersEditModeWithTheCaretAtTheEnd) {
  // (41, 21) lies just inside the read-out's rect.
  Click(41, 21);
  ASSERT_TRUE(readout.Editing());
  EXPECT_EQ(readout.EditText(), "12.5");
  // Caret 4 is the boundary after the last of the four characters.
  EXPECT_EQ(readout.Caret(), 4u);
  // The field outgrows the read-out by 8 pixels on each side (32 + 36 = 68 = 60 + 8) and by 2
  // pixels above and below (18 + 19 = 37 = 35 + 2).
  EXPECT_EQ(host.copies.back(), (Rect{32, 18, 36, 19}));
  // The white field, the black text and the caret.
  const EditorSurface& s = host.Surface();
  // These are the field's first and last pixels.
  EXPECT_EQ(testing::PixelAt(s, 32, 18), (std::array<std::uint8_t, 3>{255, 255, 255}));
  EXPECT_EQ(testing::PixelAt(s, 67, 36), (std::array<std::uint8_t, 3>{255, 255, 255}));
  const std::int32_t caret = readout.CaretX();
  // The caret sits after the glyphs "1", "2", "." and "5", which are 5, 5, 3 and 5 pixels wide.
  EXPECT_EQ(caret, readout.EditTextX() + 5 + 5 + 3 + 5);
  for (std::int32_t y = 23; y <= 32; ++y)
    EXPECT_EQ(testing::PixelAt(s, caret, y), (std::array<std::uint8_t, 3>{0, 0, 0})) << y;
  // The caret starts one row below row 22, which stays white.
  EXPECT_EQ(testing::PixelAt(s, caret, 22), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

TEST_F(Readout, ClicksPlaceTheCaretAtTheNearestBoundary) {
  Click(45, 25);
  const std::int32_t x = readout.EditTextX();  // "12.5": 5, 5, 3, 5
  Click(x - 3, 25);
  EXPECT_EQ(readout.Caret(), 0u);
  // "1" covers x to x + 4 and "2" covers x + 5 to x + 9. A click left of the middle of "2" gives
  // boundary 1, and a click right of it gives boundary 2.
  Click(x + 6, 25);  // in the first half of "2"
  EXPECT_EQ(readout.Caret(), 1u);
  Click(x + 8, 25);  // in its second half
  EXPECT_EQ(readout.Caret(), 2u);
  // The text ends at x + 18, so the caret goes to the end and edit mode stays on.
  Click(x + 25, 25);  // past the text, still in the field
  EXPECT_EQ(readout.Caret(), 4u);
  EXPECT_TRUE(readout.Editing());
}

TEST_F(Readout, KeysEditTheTextAtTheCaret) {
  Click(45, 25);
  // Trace from "12.5", caret 4. Home and minus give "-12.5"; End and Backspace give "-12."; numpad
  // 7 gives "-12.7". Two Lefts and Delete drop the "." and leave "-127", then comma types a "."
  // back. Right, minus, decimal, period and 9 follow. 'Q' is taken but inserts nothing.
  Type({keys::kHome, keys::kSubtract, keys::kEnd, keys::kBackspace, keys::kNumpad0 + 7, keys::kLeft,
        keys::kLeft, keys::kDelete, keys::kComma, keys::kRight, keys::kMinus, keys::kDecimal,
        keys::kPeriod, keys::kDigit0 + 9, 'Q'});
  EXPECT_EQ(readout.EditText(), "-12.7-..9");
  EXPECT_EQ(readout.Caret(), 9u);
  // Ten Lefts from caret 9 stop at 0, and Backspace at 0 removes nothing.
  Type({keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft, keys::kLeft,
        keys::kLeft, keys::kLeft, keys::kLeft, keys::kBackspace});
  EXPECT_EQ(readout.Caret(), 0u);
  EXPECT_EQ(readout.EditText(), "-12.7-..9");
}

TEST_F(Readout, ThirtyTwoCharactersAtMost) {
  Click(45, 25);
  // Only 28 of the 40 presses fit after "12.5", yet each one is still reported as taken.
  for (int i = 0; i < 40; ++i) EXPECT_TRUE(readout.Key(keys::kDigit0 + 1));
  EXPECT_EQ(readout.EditText().size(), 32u);
  EXPECT_EQ(readout.EditText(), "12.5" + std::string(28, '1'));
  // A long text scrolls so the caret stays inside the field.
  const Rect field = readout.Field();
  // The text scrolls so the caret stays between field.left + 1 and Right() - 2, at either end of
  // the text.
  EXPECT_GE(readout.CaretX(), field.left + 1);
  EXPECT_LE(readout.CaretX(), field.Right() - 2);
  Type({keys::kHome});
  EXPECT_GE(readout.CaretX(), field.left + 1);
  EXPECT_LE(readout.CaretX(), field.Right() - 2);
}

TEST_F(Readout, EscapeAndClicksOutsideLeaveWithoutApplying) {
  Click(45, 25);
  Type({keys::kDigit0 + 3, keys::kEscape});
  EXPECT_FALSE(readout.Editing());
  EXPECT_TRUE(link.appliedTexts.empty());
  EXPECT_EQ(link.writes, 0);
  // When the field goes, the backdrop's 200 comes back at the field's corner.
  EXPECT_EQ(host.Surface().Pixel(32, 18)[2], 200);  // the field is gone

  Click(45, 25);
  // A press outside the field, like Escape, leaves without applying.
  Click(5, 5);
  EXPECT_FALSE(readout.Editing());
  Click(45, 25);
  // Losing focus is the third way out. None of the three reaches the link.
  readout.FocusChange(0, true);
  EXPECT_FALSE(readout.Editing());
  EXPECT_TRUE(link.appliedTexts.empty());
}

TEST_F(Readout, EnterAppliesTheTextAndTellsTheFollowedFader) {
  auto thumb = testing::Picture(20, 9, [](auto, auto) { return Colour{1, 2, 3, 255}; });
  ControlParts faderParts = Parts();
  // The fader shares parameter 3 with the read-out but has its own rect.
  faderParts.rect = {70, 0, 20, 60};
  Fader fader(faderParts, thumb);
  readout.Follow(fader);
  Click(45, 25);
  // Backspace drops the "5" from "12.5", 8 makes "12.8", and Return applies it.
  Type({keys::kBackspace, keys::kDigit0 + 8, keys::kReturn});
  EXPECT_FALSE(readout.Editing());
  ASSERT_EQ(link.appliedTexts.size(), 1u);
  // The link gets the typed text exactly as edited.
  EXPECT_EQ(link.appliedTexts[0], "12.8");
  // The fader's whole rect is the last area copied, so it redrew after the read-out applied its
  // text.
  EXPECT_EQ(host.copies.back(), (Rect{70, 0, 20, 60}));  // the fader redrew
}

TEST_F(Readout, CaretBlinksWithTheSystemPeriodAndShowsAfterAKey) {
  // A blink period of 500 gives 500 / 50 = 10 ticks per phase.
  host.blinkTime = 500;  // ten ticks of 50 ms
  Click(45, 25);
  for (int i = 0; i < 9; ++i) readout.TimerTick();
  EXPECT_TRUE(readout.CaretVisible());
  const std::size_t copies = host.copies.size();
  readout.TimerTick();
  EXPECT_FALSE(readout.CaretVisible());
  // Hiding the caret costs exactly one more copy to the host.
  EXPECT_EQ(host.copies.size(), copies + 1);
  // With the caret hidden, the white field shows in its column.
  EXPECT_EQ(host.Surface().Pixel(readout.CaretX(), 25)[0], 255);
  for (int i = 0; i < 5; ++i) readout.TimerTick();
  // Five ticks into the hidden phase, a key shows the caret again and restarts the count. A full
  // ten ticks then pass before it hides.
  Type({keys::kLeft});
  EXPECT_TRUE(readout.CaretVisible());
  for (int i = 0; i < 9; ++i) readout.TimerTick();
  EXPECT_TRUE(readout.CaretVisible());
  readout.TimerTick();
  EXPECT_FALSE(readout.CaretVisible());

  CaretBlink fast;
  // A period of 20 is shorter than one 50 ms tick, so every Tick toggles the caret and reports a
  // change. The first Tick hides it.
  EXPECT_TRUE(fast.Tick(20));  // shorter than a tick: every tick
  EXPECT_FALSE(fast.Visible());
}

}  // namespace
}  // namespace velmora::editor
