// Swirlen's page driven like a person in the platform's property frame:
// sliders dragged, every switch clicked, values typed into the popups and
// F1 over the sliders. What the user did is read back through the filter's
// parameter interface, and what the page shows from the screen.
#include <gtest/gtest.h>

#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_help.h"
#include "help_recorder.h"
#include "shell/win/help_call.h"
#include "swirlen_page_fixture.h"

namespace velmora::wine_test {
namespace {

using namespace swirlen;

// Control id of the edit box inside an entry popup. OpenEntry recognises the popup as the dialog
// that has this child.
constexpr int kEntryEdit = 1044;

// Each readout id is its slider's id plus one, from 1030/1031 to 1047/1048. The texts are the
// default fields scaled: Dry -10 shows as "-1.0", Rate 10 as "0.10" and Feedback 60 as "60".
TEST_F(SwirlenPageTest, OpensShowingTheFiltersSettings) {
  EXPECT_EQ(ReadoutText(1031), "-1.0");
  EXPECT_EQ(ReadoutText(1033), "-6.0");
  EXPECT_EQ(ReadoutText(1035), "60");
  EXPECT_EQ(ReadoutText(1039), "0.10");
  EXPECT_EQ(ReadoutText(1041), "4.0");
  EXPECT_EQ(ReadoutText(1043), "100");
  EXPECT_EQ(ReadoutText(1048), "0.0");
  for (const int slider : {1030, 1032, 1034, 1038, 1040, 1042, 1047}) {
    EXPECT_TRUE(ThumbShown(slider)) << "thumb of " << slider;
  }
  EXPECT_TRUE(LampTurns(kDryInvertSwitch, false));
  EXPECT_TRUE(LampTurns(kWetInvertSwitch, true));
  EXPECT_TRUE(LampTurns(kFeedbackInvertSwitch, true));
  EXPECT_TRUE(LampTurns(kTimes10Switch, false));
  EXPECT_TRUE(LampTurns(kStereoSwitch, true));  // a mono input, Stereo 1
  EXPECT_TRUE(LampTurns(kMonoSwitch, false));
  EXPECT_TRUE(LampTurns(kBypassSwitch, false));
  EXPECT_TRUE(LampTurns(kClipLamp, false));
  // Every ring black before the first levels arrive.
  const Pixels shown = CaptureClient(page);
  for (const page::RingSpec& r : PanelLayout().rings->rings) {
    EXPECT_EQ(shown.At(r.left + 2, (r.top + r.bottom) / 2), 0u) << "ring at " << r.left;
  }
}

TEST_F(SwirlenPageTest, DraggingASliderMovesItsFieldAndItsReadout) {
  const POINT feedback = ThumbCentre(1034);
  // A 25 px drag to the left must bring Feedback from its default of 60 to below 40.
  person::Drag(feedback, {feedback.x - 25, feedback.y});
  ASSERT_TRUE(WaitUntil([&] { return Field(kFeedback) < 40; })) << Field(kFeedback);
  Settle(100);
  // The Feedback readout shows the field as a plain integer.
  EXPECT_EQ(ReadoutText(1035), std::to_string(Field(kFeedback)));
  EXPECT_TRUE(ThumbShown(1034));

  // Vertical: down is quieter; the field is minus the position.
  const POINT dry = ThumbCentre(1030);
  // An 80 px drag runs the thumb to the bottom, where the field is -600 and the readout shows
  // "-Inf.". Wet must stay at its default of -60.
  person::Drag(dry, {dry.x, dry.y + 80});
  ASSERT_TRUE(WaitField(kDry, -600)) << Field(kDry);
  Settle(100);
  EXPECT_EQ(ReadoutText(1031), "-Inf.");
  EXPECT_TRUE(ThumbShown(1030));
  EXPECT_EQ(Field(kWet), -60);
}

TEST_F(SwirlenPageTest, EverySwitchDoesWhatItSays) {
  // Each click is followed by 150 ms, so the field and lamp are read after the page has handled
  // it.
  const auto click = [&](int id) {
    person::Click(LampCentre(id));
    Settle(150);
  };
  const struct {
    int id;
    int field;
  } toggles[] = {{kDryInvertSwitch, kDryInvert},
                 {kWetInvertSwitch, kWetInvert},
                 {kFeedbackInvertSwitch, kFeedbackInvert},
                 {kBypassSwitch, kBypass}};
  // Each toggle flips its field between 0 and 1, and its lamp must be lit exactly when the field
  // is now 1. Wet invert and Feedback invert start lit, so they go dark here.
  for (const auto& t : toggles) {
    const int before = Field(t.field);
    click(t.id);
    EXPECT_EQ(Field(t.field), 1 - before) << t.id;
    EXPECT_TRUE(LampTurns(t.id, before == 0)) << t.id;
  }

  click(kTimes10Switch);
  EXPECT_EQ(Field(kFrequencyX10), 1);
  // With ×10 on, the Frequency readout goes from 100 to "1000".
  EXPECT_EQ(ReadoutText(1043), "1000");
  EXPECT_TRUE(LampTurns(kTimes10Switch, true));

  click(kEnhanceSwitch);
  EXPECT_EQ(Field(kEnhance), 1);
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, true));
  // MONO: the output is mono, so ENHANCE goes dark though it stays on.
  click(kMonoSwitch);
  EXPECT_EQ(Field(kStereo), 0);
  EXPECT_TRUE(LampTurns(kMonoSwitch, true));
  EXPECT_TRUE(LampTurns(kStereoSwitch, false));
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, false));
  EXPECT_EQ(Field(kEnhance), 1);
  click(kStereoSwitch);
  EXPECT_EQ(Field(kStereo), 1);
  EXPECT_TRUE(LampTurns(kStereoSwitch, true));
  EXPECT_TRUE(LampTurns(kEnhanceSwitch, true));

  // The name plate opens the about box.
  person::Click(LampCentre(kNamePlate));
  HWND about = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (about = DialogTitled("About Swirlen")) != nullptr; }));
  SaveScreenshot(about, "swirlen-about-box");
  // Cancel must close the about box and destroy its window.
  PressButton(about, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
}

// Fixture for the popups that open when a readout is clicked.
class SwirlenEntryTest : public SwirlenPageTest {
 protected:
  // Clicks a read-out, waits for the popup and checks where it opened.
  HWND OpenEntry(int readout, std::string* text) {
    const page::ReadoutSpec* spec = nullptr;
    // The readout's spec is looked up by id. With no match the method returns null, so the
    // caller's ASSERT_NE fails instead of clicking at random.
    for (const page::ReadoutSpec& r : PanelLayout().readouts) {
      if (r.id == readout) spec = &r;
    }
    if (spec == nullptr) return nullptr;
    person::Click(
        At(spec->place.x + spec->place.width / 2, spec->place.y + spec->place.height / 2));
    HWND popup = nullptr;
    if (!WaitUntil([&] { return (popup = DialogWithChild(kEntryEdit)) != nullptr; }))
      return nullptr;
    RECT placed{};
    GetWindowRect(popup, &placed);
    // At gives coordinates in the same space GetWindowRect reports, so the popup's top-left corner
    // must sit 4 px up and to the left of the spec's entryAt.
    const POINT corner = At(spec->entryAt.x - 4, spec->entryAt.y - 4);
    EXPECT_EQ(placed.left, corner.x) << "popup of " << readout;
    EXPECT_EQ(placed.top, corner.y) << "popup of " << readout;
    Settle(150);
    *text = TextOf(GetDlgItem(popup, kEntryEdit));
    return popup;
  }
  // Types the text, then presses Return by default or Escape. Either key must close the popup.
  void Enter(HWND popup, const std::string& typed, WORD key = VK_RETURN) {
    person::Type(typed);
    person::Key(key);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(popup); })) << "the popup stayed open";
    Settle(150);
  }
};

// Typing 501 goes past 500, so ×10 is set and the field becomes 50, shown as 500. Typing 5000
// gives field 500. Typing 320 fits without ×10, so ×10 turns off and the field takes 320.
TEST_F(SwirlenEntryTest, TypedFrequenciesSetTimes10FromFiveHundredAndOne) {
  std::string text;
  HWND popup = OpenEntry(1043, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "100");
  SaveScreenshot(popup, "swirlen-entry-popup");
  Enter(popup, "501");
  EXPECT_EQ(Field(kFrequencyX10), 1);
  EXPECT_EQ(Field(kFrequency), 50);
  EXPECT_EQ(ReadoutText(1043), "500");
  EXPECT_TRUE(LampTurns(kTimes10Switch, true));

  popup = OpenEntry(1043, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "500");
  Enter(popup, "5000");
  EXPECT_EQ(Field(kFrequency), 500);
  EXPECT_EQ(ReadoutText(1043), "5000");
  EXPECT_TRUE(ThumbShown(1042));

  popup = OpenEntry(1043, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "320");
  EXPECT_EQ(Field(kFrequencyX10), 0);
  EXPECT_EQ(Field(kFrequency), 320);
  EXPECT_TRUE(LampTurns(kTimes10Switch, false));
}

// Rates are stored as the value times 100, so 0.29 gives 29. Levels are stored as the value times
// 10: -20 gives -200, 6 gives 60 and -3.5 gives -35. Dry at -60 is stored as -600 and shown as
// "-Inf.".
TEST_F(SwirlenEntryTest, RatesTakeTwoDecimalsAndLevelsOne) {
  std::string text;
  HWND popup = OpenEntry(1039, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "0.10");
  Enter(popup, "0.29");
  EXPECT_EQ(Field(kRate), 29);
  EXPECT_EQ(ReadoutText(1039), "0.29");
  popup = OpenEntry(1039, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "0.29");
  Enter(popup, "0.57");
  EXPECT_EQ(Field(kRate), 57);
  popup = OpenEntry(1039, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "25");  // above the range: 10.00
  EXPECT_EQ(Field(kRate), 1000);
  EXPECT_EQ(ReadoutText(1039), "10.00");

  popup = OpenEntry(1048, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "0.0");
  Enter(popup, "-20");
  EXPECT_EQ(Field(kGain), -200);
  EXPECT_EQ(ReadoutText(1048), "-20.0");

  popup = OpenEntry(1031, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "-1.0");
  Enter(popup, "-60");
  EXPECT_EQ(Field(kDry), -600);
  EXPECT_EQ(ReadoutText(1031), "-Inf.");
  EXPECT_TRUE(ThumbShown(1030));

  popup = OpenEntry(1041, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "4.0");
  Enter(popup, "6");
  EXPECT_EQ(Field(kDepth), 60);
  EXPECT_EQ(ReadoutText(1041), "6.0");

  // Escape leaves everything as it was.
  const SwirlenBlock before = Block();
  popup = OpenEntry(1035, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "60");
  Enter(popup, "12", VK_ESCAPE);
  EXPECT_EQ(Block(), before);
  popup = OpenEntry(1033, &text);
  ASSERT_NE(popup, nullptr);
  // An ordinary entry after the cancelled one still applies.
  Enter(popup, "-3.5");
  EXPECT_EQ(Field(kWet), -35);
}

TEST_F(SwirlenPageTest, F1OverASliderOpensItsTopic) {
  // The recorder captures help calls. The expected file is the help file found beside the loaded
  // module's path.
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  char expected[kMaxHelpPath] = {};
  ASSERT_TRUE(
      win::HelpFileBeside(GetModuleHandleW(SwirlenModule().Path().c_str()), kHelpFile, expected));
  const struct {
    int control;
    std::uint32_t topic;
  } cases[] = {{1030, 140}, {1032, 130}, {1034, 180}, {1038, 190},
               {1040, 200}, {1042, 210}, {1047, 230}};
  // The block is taken before the clicks, so the final check can tell whether pressing a thumb
  // moved a slider.
  const SwirlenBlock before = Block();
  for (const auto& c : cases) {
    recorder.Clear();
    person::Click(ThumbCentre(c.control));  // on the thumb: the slider takes the focus
    Settle(100);
    person::Key(VK_F1);
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000))
        << "no help for " << c.control;
    // Only the last request since Clear is checked. It must be a context call for the slider's
    // topic in that file.
    const HelpRequest& request = recorder.Requests().back();
    EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT)) << c.control;
    EXPECT_EQ(request.data, c.topic) << c.control;
    EXPECT_EQ(request.file, expected);
  }
  EXPECT_EQ(Block(), before) << "pressing a thumb moved it";

  recorder.Clear();
  // Closing the frame must send HELP_QUIT for the same file. page is cleared because its window
  // closed along with the frame.
  ASSERT_TRUE(frame->Close());
  frame.reset();
  page = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000));
  EXPECT_EQ(recorder.Requests().back().command, static_cast<UINT>(HELP_QUIT));
  EXPECT_EQ(recorder.Requests().back().file, expected);
}

}  // namespace
}  // namespace velmora::wine_test
