// Orvane's panel over the real mastering engine, drawn with generated
// stand-in bitmaps of the layout's sizes and driven by plain events; the
// meters come from blocks the engine has processed.
#include "effects/orvane/orvane_panel.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "editor/editor_help.h"
#include "editor/numeric_readout.h"
#include "editor/virtual_keys.h"
#include "editor_test_support.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/orvane/orvane_help.h"
#include "effects/orvane/orvane_layout.h"
#include "panel_checks.h"
#include "stand_in_art.h"

namespace velmora::orvane {
namespace {

namespace lay = layout;
using editor::kLeftDown;
using editor::kLeftDrag;
using editor::kLeftUp;
using editor::Rect;
using editor::testing::Digest;
using editor::testing::PixelAt;

using Bgr = std::array<std::uint8_t, 3>;
constexpr Bgr kBlack{0, 0, 0};

editor::testing::StandInArt OrvaneArt() {
  editor::testing::StandInArt art;
  art.Pattern(lay::kBackground, 531, 356);
  art.Pattern(lay::kWideThumb, 24, 11);
  art.Pattern(lay::kPointerRight, 17, 11);
  art.Pattern(lay::kPointerLeft, 17, 11);
  // Coverage masks: solid but for a soft column at the tip's side.
  for (const auto& [id, tipAtRight] :
       {std::pair{lay::kPointerRightMask, true}, std::pair{lay::kPointerLeftMask, false}}) {
    std::vector<std::uint8_t> indices(17 * 11);
    for (std::int32_t y = 0; y < 11; ++y)
      for (std::int32_t x = 0; x < 17; ++x)
        indices[static_cast<std::size_t>(y * 17 + x)] = (tipAtRight ? x > 13 : x < 3) ? 90 : 255;
    art.pictures[id] = editor::testing::GreyPicture(17, 11, std::move(indices));
  }
  art.Strip(lay::kKneeStrip, 2, 82, 15);
  art.Strip(lay::kGangStrip, 2, 42, 15);
  art.Strip(lay::kDitherStrip, 2, 56, 10);
  art.Strip(lay::kCompareStrip, 12, 107, 27);
  art.Font(lay::kLedFontBitmap, 65, 7);
  art.Font(lay::kLabelFontBitmap, 457, 11);
  art.Font(lay::kInfFontBitmap, 84, 6);
  art.Font(lay::kStatusFontBitmap, 101, 10);
  return art;
}

// What the filter does with the engine's news: the page hears of it and
// tells the panel.
class PanelSink final : public IEngineNotifySink {
 public:
  void ParametersReloaded() override {
    ++reloads;
    if (panel != nullptr) panel->RefreshAll();
  }
  void FormatChanged() override {
    ++formats;
    if (panel != nullptr) panel->FormatChanged();
  }
  OrvanePanel* panel = nullptr;
  int reloads = 0;
  int formats = 0;
};

class OrvanePanelTest : public ::testing::Test {
 protected:
  OrvanePanelTest() {
    sink.panel = &panel;
    engine.SetNotifySink(&sink);
  }
  ~OrvanePanelTest() override { engine.SetNotifySink(nullptr); }

  void Click(std::int32_t x, std::int32_t y) {
    panel.Mouse(x, y, kLeftDown, false);
    panel.Mouse(x, y, kLeftUp, false);
  }
  // Presses a fader at its middle and drags it to y.
  void Drag(const Rect& fader, std::int32_t toY) {
    const std::int32_t x = fader.left + fader.width / 2;
    panel.Mouse(x, fader.top + fader.height / 2, kLeftDown, false);
    panel.Mouse(x, toY, kLeftDrag, false);
    panel.Mouse(x, toY, kLeftUp, false);
  }
  bool ReadoutShows(const Rect& rect, const std::string& text) {
    return editor::testing::ShowsText(host.Surface(), *panel.Background(), panel.Fonts().led, rect,
                                      text, lay::kLedColour);
  }
  bool DisplayShows(const Rect& rect, const std::string& text) {
    return editor::testing::ShowsText(host.Surface(), *panel.Background(), panel.Fonts().status,
                                      rect, text, lay::kDisplayColour);
  }
  bool CompareShows(std::int32_t frame) {
    return editor::testing::ShowsFrame(host.Surface(), *art.pictures[lay::kCompareStrip],
                                       lay::kCompareGroup, frame);
  }
  // One block of constant left and right samples at 44.1 kHz, stereo.
  void Play(float left, float right, std::int32_t frames = 2205) {
    std::vector<float> block(static_cast<std::size_t>(2 * frames));
    for (std::size_t i = 0; i < block.size(); i += 2) {
      block[i] = left;
      block[i + 1] = right;
    }
    ASSERT_EQ(engine.ProcessStereo(block.data(), block.data() + 1, frames, 2, false, false),
              frames);
  }
  void Stream() {
    engine.SetFormat(44100.0f, 2);
    ASSERT_TRUE(engine.Start());
  }
  // How many rows of a bar are lit: counted from the top for the
  // attenuation bars, from the bottom for the others.
  std::int32_t LitRows(const lay::BarPlace& bar) {
    const bool fromTop = bar.slot >= kMeterGainLeft;
    std::int32_t lit = 0;
    for (std::int32_t r = 0; r < bar.rect.height; ++r) {
      const std::int32_t y = fromTop ? bar.rect.top + r : bar.rect.Bottom() - 1 - r;
      if (PixelAt(host.Surface(), bar.rect.left + 4, y) == kBlack) break;
      ++lit;
    }
    return lit;
  }

  editor::testing::StandInArt art = OrvaneArt();
  editor::testing::RecordingHost host{lay::kPanelWidth, lay::kPanelHeight};
  MasteringEngine engine;
  OrvanePanel panel{host, engine, art};
  PanelSink sink;
};

TEST_F(OrvanePanelTest, EveryControlIsBuiltOverItsPictures) {
  // Two switch groups, the comparison, two input faders with read-outs and
  // the toggle, three pointer faders, release with its read-out, six bars
  // and two displays.
  EXPECT_EQ(panel.Controls().size(), 2u + 1u + 5u + 3u + 2u + 6u + 2u);
  EXPECT_EQ(host.Client(), &panel);
  for (const auto& [id, picture] : art.pictures) EXPECT_GE(art.loads[id], 1) << id;
  EXPECT_EQ(panel.Fonts().led.TotalWidth(), 65);
  EXPECT_EQ(panel.Fonts().label.TotalWidth(), 457);
  EXPECT_EQ(panel.Fonts().inf.TotalWidth(), 84);
  EXPECT_EQ(panel.Fonts().status.TotalWidth(), 101);
  // Both comparison records hold the settings the panel was built with.
  std::vector<std::uint8_t> now(kRecordSize);
  ASSERT_TRUE(engine.Save(now));
  EXPECT_EQ(panel.Compare().RecordA(), now);
  EXPECT_EQ(panel.Compare().RecordB(), now);
  EXPECT_FALSE(panel.Compare().StoredA());
  EXPECT_FALSE(panel.Compare().StoredB());
  // "Inf" lies by character code: I before f before k before n.
  EXPECT_EQ(panel.Fonts().inf.Offset('I'), 68);
  EXPECT_EQ(panel.Fonts().inf.Offset('f'), 70);
  EXPECT_EQ(panel.Fonts().inf.Offset('k'), 73);
  EXPECT_EQ(panel.Fonts().inf.Offset('n'), 79);
}

// Left 2.0 is clipped to half at the ceiling (the limiter never rises with
// the slowest release); right 0.5 passes untouched.
TEST_F(OrvanePanelTest, BarsShowTheEnginesMetersInTheirRectangles) {
  engine.SetValue(kThreshold, 0);
  engine.SetValue(kRelease, 100000);
  Stream();
  panel.Paint();
  for (const lay::BarPlace& bar : lay::kBars) EXPECT_EQ(LitRows(bar), 0) << bar.slot;
  Play(2.0f, 0.5f);
  panel.TimerTick();
  const std::int32_t expected[] = {198, 159, 89, 0, 198, 159};
  for (std::size_t i = 0; i < std::size(lay::kBars); ++i)
    EXPECT_EQ(LitRows(lay::kBars[i]), expected[i]) << lay::kBars[i].slot;

  // Levels: cyan at the top of the ladder, darker at its foot.
  const Rect right = lay::kBars[1].rect;
  EXPECT_EQ(PixelAt(host.Surface(), right.left, right.top + 39), (Bgr{191, 176, 29}));
  EXPECT_EQ(PixelAt(host.Surface(), right.Right() - 1, right.Bottom() - 1), (Bgr{122, 118, 18}));
  EXPECT_EQ(PixelAt(host.Surface(), right.left, right.top + 38), kBlack);
  // Attenuation: from the top down, yellow-green turning lime.
  const Rect gain = lay::kBars[2].rect;
  EXPECT_EQ(PixelAt(host.Surface(), gain.left, gain.top), (Bgr{0, 191, 129}));
  EXPECT_EQ(PixelAt(host.Surface(), gain.Right() - 1, gain.top + 50), (Bgr{5, 207, 138}));
  EXPECT_EQ(PixelAt(host.Surface(), gain.left, gain.top + 89), kBlack);
  // Each bar copied its own rectangle to the window.
  for (const lay::BarPlace& bar : lay::kBars)
    EXPECT_NE(std::find(host.copies.begin(), host.copies.end(), bar.rect), host.copies.end());
}

TEST_F(OrvanePanelTest, BarsFallEachTickAndGoDarkInSilence) {
  Stream();
  Play(0.0f, 0.5f);
  panel.TimerTick();
  const lay::BarPlace& bar = lay::kBars[1];
  EXPECT_EQ(LitRows(bar), 159);
  float held = 0.5f;
  for (int tick = 1; tick <= 42; ++tick) {
    Play(0.0f, 0.0f);
    panel.TimerTick();
    held = static_cast<float>(held * editor::LevelBar::kFallPerTick);
    if (tick < 42) {
      EXPECT_FLOAT_EQ(panel.Bar(1).Held(), held) << tick;
    } else {
      EXPECT_EQ(panel.Bar(1).Held(), 0.0f);  // at or below 0.00001
    }
    const std::pair<int, std::int32_t> rows[] = {{1, 145}, {11, 1}, {12, 0}};  // -8.3, -30.8 dB
    for (const auto& [at, lit] : rows) {
      if (tick == at) {
        EXPECT_EQ(LitRows(bar), lit) << tick;
      }
    }
  }
  // The attenuation bars stayed dark: nothing was reduced.
  EXPECT_EQ(LitRows(lay::kBars[2]), 0);
  EXPECT_EQ(LitRows(lay::kBars[3]), 0);
}

TEST_F(OrvanePanelTest, SwapDoesNothingUntilBothSidesAreSetThenSwapsTheRecords) {
  panel.Paint();
  const CompareGroup& compare = panel.Compare();
  const auto item = [](std::size_t i) {
    const Rect& r = lay::kCompareItems[i].rect;
    return std::pair{r.left + r.width / 2, r.top + 8};
  };
  engine.SetValue(kThreshold, -1000);
  Click(item(0).first, item(0).second);  // SET A
  EXPECT_TRUE(compare.StoredA());
  EXPECT_EQ(compare.ActiveSide(), CompareGroup::kSideA);
  EXPECT_TRUE(CompareShows(1));

  engine.SetValue(kThreshold, -500);
  Click(item(2).first, item(2).second);  // the swap, with B not yet set
  EXPECT_EQ(engine.GetValue(kThreshold), -500);
  EXPECT_EQ(sink.reloads, 0);
  EXPECT_EQ(compare.ActiveSide(), CompareGroup::kSideA);

  Click(item(1).first, item(1).second);  // SET B
  EXPECT_EQ(compare.ActiveSide(), CompareGroup::kSideB);
  EXPECT_TRUE(CompareShows(2));
  engine.SetValue(kThreshold, -700);  // not kept on either side
  engine.SetValue(kCeiling, -300);

  Click(item(2).first, item(2).second);  // to A
  EXPECT_EQ(sink.reloads, 1);
  EXPECT_EQ(engine.GetValue(kThreshold), -1000);
  EXPECT_EQ(engine.GetValue(kCeiling), 0);
  EXPECT_EQ(compare.ActiveSide(), CompareGroup::kSideA);
  EXPECT_TRUE(CompareShows(1));
  // The reload redrew the faders at the settings it brought.
  const auto& threshold = static_cast<const editor::Fader&>(*panel.Controls()[8]);
  ASSERT_EQ(threshold.Parameter(), kThreshold);
  EXPECT_FLOAT_EQ(threshold.Value(), engine.GetPosition(kThreshold));

  Click(item(2).first, item(2).second);  // back to B
  EXPECT_EQ(sink.reloads, 2);
  EXPECT_EQ(engine.GetValue(kThreshold), -500);
  EXPECT_EQ(compare.ActiveSide(), CompareGroup::kSideB);
  EXPECT_TRUE(CompareShows(2));
  // The panel's own state is not part of the record.
  EXPECT_EQ(engine.GetValue(kCompare), 0);
}

TEST_F(OrvanePanelTest, ASetButtonIsLitOnlyWhileTheMouseButtonIsHeld) {
  panel.Paint();
  EXPECT_TRUE(CompareShows(0));
  const Rect setB = lay::kCompareItems[1].rect;
  panel.Mouse(setB.left + 5, setB.top + 5, kLeftDown, false);
  EXPECT_EQ(panel.Compare().Frame(), 2 + 4 * 2);
  EXPECT_TRUE(CompareShows(10));
  // Moving keeps the lit frame on show until the release redraws it.
  panel.Mouse(setB.left + 60, setB.top + 5, kLeftDrag, false);
  EXPECT_TRUE(CompareShows(10));
  host.copies.clear();
  panel.Mouse(setB.left + 60, setB.top + 5, kLeftUp, false);
  EXPECT_EQ(panel.Compare().LitButton(), 0);
  EXPECT_TRUE(CompareShows(2));
  EXPECT_EQ(host.copies, (std::vector<Rect>{lay::kCompareGroup}));
  // A press elsewhere neither lights nor redraws the group.
  host.copies.clear();
  Click(20, 340);
  EXPECT_TRUE(host.copies.empty());
  EXPECT_TRUE(CompareShows(2));
}

TEST_F(OrvanePanelTest, GangMovesBothInputsAndOffLeavesThePartner) {
  panel.Paint();
  ASSERT_EQ(engine.GetValue(kGang), 1);
  const Rect left = lay::kInputs[0].rect;
  const Rect right = lay::kInputs[1].rect;
  Drag(left, left.Bottom() + 40);
  EXPECT_EQ(engine.GetValue(kLeftInput), -3000);
  EXPECT_EQ(engine.GetValue(kRightInput), -3000);
  EXPECT_TRUE(ReadoutShows(lay::kInputs[0].readout, "-30"));
  EXPECT_TRUE(ReadoutShows(lay::kInputs[1].readout, "-30"));
  EXPECT_FALSE(panel.RightInput().LedByPartner());
  // The partner moves to the same pointer place, from the right one too.
  Drag(right, right.top + 5 + 57);
  EXPECT_EQ(engine.GetValue(kRightInput), engine.GetValue(kLeftInput));
  EXPECT_EQ(engine.GetValue(kLeftInput), -1500);
  // Keys stay with the fader pressed.
  EXPECT_TRUE(panel.RightInput().Focused());
  EXPECT_FALSE(panel.LeftInput().Focused());
  EXPECT_TRUE(panel.Key(editor::keys::kHome));
  EXPECT_EQ(engine.GetValue(kRightInput), 0);
  EXPECT_EQ(engine.GetValue(kLeftInput), -1500);

  Click(lay::kGangToggle.left + 10, lay::kGangToggle.top + 5);
  EXPECT_EQ(engine.GetValue(kGang), 0);
  EXPECT_TRUE(editor::testing::ShowsFrame(host.Surface(), *art.pictures[lay::kGangStrip],
                                          lay::kGangToggle, 0));
  Drag(left, left.Bottom() + 40);
  EXPECT_EQ(engine.GetValue(kLeftInput), -3000);
  EXPECT_EQ(engine.GetValue(kRightInput), 0);
  EXPECT_TRUE(ReadoutShows(lay::kInputs[1].readout, "0.0"));
}

TEST_F(OrvanePanelTest, AReleaseLostInTheDragDoesNotHoldThePartner) {
  panel.Paint();
  const Rect left = lay::kInputs[0].rect;
  const Rect right = lay::kInputs[1].rect;
  panel.Mouse(left.left + 5, left.top + 60, kLeftDown, false);
  EXPECT_TRUE(panel.RightInput().LedByPartner());
  // The window lost the release; the next press lands on the right fader.
  panel.Mouse(right.left + 5, right.top + 5, kLeftDown, false);
  EXPECT_FALSE(panel.RightInput().LedByPartner());
  EXPECT_EQ(engine.GetValue(kRightInput), 0);
  EXPECT_EQ(engine.GetValue(kLeftInput), 0);
  panel.Mouse(right.left + 5, right.Bottom(), kLeftDrag, false);
  panel.Mouse(right.left + 5, right.Bottom(), kLeftUp, false);
  EXPECT_EQ(engine.GetValue(kRightInput), -3000);
  EXPECT_EQ(engine.GetValue(kLeftInput), -3000);
  EXPECT_FALSE(panel.LeftInput().LedByPartner());
  EXPECT_FALSE(panel.LeftInput().Pressed());
}

TEST_F(OrvanePanelTest, FormatDisplaysReadTheEnginesFormat) {
  panel.Paint();
  // Before any format: nothing shown over the dark windows.
  EXPECT_EQ(panel.ModeDisplay().Shown(), "");
  EXPECT_TRUE(DisplayShows(lay::kModeDisplay, ""));
  EXPECT_TRUE(DisplayShows(lay::kRateDisplay, ""));

  host.copies.clear();
  engine.SetFormat(44100.0f, 2);
  EXPECT_EQ(sink.formats, 1);
  EXPECT_TRUE(DisplayShows(lay::kModeDisplay, "stereo"));
  EXPECT_TRUE(DisplayShows(lay::kRateDisplay, "44100"));
  EXPECT_EQ(host.copies, (std::vector<Rect>{lay::kModeDisplay, lay::kRateDisplay}));

  engine.SetFormat(22050.0f, 1);
  EXPECT_TRUE(DisplayShows(lay::kModeDisplay, "mono"));
  EXPECT_TRUE(DisplayShows(lay::kRateDisplay, "22050"));
  EXPECT_FALSE(DisplayShows(lay::kRateDisplay, "44100"));

  // Unchanged texts are not shown again.
  host.copies.clear();
  engine.SetFormat(22050.0f, 1);
  EXPECT_TRUE(host.copies.empty());

  EngineFormat format{};
  format.sampleRate = 192000.0f;
  format.channels = 2;
  EXPECT_EQ(OrvanePanel::RateText(format), "192000");
  format.sampleRate = 11025.9f;  // truncated
  EXPECT_EQ(OrvanePanel::RateText(format), "11025");
  format.sampleRate = std::numeric_limits<float>::infinity();
  EXPECT_EQ(OrvanePanel::RateText(format), "");
  format.channels = 0;
  EXPECT_EQ(OrvanePanel::ModeText(format), "");
}

TEST_F(OrvanePanelTest, SwitchesAndTheReleaseFader) {
  panel.Paint();
  Click(80, 80);  // SOFT
  EXPECT_EQ(engine.GetValue(kKnee), kKneeSoft);
  Click(35, 80);  // HARD
  EXPECT_EQ(engine.GetValue(kKnee), kKneeHard);
  Click(300, 40);  // NO
  EXPECT_EQ(engine.GetValue(kDither), kDitherOff);
  Click(262, 40);  // YES
  EXPECT_EQ(engine.GetValue(kDither), kDitherOn);
  Click(290, 40);  // between the two: nothing
  EXPECT_EQ(engine.GetValue(kDither), kDitherOn);

  // SLOW at the top: the largest Release.
  Drag(lay::kReleaseFader, lay::kReleaseFader.top - 20);
  EXPECT_EQ(engine.GetValue(kRelease), 100000);
  EXPECT_TRUE(ReadoutShows(lay::kReleaseReadout, "1000"));
  EXPECT_TRUE(panel.Key(editor::keys::kEnd));
  EXPECT_EQ(engine.GetValue(kRelease), 1);
  EXPECT_TRUE(ReadoutShows(lay::kReleaseReadout, "0.01"));

  // The threshold pointers reach their whole range.
  Drag(lay::kPointers[1].rect, lay::kPointers[1].rect.Bottom() + 10);
  EXPECT_EQ(engine.GetValue(kThresholdRight), -3000);
  EXPECT_EQ(engine.GetValue(kThreshold), -200);
}

// The record operations the comparison uses, counted.
class CountingRecord final : public editor::IEngineRecord {
 public:
  explicit CountingRecord(MasteringEngine& engine) : engine_(engine) {}
  std::int32_t StreamSize() override { return engine_.StreamSize(); }
  bool Save(std::span<std::uint8_t> record) override {
    ++saves;
    return engine_.Save(record);
  }
  bool Load(std::span<const std::uint8_t> record) override {
    ++loads;
    return engine_.Load(record);
  }
  bool CheckHeader(std::span<const std::uint8_t> record) override {
    return engine_.CheckHeader(record);
  }
  int saves = 0;
  int loads = 0;

 private:
  MasteringEngine& engine_;
};

// As the platform's page builds it: the parameters, the record and the
// format each through a seam of their own.
TEST(OrvanePanelSeams, ComparisonAndDisplaysGoThroughTheSeamsGiven) {
  editor::testing::StandInArt art = OrvaneArt();
  editor::testing::RecordingHost host{lay::kPanelWidth, lay::kPanelHeight};
  MasteringEngine engine;
  CountingRecord record(engine);
  EngineFormat format{};
  OrvanePanel panel{host, OrvaneEngine{engine, record, [&format] { return format; }}, art};
  EXPECT_EQ(record.saves, 1);  // one record made, copied to the other side
  panel.Paint();
  EXPECT_EQ(panel.RateDisplay().Shown(), "");
  format.sampleRate = 48000.0f;
  format.channels = 1;
  panel.FormatChanged();
  EXPECT_EQ(panel.ModeDisplay().Shown(), "mono");
  EXPECT_EQ(panel.RateDisplay().Shown(), "48000");
  EXPECT_TRUE(editor::testing::ShowsText(host.Surface(), *panel.Background(), panel.Fonts().status,
                                         lay::kRateDisplay, "48000", lay::kDisplayColour));
  for (const std::size_t item : {0u, 1u, 2u}) {
    const Rect& r = lay::kCompareItems[item].rect;
    panel.Mouse(r.left + 3, r.top + 3, kLeftDown, false);
    panel.Mouse(r.left + 3, r.top + 3, kLeftUp, false);
  }
  EXPECT_EQ(record.saves, 3);
  EXPECT_EQ(record.loads, 1);
  EXPECT_EQ(panel.Compare().ActiveSide(), CompareGroup::kSideA);
}

// The whole panel, drawn with the defaults and again with every control
// moved and the meters reading a loud passage, against stored digests: any
// change to any control's drawing shows.
// A bar's meter slot is no parameter id: slot 2 is not Release, slot 4 not
// RightInput.
TEST_F(OrvanePanelTest, F1OverABarOrADisplayOpensTheMetersTopic) {
  const auto at = [&](std::int32_t x, std::int32_t y) {
    return editor::HelpTopicAt(panel, x, y, kParameterHelp, kMeterHelp, kHelpContents);
  };
  for (const lay::BarPlace& bar : lay::kBars)
    EXPECT_EQ(at(bar.rect.left + 4, bar.rect.top + 50), kMeterHelp) << "bar " << bar.slot;
  EXPECT_EQ(at(lay::kModeDisplay.left + 5, lay::kModeDisplay.top + 5), kMeterHelp);
  EXPECT_EQ(at(lay::kRateDisplay.left + 5, lay::kRateDisplay.top + 5), kMeterHelp);
  EXPECT_EQ(at(lay::kReleaseFader.left + 5, lay::kReleaseFader.top + 5), 140u);
  EXPECT_EQ(at(lay::kPointers[1].rect.left + 5, lay::kPointers[1].rect.top + 50), 130u);
  EXPECT_EQ(at(lay::kInputs[1].readout.left + 5, lay::kInputs[1].readout.top + 5), 120u);
  EXPECT_EQ(at(5, 340), kHelpContents);
}

TEST_F(OrvanePanelTest, WholePanelMatchesItsStoredDigests) {
  panel.Paint();
  const std::uint64_t defaults = Digest(host.Surface());

  const std::int32_t values[] = {-600, -900, 3066, -300, -450, 0, -100, 1, 0};
  for (std::int32_t id = 0; id < kCompare; ++id) engine.SetValue(id, values[id]);
  Stream();
  Click(380, 30);  // SET A
  for (int tick = 0; tick < 12; ++tick) {
    Play(tick % 2 ? 0.9f : -0.9f, tick % 2 ? -0.7f : 0.7f, 4410);
    panel.TimerTick();
  }
  panel.Paint();
  const std::uint64_t moved = Digest(host.Surface());
  EXPECT_NE(defaults, moved);
  // Drawn with the stand-in pictures of this file.
  EXPECT_EQ(defaults, 0x10c6b3e811e10cd6ull) << std::hex << defaults;
  EXPECT_EQ(moved, 0x650ae51f87542949ull) << std::hex << moved;
}

}  // namespace
}  // namespace velmora::orvane

namespace velmora::orvane {
namespace {

// The panel as the module shows it, with the artwork generator's bitmaps,
// at rest and while a loud passage plays.
TEST(OrvanePanelArt, RealBitmapsLoadAndThePanelMatchesItsDigests) {
  editor::testing::ArtworkFolder art(VELMORA_ORVANE_ART, "orvane");
  editor::testing::RecordingHost host{layout::kPanelWidth, layout::kPanelHeight};
  MasteringEngine engine;
  OrvanePanel panel{host, engine, art};
  ASSERT_NE(panel.Background(), nullptr) << VELMORA_ORVANE_ART;
  EXPECT_EQ(panel.Background()->Width(), layout::kPanelWidth);
  for (const editor::BitmapFont* font :
       {&panel.Fonts().led, &panel.Fonts().label, &panel.Fonts().inf, &panel.Fonts().status}) {
    ASSERT_NE(font->Glyphs(), nullptr);
    EXPECT_EQ(font->Glyphs()->Width(), font->TotalWidth());
  }

  panel.Paint();
  const std::uint64_t rest = Digest(host.Surface());
  engine.SetValue(kThreshold, -600);
  engine.SetFormat(44100.0f, 2);
  ASSERT_TRUE(engine.Start());
  panel.FormatChanged();
  std::vector<float> block(2 * 4410);
  for (int tick = 0; tick < 12; ++tick) {
    for (std::size_t i = 0; i < block.size(); ++i)
      block[i] = static_cast<float>((i / 60) % 2 ? 0.95 : -0.95) * (i % 2 ? 0.8f : 1.0f);
    engine.ProcessStereo(block.data(), block.data() + 1, 4410, 2, tick == 0, false);
    panel.TimerTick();
  }
  EXPECT_GT(panel.Bar(2).Held(), 0.0f);  // the limiter is at work
  panel.Paint();
  const std::uint64_t playing = Digest(host.Surface());
  // A deliberate change to the artwork changes these too.
  EXPECT_EQ(rest, 0xdc9e97882c1ce18cull) << std::hex << rest;
  EXPECT_EQ(playing, 0x902d6e797a6c3672ull) << std::hex << playing;
}

}  // namespace
}  // namespace velmora::orvane
