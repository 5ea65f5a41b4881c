// Echorin's page driven like a person in the platform's property frame:
// faders dragged and pressed, knobs turned, every lamp area clicked. What
// the user did is read back through the filter's parameter interface, and
// what the page shows from the screen.
#include <gtest/gtest.h>

#include "echorin_page_fixture.h"
#include "effects/echorin/echorin_descriptor.h"

namespace velmora::wine_test {
namespace {

using namespace echorin;

TEST_F(EchorinPageTest, OpensShowingTheFiltersSettings) {
  EXPECT_EQ(ReadoutText(1006), "484.0");
  EXPECT_EQ(ReadoutText(1013), "30");
  EXPECT_EQ(ReadoutText(1005), "-13.6");
  EXPECT_EQ(ReadoutText(1016), "0.0");
  EXPECT_EQ(ReadoutText(1041), "-1.5");
  for (const int fader : {1036, 1034, 1033, 1031, 1032, 1008, 1035, 2000}) {
    EXPECT_TRUE(ThumbShown(fader)) << "thumb of " << fader;
  }
  EXPECT_TRUE(LampShown(1001, true));   // meter source OUT
  EXPECT_TRUE(LampShown(1009, true));   // left x1
  EXPECT_TRUE(LampShown(1012, true));   // right x1
  EXPECT_TRUE(LampShown(1010, false));  // left x2
  EXPECT_TRUE(LampShown(2001, false));  // bypass off
  EXPECT_TRUE(LampShown(1005, false));  // CLIP off
}

TEST_F(EchorinPageTest, DraggingAThumbMovesItsFieldAndTheThumbFollows) {
  ASSERT_EQ(Field(kMix), 0);
  const POINT thumb = ThumbCentre(1033);
  person::Drag(thumb, {thumb.x - 40, thumb.y});
  ASSERT_TRUE(WaitUntil([&] { return Field(kMix) < -100; })) << Field(kMix);
  EXPECT_GT(Field(kMix), -450);
  Settle(100);
  EXPECT_EQ(ReadoutText(1016), LevelText(Field(kMix), -600));
  EXPECT_TRUE(ThumbShown(1033));

  // A vertical fader: dragging the time thumb down shortens the time.
  const POINT time = ThumbCentre(1034);
  person::Drag(time, {time.x, time.y + 30});
  ASSERT_TRUE(WaitUntil([&] { return Field(kLeftTime) < 10000; })) << Field(kLeftTime);
  Settle(100);
  EXPECT_TRUE(ThumbShown(1034));
  EXPECT_EQ(ReadoutText(1006), TimeText(Field(kLeftTime), Field(kLeftRange)));
  EXPECT_EQ(Field(kRightTime), 14520);
}

TEST_F(EchorinPageTest, APressNearTheThumbGrabsItAFartherOnePages) {
  // Ten pixels beside the centre: the press takes the thumb, which stays
  // where it is when the button comes up again without a move.
  const POINT centre = ThumbCentre(1033);
  person::Click({centre.x - 10, centre.y});
  Settle(300);
  EXPECT_EQ(Field(kMix), 0);
  // Twenty pixels away: one page down.
  person::Click({centre.x - 20, centre.y});
  EXPECT_TRUE(WaitField(kMix, -10)) << Field(kMix);

  // Vertical faders take presses up to 13 pixels away.
  const POINT spin = ThumbCentre(1035);
  person::Click({spin.x, spin.y + 12});
  Settle(300);
  EXPECT_EQ(Field(kLeftSpin), 30);
  person::Click({spin.x, spin.y + 20});
  EXPECT_TRUE(WaitField(kLeftSpin, 20)) << Field(kLeftSpin);
}

TEST_F(EchorinPageTest, GangedFadersMoveTogetherUntilOneReachesItsLimit) {
  EchorinBlock settings = Defaults();
  settings[kLeftSpin] = 20;
  settings[kRightSpin] = 90;
  LoadSettings(settings);
  person::Click(LampCentre(1007));  // the spin gang
  Settle(150);
  ASSERT_TRUE(LampShown(1007, true));
  const POINT thumb = ThumbCentre(1035);
  person::Drag(thumb, {thumb.x, thumb.y - 30});
  ASSERT_TRUE(WaitUntil([&] { return Field(kLeftSpin) > 40; })) << Field(kLeftSpin);
  EXPECT_EQ(Field(kRightSpin), 100);
  Settle(100);
  EXPECT_TRUE(ThumbShown(1008)) << "the right spin thumb at the top";
  EXPECT_EQ(ReadoutText(1015), "100");

  person::Click(LampCentre(1007));  // gang off: the right side stays
  Settle(150);
  EXPECT_TRUE(LampShown(1007, false));
  const POINT again = ThumbCentre(1035);
  person::Drag(again, {again.x, again.y + 40});
  ASSERT_TRUE(WaitUntil([&] { return Field(kLeftSpin) < 40; })) << Field(kLeftSpin);
  EXPECT_EQ(Field(kRightSpin), 100);
}

TEST_F(EchorinPageTest, KnobsTurnByDraggingUpAndDown) {
  const page::ControlSpec& knob = Control(1039);
  const POINT centre = At(knob.place.x + 9, knob.place.y + 11);
  person::Drag(centre, {centre.x, centre.y + 30}, 10);  // down: position 0 to 30
  ASSERT_TRUE(WaitField(kLeftTone, 70)) << Field(kLeftTone);
  Settle(100);
  EXPECT_TRUE(LampShown(1003, true)) << "reset lit while the tone filters";
  person::Drag(centre, {centre.x, centre.y - 100}, 10);  // up, past the end of the range
  ASSERT_TRUE(WaitField(kLeftTone, 100)) << Field(kLeftTone);
  Settle(100);
  EXPECT_TRUE(LampShown(1003, false));
  EXPECT_EQ(Field(kRightTone), 100);
}

TEST_F(EchorinPageTest, EveryLampAreaDoesWhatItSays) {
  const ComPtr<IEchorinParameters>& p = graph.parameters;
  const auto click = [&](int id, int nth = 0) {
    person::Click(LampCentre(id, nth));
    Settle(150);
  };
  click(1000);
  EXPECT_EQ(p->GetMeterSource(), 0);
  EXPECT_TRUE(LampShown(1000, true));
  EXPECT_TRUE(LampShown(1001, false));
  click(1002);
  EXPECT_EQ(p->GetMeterSource(), 2);
  EXPECT_TRUE(LampShown(1002, true));
  click(1001);
  EXPECT_EQ(p->GetMeterSource(), 1);

  EchorinBlock toned = Defaults();
  toned[kLeftTone] = 40;
  toned[kRightTone] = 55;
  LoadSettings(toned);
  EXPECT_TRUE(LampShown(1003, true));
  click(1003);
  EXPECT_EQ(Field(kLeftTone), 100);
  EXPECT_TRUE(LampShown(1003, false));
  click(1004);
  EXPECT_EQ(Field(kRightTone), 100);
  EXPECT_TRUE(LampShown(1004, false));

  for (const int gang : {1006, 1007, 1008}) {
    click(gang);
    EXPECT_TRUE(LampShown(gang, true)) << gang;
    click(gang);
    EXPECT_TRUE(LampShown(gang, false)) << gang;
  }

  click(1010);  // left x2
  EXPECT_EQ(Field(kLeftRange), 1);
  EXPECT_TRUE(LampShown(1010, true));
  EXPECT_TRUE(LampShown(1009, false));
  EXPECT_EQ(ReadoutText(1006), "968.0");
  click(1014);  // right x3
  EXPECT_EQ(Field(kRightRange), 2);
  EXPECT_EQ(ReadoutText(1009), "1452");
  click(1012);
  EXPECT_EQ(Field(kRightRange), 0);

  click(2001);
  EXPECT_EQ(Field(kBypass), 1);
  EXPECT_TRUE(LampShown(2001, true));
  click(2001);
  EXPECT_EQ(Field(kBypass), 0);

  // The title strip opens the about box.
  person::Click(LampCentre(10100));
  HWND about = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (about = DialogTitled("About Echorin")) != nullptr; }));
  SaveScreenshot(about, "echorin-about-box");
  PressButton(about, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
}

}  // namespace
}  // namespace velmora::wine_test
