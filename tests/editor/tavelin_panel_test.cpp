// Tavelin's panel over the real compressor engine, drawn with generated
// stand-in bitmaps of the layout's sizes and driven by plain events.
#include "effects/tavelin/tavelin_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/fader.h"
#include "editor/needle_meter.h"
#include "editor/numeric_readout.h"
#include "editor/virtual_keys.h"
#include "editor_test_support.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_layout.h"
#include "panel_checks.h"
#include "stand_in_art.h"

namespace velmora::tavelin {
namespace {

namespace lay = layout;
using editor::kLeftDown;
using editor::kLeftUp;
using editor::kRightDown;
using editor::Rect;
using editor::testing::Digest;

// Each picture is made at the size the layout binds to its id. Strip ids get 2 or 4 frames side by
// side.
editor::testing::StandInArt TavelinArt() {
  editor::testing::StandInArt art;
  art.Pattern(lay::kBackground, 650, 135);
  art.Pattern(lay::kHorizontalThumb, 9, 15);
  art.Pattern(lay::kVerticalThumb, 20, 9);
  art.Strip(lay::kKneeStrip, 2, 65, 25);
  art.Strip(lay::kDetectorStrip, 2, 64, 8);
  art.Strip(lay::kAutoReleaseStrip, 2, 11, 35);
  art.Strip(lay::kWallStrip, 2, 16, 8);
  art.Strip(lay::kMeterModeStrip, 4, 28, 74);
  // The font pictures are 65 and 457 pixels wide, which the panel reports back as the fonts' total
  // widths.
  art.Font(lay::kLedFontBitmap, 65, 7);
  art.Font(lay::kLabelFontBitmap, 457, 11);
  return art;
}

class TavelinPanelTest : public ::testing::Test {
 protected:
  // Sends a press and its release, so each click completes.
  void Click(std::int32_t x, std::int32_t y) {
    panel.Mouse(x, y, kLeftDown, false);
    panel.Mouse(x, y, kLeftUp, false);
  }
  // Reads the engine's read-out form of the parameter through a 16-byte buffer.
  std::string Text(Parameter id) {
    char buffer[16];
    engine.GetText(id, buffer, sizeof buffer, TextForm::kReadout);
    return buffer;
  }
  // The read-out's pixels against the text drawn apart on the background.
  bool ReadoutShows(const Rect& rect, const std::string& text) {
    // Holds only where the read-out's pixels match this text drawn on its own over the background.
    return editor::testing::ShowsText(host.Surface(), *panel.Background(), panel.LedFont(), rect,
                                      text, lay::kLedColour);
  }

  // The panel is declared last, so the art, host and engine it takes by reference exist before it
  // is built.
  editor::testing::StandInArt art = TavelinArt();
  editor::testing::RecordingHost host{lay::kPanelWidth, lay::kPanelHeight};
  CompressorEngine engine;
  TavelinPanel panel{host, engine, art};
};

TEST_F(TavelinPanelTest, EveryControlIsBuiltOverItsPictures) {
  // Twenty controls in all.
  EXPECT_EQ(panel.Controls().size(), 7u + 7u + 3u + 2u + 1u);
  // Building the panel makes it the host's client.
  EXPECT_EQ(host.Client(), &panel);
  // Every picture the art holds was loaded at least once.
  for (const auto& [id, picture] : art.pictures) EXPECT_GE(art.loads[id], 1) << id;
  EXPECT_EQ(panel.LedFont().TotalWidth(), 65);
  EXPECT_EQ(panel.LabelFont().TotalWidth(), 457);
  EXPECT_EQ(panel.LabelFont().Glyphs()->Width(), 457);
}

TEST_F(TavelinPanelTest, MeterModeLampsGiveZeroToThree) {
  panel.Paint();
  // Each pair is a lamp's top y and the meter mode that a click 5 pixels below it should set.
  const std::pair<std::int32_t, std::int32_t> lamps[] = {{80, 0}, {64, 1}, {50, 2}, {36, 3}};
  for (const auto& [y, value] : lamps) {
    Click(580, y + 5);
    EXPECT_EQ(engine.GetValue(kMeterMode), value) << y;
  }
  Click(577, 80);  // the lamp's corner: OFF, and the needle at rest
  EXPECT_EQ(engine.GetValue(kMeterMode), 0);
  // Twenty ticks give the needle time to settle at its resting reading.
  for (int i = 0; i < 20; ++i) panel.TimerTick();
  const auto& meter = static_cast<const editor::NeedleMeter&>(*panel.Controls().back());
  EXPECT_FLOAT_EQ(meter.Displayed(), 0.1f);
}

TEST_F(TavelinPanelTest, RatioAtTheTopStores3000AndReads30) {
  panel.Paint();
  const Rect ratio = lay::kFaders[5].rect;
  // The drag ends 30 pixels above the fader's rect, so the thumb stops at the top and the value is
  // the maximum.
  panel.Mouse(ratio.left + 10, ratio.top + 60, kLeftDown, false);
  panel.Mouse(ratio.left + 10, ratio.top - 30, editor::kLeftDrag, false);
  panel.Mouse(ratio.left + 10, ratio.top - 30, kLeftUp, false);
  EXPECT_EQ(engine.GetValue(kRatio), 3000);
  // The read-out shows the stored value in hundredths: 3000 reads "30".
  EXPECT_EQ(Text(kRatio), "30");
  EXPECT_TRUE(ReadoutShows(lay::kFaders[5].readout, "30"));
  // A wrong text fails the comparison, so a match means something.
  EXPECT_FALSE(ReadoutShows(lay::kFaders[5].readout, "5"));
}

TEST_F(TavelinPanelTest, ThresholdReadsMinusTwelveAndTypedValuesApply) {
  engine.SetValue(kThreshold, -1250);
  panel.Paint();
  // The stored -1250 reads "-12".
  EXPECT_EQ(Text(kThreshold), "-12");
  EXPECT_TRUE(ReadoutShows(lay::kFaders[1].readout, "-12"));

  // Typed into the Attack read-out: Enter applies it and the fader follows.
  const Rect attack = lay::kFaders[3].readout;
  // A click on the read-out opens its edit field. End then clears it with four Backspaces before
  // "25" and Return.
  Click(attack.left + 5, attack.top + 5);
  for (const std::int32_t key :
       {editor::keys::kEnd, editor::keys::kBackspace, editor::keys::kBackspace,
        editor::keys::kBackspace, editor::keys::kBackspace, editor::keys::kDigit0 + 2,
        editor::keys::kDigit0 + 5, editor::keys::kReturn})
    EXPECT_TRUE(panel.Key(key));
  // The typed 25 is stored as 2500.
  EXPECT_EQ(engine.GetValue(kAttack), 2500);
  EXPECT_TRUE(ReadoutShows(attack, "25"));
  // Control 6 is Attack's fader, which the next check confirms.
  const auto& fader = static_cast<const editor::Fader&>(*panel.Controls()[6]);
  EXPECT_EQ(fader.Parameter(), kAttack);
  EXPECT_FLOAT_EQ(fader.Value(), engine.GetPosition(kAttack));
}

TEST_F(TavelinPanelTest, KeysMoveTheClickedFaderAndRightClicksOpenTheMenu) {
  std::vector<std::pair<std::int32_t, std::int32_t>> menus;
  panel.SetContextMenu([&](std::int32_t x, std::int32_t y) { menus.emplace_back(x, y); });
  panel.Paint();
  const Rect input = lay::kFaders[0].rect;
  // Ctrl is held, so the press selects the fader without moving it, and input gain stays at 0.
  panel.Mouse(input.left + 5, input.top + 33, editor::kLeftDown, true);  // Ctrl: no jump
  panel.Mouse(input.left + 5, input.top + 33, kLeftUp, true);
  EXPECT_EQ(engine.GetValue(kInputGain), 0);
  // Keys go to the fader last clicked. Home gives its top, 3000, and End gives its bottom, -3000.
  EXPECT_TRUE(panel.Key(editor::keys::kHome));
  EXPECT_EQ(engine.GetValue(kInputGain), 3000);
  EXPECT_TRUE(ReadoutShows(lay::kFaders[0].readout, "30"));
  EXPECT_TRUE(panel.Key(editor::keys::kEnd));
  EXPECT_EQ(engine.GetValue(kInputGain), -3000);

  const std::int32_t before = engine.GetValue(kOutputGain);
  // A right press opens the menu at the pointer and leaves the fader's value alone.
  panel.Mouse(150, 57, kRightDown, false);  // on the output fader
  EXPECT_EQ(menus, (std::vector<std::pair<std::int32_t, std::int32_t>>{{150, 57}}));
  EXPECT_EQ(engine.GetValue(kOutputGain), before);
}

TEST_F(TavelinPanelTest, EachControlHearsAnEventOnce) {
  panel.Paint();
  host.blinkTime = 500;  // ten ticks of 50 ms
  const Rect release = lay::kFaders[4].readout;
  // The click opens Release's edit field.
  Click(release.left + 3, release.top + 3);
  // Control 9 is Release's read-out.
  const auto& readout = static_cast<const editor::NumericReadout&>(*panel.Controls()[9]);
  ASSERT_EQ(readout.Parameter(), kRelease);
  ASSERT_TRUE(readout.Editing());
  // The read-out hears the ticks through its fader only, not twice.
  for (int i = 0; i < 9; ++i) panel.TimerTick();
  EXPECT_TRUE(readout.CaretVisible());
  // The caret hides on the tenth tick. A read-out that heard each tick twice would hide after
  // five.
  panel.TimerTick();
  EXPECT_FALSE(readout.CaretVisible());
  // A press on its own fader closes the field without applying it.
  EXPECT_TRUE(panel.Key(editor::keys::kDigit0 + 7));
  const Rect fader = lay::kFaders[4].rect;
  panel.Mouse(fader.left + 5, fader.top + 4, kLeftDown, false);
  panel.Mouse(fader.left + 5, fader.top + 4, kLeftUp, false);
  EXPECT_FALSE(readout.Editing());
  // The typed 7 was never applied, and the press left the value as it was.
  EXPECT_EQ(engine.GetValue(kRelease), 500000);
  EXPECT_TRUE(ReadoutShows(release, "5000"));
}

TEST_F(TavelinPanelTest, AReloadRedrawsEverything) {
  panel.Paint();
  CompressorEngine other;
  other.SetValue(kRatio, 1000);
  // The record is sized to the other engine's stream, and loading it moves Ratio to 1000 in this
  // engine.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(other.StreamSize()));
  ASSERT_TRUE(other.Save(record));
  ASSERT_TRUE(engine.Load(record));
  // Clears the copy list so that only what RefreshAll sends remains.
  host.copies.clear();
  panel.RefreshAll();
  // One copy of the whole 650 by 135 panel covers everything.
  EXPECT_EQ(host.copies, (std::vector<Rect>{{0, 0, 650, 135}}));
  EXPECT_TRUE(ReadoutShows(lay::kFaders[5].readout, "10"));
}

// The whole panel, drawn with the defaults and again with every control
// moved, against stored digests: any change to any control's drawing shows.
TEST_F(TavelinPanelTest, WholePanelMatchesItsStoredDigests) {
  panel.Paint();
  const std::uint64_t defaults = Digest(host.Surface());

  // One value per parameter id, in id order.
  const std::int32_t values[kParameterCount] = {1200, -2400, 800, 30000, 1500, -600,
                                                -300, 1,     1,   1,     0,    3};
  for (std::int32_t id = 0; id < kParameterCount; ++id) engine.SetValue(id, values[id]);
  // The sample rate is set before Start.
  engine.SetSampleRate(44100.0f);
  ASSERT_TRUE(engine.Start());
  // 4410 stereo frames, interleaved, are a tenth of a second at 44100 Hz.
  std::vector<float> loud(2 * 4410);
  // A square wave of ±0.9 that flips every 40 samples, that is every 20 frames.
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = (i / 40) % 2 ? 0.9f : -0.9f;
  for (int tick = 0; tick < 12; ++tick) {
    // Left reads from the buffer's start and right from one sample on, each with a stride of 2.
    // The first flag is set on the first block only.
    engine.ProcessStereo(loud.data(), loud.data() + 1, 4410, 2, tick == 0, false);
    // One timer tick per block lets the meters follow the signal.
    panel.TimerTick();
  }
  panel.Paint();
  const std::uint64_t moved = Digest(host.Surface());
  EXPECT_NE(defaults, moved);
  // Drawn with the stand-in pictures of stand_in_art.h.
  EXPECT_EQ(defaults, 0xfa435d60f18972e8ull) << std::hex << defaults;
  EXPECT_EQ(moved, 0x3405d2bdaf0e22b2ull) << std::hex << moved;
}

}  // namespace
}  // namespace velmora::tavelin

namespace velmora::tavelin {
namespace {

// The panel as the module shows it, with the artwork generator's bitmaps,
// at rest and after a loud passage in gain-reduction mode.
TEST(TavelinPanelArt, RealBitmapsLoadAndThePanelMatchesItsDigests) {
  // VELMORA_TAVELIN_ART comes from the build. The folder's files are read as tavelin_<id>.bmp.
  editor::testing::ArtworkFolder art(VELMORA_TAVELIN_ART, "tavelin");
  editor::testing::RecordingHost host{layout::kPanelWidth, layout::kPanelHeight};
  CompressorEngine engine;
  TavelinPanel panel{host, engine, art};
  // A missing or unreadable file leaves the background null. The message names the folder that was
  // searched.
  ASSERT_NE(panel.Background(), nullptr) << VELMORA_TAVELIN_ART;
  EXPECT_EQ(panel.Background()->Width(), 650);
  ASSERT_NE(panel.LedFont().Glyphs(), nullptr);
  // Each font's glyph picture is exactly as wide as the font's glyphs added together.
  EXPECT_EQ(panel.LedFont().Glyphs()->Width(), panel.LedFont().TotalWidth());
  ASSERT_NE(panel.LabelFont().Glyphs(), nullptr);
  EXPECT_EQ(panel.LabelFont().Glyphs()->Width(), panel.LabelFont().TotalWidth());

  panel.Paint();
  const std::uint64_t rest = Digest(host.Surface());
  engine.SetValue(kMeterMode, kMeterGain);
  engine.SetValue(kThreshold, -1200);
  engine.SetValue(kRatio, 300);
  engine.SetSampleRate(44100.0f);
  ASSERT_TRUE(engine.Start());
  std::vector<float> block(2 * 4410);
  for (int tick = 0; tick < 12; ++tick) {
    // A square wave of ±0.8 that flips every 50 samples.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = (i / 50) % 2 ? 0.8f : -0.8f;
    engine.ProcessStereo(block.data(), block.data() + 1, 4410, 2, tick == 0, false);
    panel.TimerTick();
  }
  const auto& meter = static_cast<const editor::NeedleMeter&>(*panel.Controls().back());
  EXPECT_GT(meter.Displayed(), 0.2f);  // about 7 dB of reduction: a real reading
  EXPECT_LT(meter.Displayed(), 0.5f);
  panel.Paint();
  const std::uint64_t playing = Digest(host.Surface());
  // A deliberate change to the artwork changes these too.
  EXPECT_EQ(rest, 0xf846a808f90c889eull) << std::hex << rest;
  EXPECT_EQ(playing, 0x2060a881888ba64full) << std::hex << playing;
}

}  // namespace
}  // namespace velmora::tavelin
