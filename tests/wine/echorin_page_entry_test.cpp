// Echorin's page: values typed into the popup over each read-out, and F1
// over its controls reaching the help engine.
#include <gtest/gtest.h>

#include "echorin_page_fixture.h"
#include "gui/page_moves.h"
#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_help.h"
#include "help_recorder.h"
#include "shell/win/help_call.h"

namespace velmora::wine_test {
namespace {

using namespace echorin;

class EchorinEntryTest : public EchorinPageTest {
 protected:
  // Clicks a read-out and waits for the popup; its edit field's text.
  HWND OpenEntry(int readout, std::string* text) {
    for (const page::ReadoutSpec& r : PanelLayout().readouts) {
      if (r.id == readout) return OpenValueEntry(page, r.place, text);
    }
    return nullptr;
  }
  static void Enter(HWND popup, const std::string& typed, WORD key = VK_RETURN) {
    ConfirmValueEntry(popup, typed, key);
  }
};

TEST_F(EchorinEntryTest, TypedLevelsAreStoredInTenthsOfADecibel) {
  std::string text;
  HWND popup = OpenEntry(1016, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "0.0");
  SaveScreenScreenshot(page, "echorin-entry-popup");
  Enter(popup, "-12.5");
  EXPECT_EQ(Field(kMix), -125);
  EXPECT_EQ(ReadoutText(1016), "-12.5");
  EXPECT_TRUE(ThumbShown(1033));

  popup = OpenEntry(1005, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "-13.6");
  Enter(popup, "-75");  // below the range: -60.0, which is off
  EXPECT_EQ(Field(kLeftDelayLevel), -600);
  EXPECT_EQ(ReadoutText(1005), "-Inf.");

  popup = OpenEntry(1011, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "abc");  // no number: 0
  EXPECT_EQ(Field(kRightDelayLevel), 0);

  popup = OpenEntry(1041, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "-1.5");
  Enter(popup, "7.3");
  EXPECT_EQ(Field(kGain), 73);
  EXPECT_EQ(ReadoutText(1041), "7.3");
}

TEST_F(EchorinEntryTest, TypedTimesRaiseTheRangeAndSpinsAreWholeNumbers) {
  std::string text;
  HWND popup = OpenEntry(1006, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "484.0");
  Enter(popup, "700");
  EXPECT_EQ(Field(kLeftRange), 1);
  EXPECT_EQ(Field(kLeftTime), 10500);
  EXPECT_EQ(ReadoutText(1006), "700.0");
  EXPECT_TRUE(LampShown(1010, true));

  person::Click(LampCentre(1014));  // right x3
  ASSERT_TRUE(WaitField(kRightRange, 2));
  popup = OpenEntry(1009, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "1452.0");
  Enter(popup, "600");
  EXPECT_EQ(Field(kRightRange), 2);
  EXPECT_EQ(Field(kRightTime), 6000);

  popup = OpenEntry(1013, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "30");
  Enter(popup, "150");
  EXPECT_EQ(Field(kLeftSpin), 100);
  EXPECT_TRUE(ThumbShown(1035));

  // Escape leaves everything as it was.
  const EchorinBlock before = ReadBlock(graph.parameters.Get());
  popup = OpenEntry(1015, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "77", VK_ESCAPE);
  EXPECT_EQ(ReadBlock(graph.parameters.Get()), before);
  EXPECT_EQ(ReadoutText(1015), "30");
}

TEST_F(EchorinEntryTest, F1OverAControlOpensItsTopic) {
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  char expected[kMaxHelpPath] = {};
  ASSERT_TRUE(win::HelpFileBeside(GetModuleHandleW(EchorinModule::Instance().Path().c_str()),
                                  kHelpFile, expected));
  // Each control takes the focus when pressed (on its thumb, so nothing
  // moves), and F1 asks for help on the control with the focus.
  const struct {
    int control;
    std::uint32_t topic;
  } cases[] = {{1033, 30}, {1032, 40}, {1034, 50}, {1039, 60}, {1035, 80}, {2000, 90}};
  for (const auto& c : cases) {
    recorder.Clear();
    const page::ControlSpec& spec = Control(c.control);
    const POINT press = spec.kind == page::ControlKind::kKnob
                            ? At(spec.place.x + 9, spec.place.y + 11)
                            : ThumbCentre(c.control);
    person::Click(press);
    Settle(100);
    person::Key(VK_F1);
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000))
        << "no help for " << c.control;
    const HelpRequest& request = recorder.Requests().back();
    // Wine's WinHelpA refuses HELP_WM_HELP, so the page falls back to the
    // control's topic itself.
    EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT)) << c.control;
    EXPECT_EQ(request.data, c.topic) << c.control;
    EXPECT_EQ(request.file, expected);
  }
  EXPECT_EQ(Field(kMix), 0);
  EXPECT_EQ(Field(kLeftTone), 100);

  // Closing the page closes the help file.
  recorder.Clear();
  ASSERT_TRUE(frame->Close());
  frame.reset();
  page = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000));
  EXPECT_EQ(recorder.Requests().back().command, static_cast<UINT>(HELP_QUIT));
  EXPECT_EQ(recorder.Requests().back().file, expected);
}

}  // namespace
}  // namespace velmora::wine_test
