// Hallmere's page driven like a person in the platform's property frame:
// faders dragged, knobs turned, every switch clicked (on its right and
// bottom edges too), values typed, F1 over each control, and the page
// drawn again after a popup. What the user did is read back through the
// filter's parameter interface, and what the page shows from the screen.
#include <gtest/gtest.h>

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_help.h"
#include "gui/page_moves.h"
#include "hallmere_page_fixture.h"
#include "help_recorder.h"
#include "page/knob.h"
#include "shell/win/help_call.h"
#include "stream_records.h"

namespace velmora::wine_test {
namespace {

using namespace hallmere;

// The expected texts are the filter's settings when the frame opens. Readouts 1011 and 1019 show
// tenths of a dB, so a field of 0 reads "0.0".
TEST_F(HallmerePageTest, OpensAtTheBackgroundsSizeShowingTheFiltersSettings) {
  RECT client{};
  GetClientRect(page, &client);
  EXPECT_EQ(client.right, 614);
  EXPECT_EQ(client.bottom, 136);
  EXPECT_EQ(ReadoutText(1017), "31");
  EXPECT_EQ(ReadoutText(1016), "35");
  EXPECT_EQ(ReadoutText(1013), "29");
  EXPECT_EQ(ReadoutText(1015), "55");
  EXPECT_EQ(ReadoutText(1018), "-22");
  EXPECT_EQ(ReadoutText(1019), "0.0");
  EXPECT_EQ(ReadoutText(1011), "0.0");
  for (const int fader : {1031, 1028, 1012, 1014, 1005, 1003}) {
    EXPECT_TRUE(ThumbShown(fader)) << "thumb of " << fader;
  }
  EXPECT_TRUE(SwitchShown(10001, true));   // meter on the output
  EXPECT_TRUE(SwitchShown(10000, false));
  EXPECT_TRUE(SwitchShown(10002, true));   // 32-bit
  EXPECT_TRUE(SwitchShown(10003, false));
  EXPECT_TRUE(SwitchShown(10004, false));  // not bypassed
  // A true-colour display: the 8-bit background everywhere else.
  const Pixels plate = HallmereBitmap("backgroud");
  const Pixels shown = CaptureClient(page);
  for (const POINT p : {POINT{5, 5}, POINT{250, 120}, POINT{600, 60}, POINT{470, 20}}) {
    EXPECT_EQ(shown.At(p.x, p.y), plate.At(p.x, p.y)) << p.x << ", " << p.y;
  }
}

// How far 30 pixels moves the verb is not fixed here. The test only waits for the field to pass
// -100, then requires the readout to match LevelText of whatever value the drag reached.
TEST_F(HallmerePageTest, DraggedFadersMoveTheirFieldsAndTheThumbsFollow) {
  const POINT verb = ThumbCentre(1005);
  person::Drag(verb, {verb.x + 30, verb.y});
  ASSERT_TRUE(WaitUntil([&] { return Field(kVerb) > -100; })) << Field(kVerb);
  Settle(100);
  EXPECT_EQ(ReadoutText(1018), LevelText(Field(kVerb)));
  EXPECT_TRUE(ThumbShown(1005));

  // Up is more: the room grows as its thumb is dragged up.
  const POINT room = ThumbCentre(1014);
  person::Drag(room, {room.x, room.y - 20});
  ASSERT_TRUE(WaitUntil([&] { return Field(kRoomSize) > 100; })) << Field(kRoomSize);
  Settle(100);
  EXPECT_EQ(ReadoutText(1015), std::to_string(Field(kRoomSize)));
  EXPECT_TRUE(ThumbShown(1014));
  const POINT decay = ThumbCentre(1028);
  person::Drag(decay, {decay.x, decay.y + 100});  // past the bottom
  ASSERT_TRUE(WaitField(kDecay, 0)) << Field(kDecay);
  // The predelay keeps the 31 it opened with, so dragging one fader moves no other field.
  EXPECT_EQ(Field(kPredelay), 31);
}

TEST_F(HallmerePageTest, KnobsTurnByDraggingAndDrawTheirPointers) {
  const page::PanelLayout& layout = PanelLayout();
  const page::ControlSpec& input = Control(1010);
  const POINT centre = At(input.place.x + 18, input.place.y + 15);
  person::Drag(centre, {centre.x, centre.y + 30}, 10);  // down: 3 dB less
  // The input field counts tenths of a dB, so -30 is the readout's "-3.0".
  ASSERT_TRUE(WaitField(kInput, -30)) << Field(kInput);
  Settle(100);
  EXPECT_EQ(ReadoutText(1011), "-3.0");
  // The pointer: black halfway along its line.
  const auto pointerShown = [&](const page::ControlSpec& knob, int position) {
    const page::Point end = page::KnobPointerEnd(knob.place.width, knob.place.height, position,
                                                 knob.mapping, layout.knobSweep);
    const page::Point c = page::KnobCentre(knob.place.width, knob.place.height);
    const Pixels shown = CaptureClient(page);
    // The midpoint between the knob's centre and its pointer's end, shifted by the knob's place.
    // Searching a 3 by 3 square around it allows a pixel of rounding.
    const int x = knob.place.x + (c.x + end.x) / 2;
    const int y = knob.place.y + (c.y + end.y) / 2;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (shown.At(x + dx, y + dy) == Rgb(0, 0, 0)) return true;
      }
    }
    return false;
  };
  // Positions 90 and 0 are where the pointer is expected for -3 dB and for the +6 dB end.
  EXPECT_TRUE(pointerShown(input, 90));
  person::Drag(centre, {centre.x, centre.y - 200}, 10);  // up, past +6 dB
  ASSERT_TRUE(WaitField(kInput, 60)) << Field(kInput);
  Settle(100);
  EXPECT_EQ(ReadoutText(1011), "6.0");
  EXPECT_TRUE(pointerShown(input, 0));

  const page::ControlSpec& colour = Control(1027);
  const POINT middle = At(colour.place.x + 12, colour.place.y + 15);
  person::Drag(middle, {middle.x, middle.y + 40}, 10);  // position 20 to 60
  ASSERT_TRUE(WaitField(kColour, 40)) << Field(kColour);
  Settle(100);
  EXPECT_TRUE(pointerShown(colour, 60));
}

// Each click goes through the mouse at page coordinates, then waits 200 ms so the page has handled
// it before the field or the screen is read. Meter source 0 is IN and 1 is OUT.
TEST_F(HallmerePageTest, SwitchesActOnTheirAreasRightAndBottomEdgesIncluded) {
  const ComPtr<IHallmereParameters>& p = graph.parameters;
  const auto click = [&](int x, int y) {
    person::Click(At(x, y));
    Settle(200);
  };
  click(244 + 21, 39 + 10);  // IN, its bottom-right pixel
  EXPECT_EQ(p->GetMeterSource(), 0);
  EXPECT_TRUE(SwitchShown(10000, true));
  EXPECT_TRUE(SwitchShown(10001, false));
  click(244 + 21, 54);  // OUT, its right edge
  EXPECT_EQ(p->GetMeterSource(), 1);
  EXPECT_TRUE(SwitchShown(10001, true));

  click(546 + 16, 82 + 18);  // 64, its bottom-right pixel
  EXPECT_EQ(Field(kBits), 1);
  EXPECT_TRUE(SwitchShown(10003, true));
  EXPECT_TRUE(SwitchShown(10002, false));

  // 64 again while it is on: nothing is put, the settings stay clean.
  const ComPtr<IPersistStream> persist = graph.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  // Saving with TRUE clears the dirty flag, so S_FALSE from IsDirty is the baseline against which
  // the click on the lit 64 is checked.
  ComPtr<IStream> saved = StreamOf({});
  ASSERT_HR(S_OK, persist->Save(saved.Get(), TRUE));
  ASSERT_HR(S_FALSE, persist->IsDirty());
  click(546, 82);
  EXPECT_HR(S_FALSE, persist->IsDirty()) << "a click on the lit 64 changed something";
  click(529 + 16, 82 + 9);  // 32, its right edge
  EXPECT_EQ(Field(kBits), 0);
  // Switching to 32 does put a value, so the settings become dirty again.
  EXPECT_HR(S_OK, persist->IsDirty());
  EXPECT_TRUE(SwitchShown(10002, true));

  click(33 + 47, 16 + 17);  // bypass, its bottom-right pixel
  EXPECT_EQ(Field(kBypass), 1);
  EXPECT_TRUE(SwitchShown(10004, true));
  click(33, 16);
  EXPECT_EQ(Field(kBypass), 0);
  EXPECT_TRUE(SwitchShown(10004, false));
  click(33 + 48, 16 + 18);  // just outside
  EXPECT_EQ(Field(kBypass), 0);

  // Either name plate opens the about box, also from its far corner.
  for (const POINT plate : {POINT{514 + 65, 114 + 13}, POINT{126 + 38, 7 + 3}}) {
    person::Click(At(plate.x, plate.y));
    HWND about = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (about = DialogTitled("About Hallmere")) != nullptr; }))
        << plate.x << ", " << plate.y;
    SaveScreenScreenshot(about, "hallmere-about-box");
    // Cancel is posted, so the test thread never waits inside the about box's modal loop.
    PressButton(about, IDCANCEL);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
  }
}

// Adds typed entry over readouts and a check of the page's redraw. A magenta patch is painted
// straight onto the page at (4, 40) to (22, 90), and pixel (12, 60), inside it, tells whether the
// page has painted its background back.
class HallmereEntryTest : public HallmerePageTest {
 protected:
  // Finds the readout's place in the layout and opens the entry popup over it. text receives what
  // the popup shows first; the result is null when the id names no readout.
  HWND OpenEntry(int readout, std::string* text) {
    for (const page::ReadoutSpec& r : PanelLayout().readouts) {
      if (r.id == readout) return OpenValueEntry(page, r.place, text);
    }
    return nullptr;
  }
  static void Enter(HWND popup, const std::string& typed, WORD key = VK_RETURN) {
    ConfirmValueEntry(popup, typed, key);
  }
  // Paints a patch over the page behind its back, where no control lies.
  void Scribble() {
    HDC dc = GetDC(page);
    RECT patch{4, 40, 22, 90};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(dc, &patch, brush);
    DeleteObject(brush);
    ReleaseDC(page, dc);
  }
  bool Scribbled() { return CaptureClient(page).At(12, 60) == Rgb(255, 0, 255); }
  // The patch is painted over by the page's redraw within two seconds.
  bool RedrawnWithin2Seconds() {
    const std::uint32_t plate = HallmereBitmap("backgroud").At(12, 60);
    return WaitUntil([&] { return CaptureClient(page).At(12, 60) == plate; }, 2000);
  }
};

TEST_F(HallmereEntryTest, TypedValuesFollowEachReadoutsRange) {
  std::string text;
  HWND popup = OpenEntry(1011, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "0.0");
  SaveScreenScreenshot(page, "hallmere-entry-popup");
  Enter(popup, "4.56");
  // "4.56" becomes 45 tenths: the extra digit is dropped rather than rounded up, and the readout
  // shows "4.5".
  EXPECT_EQ(Field(kInput), 45);
  EXPECT_EQ(ReadoutText(1011), "4.5");

  popup = OpenEntry(1018, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "-22.0");
  Enter(popup, "-75");
  // "-75" lies below the range, so the field takes its bottom of -600, the readout shows "-inf."
  // and the thumb moves to match.
  EXPECT_EQ(Field(kVerb), -600);
  EXPECT_EQ(ReadoutText(1018), "-inf.");
  EXPECT_TRUE(ThumbShown(1005));

  popup = OpenEntry(1019, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "9");  // above +6.0
  // The dry level stops at 60 tenths; likewise the room size stops at 200 and the damping at 99
  // below.
  EXPECT_EQ(Field(kDry), 60);

  popup = OpenEntry(1015, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "55");
  Enter(popup, "250");
  EXPECT_EQ(Field(kRoomSize), 200);
  EXPECT_TRUE(ThumbShown(1014));
  popup = OpenEntry(1013, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "150");
  EXPECT_EQ(Field(kDamping), 99);

  const HallmereBlock before = ReadBlock(graph.parameters.Get());
  popup = OpenEntry(1017, &text);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(text, "31");
  // Escape drops the typed "77": no field changes and the readout keeps "31".
  Enter(popup, "77", VK_ESCAPE);
  EXPECT_EQ(ReadBlock(graph.parameters.Get()), before);
  EXPECT_EQ(ReadoutText(1017), "31");
}

// Closing the entry popup and the menu must each be followed by a redraw of the page within two
// seconds. A page left alone must not redraw, which shows that the redraw comes from the popup.
TEST_F(HallmereEntryTest, ThePageIsDrawnAgainASecondAfterThePopupAndTheMenu) {
  std::string text;
  HWND popup = OpenEntry(1016, &text);
  ASSERT_NE(popup, nullptr);
  Enter(popup, "50");
  ASSERT_EQ(Field(kDecay), 50);
  Scribble();
  ASSERT_TRUE(Scribbled());
  EXPECT_TRUE(RedrawnWithin2Seconds()) << "not redrawn after the popup";

  // The preset menu, opened and left with Escape.
  ASSERT_NE(OpenPageMenu(page, 300, 128), nullptr);
  person::Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));
  Scribble();
  ASSERT_TRUE(Scribbled());
  EXPECT_TRUE(RedrawnWithin2Seconds()) << "not redrawn after the menu";

  // Without a popup nothing draws over the patch.
  Settle(300);
  Scribble();
  Settle(1500);
  EXPECT_TRUE(Scribbled()) << "the page redraws on its own";
  // Repaints the page over the last patch before TearDown saves its screenshot.
  InvalidateRect(page, nullptr, TRUE);
}

TEST_F(HallmereEntryTest, F1OverAControlOpensItsTopic) {
  HelpRecorder recorder;
  ASSERT_TRUE(recorder.Ready());
  // The expected file is the help file beside the loaded module, as HelpFileBeside builds it; each
  // request must name it.
  char expected[kMaxHelpPath] = {};
  ASSERT_TRUE(win::HelpFileBeside(GetModuleHandleW(HallmereModule().Path().c_str()), kHelpFile,
                                  expected));
  const struct {
    int control;
    std::uint32_t topic;
  } cases[] = {{1003, 140}, {1005, 130}, {1010, 80}, {1012, 100},
               {1014, 110}, {1028, 95},  {1031, 90}, {1027, 120}};
  for (const auto& c : cases) {
    recorder.Clear();
    const page::ControlSpec& spec = Control(c.control);
    // Knobs are pressed at the centre of their place and faders on their thumb. Each press gives
    // its control the focus for F1, and the final comparison checks that no press moved a value.
    const POINT press = spec.kind == page::ControlKind::kKnob
                            ? At(spec.place.x + spec.place.width / 2,
                                 spec.place.y + spec.place.height / 2)
                            : ThumbCentre(c.control);
    person::Click(press);
    Settle(100);
    person::Key(VK_F1);
    ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000))
        << "no help for " << c.control;
    const HelpRequest& request = recorder.Requests().back();
    EXPECT_EQ(request.command, static_cast<UINT>(HELP_CONTEXT)) << c.control;
    EXPECT_EQ(request.data, c.topic) << c.control;
    EXPECT_EQ(request.file, expected);
  }
  // After all the presses the filter must still hold program 0's settings.
  EXPECT_EQ(ReadBlock(graph.parameters.Get()), ProgramSettings(0)) << "a press moved something";

  recorder.Clear();
  // Closing the frame must make the page end its help with HELP_QUIT on the same file. page is
  // cleared and frame reset, so TearDown neither dismisses, photographs nor closes a frame that is
  // gone.
  ASSERT_TRUE(frame->Close());
  frame.reset();
  page = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return !recorder.Requests().empty(); }, 3000));
  EXPECT_EQ(recorder.Requests().back().command, static_cast<UINT>(HELP_QUIT));
  EXPECT_EQ(recorder.Requests().back().file, expected);
}

}  // namespace
}  // namespace velmora::wine_test
