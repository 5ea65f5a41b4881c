// The strip controls, the fader and the listener lists, driven by plain mouse
// and key events as the editor window delivers them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "editor/editor_control.h"
#include "editor/fader.h"
#include "editor/strip_controls.h"
#include "editor/virtual_keys.h"
#include "editor_test_support.h"

namespace velmora::editor {
namespace {

using testing::NumberedStrip;
using testing::NumberLink;
using testing::RecordingHost;

// Counts what reaches it, and uses the keys it is told to.
class Listener final : public EditorControl {
 public:
  explicit Listener(ControlParts parts) : EditorControl(std::move(parts)) {}
  void Refresh() override { ++counts[0]; }
  void Update() override { ++counts[1]; }
  void Mouse(std::int32_t x, std::int32_t, MouseEvent, bool) override {
    ++counts[2];
    lastX = x;
  }
  bool Key(std::int32_t) override {
    ++counts[3];
    return usesKeys;
  }
  void TimerTick() override { ++counts[4]; }
  void FocusChange(WindowHandle, bool lost) override {
    ++counts[5];
    lastLost = lost;
  }
  std::array<int, 6> counts{};
  std::int32_t lastX = 0;
  bool lastLost = false;
  bool usesKeys = false;
};

class Controls : public ::testing::Test {
 protected:
  ControlParts Parts(Rect rect, std::int32_t parameter = 0,
                     std::shared_ptr<const BitmapImage> strip = nullptr) {
    ControlParts parts;
    parts.host = &host;
    parts.link = &link;
    parts.parameter = parameter;
    parts.rect = rect;
    parts.background = background;
    parts.strip = std::move(strip);
    return parts;
  }
  std::uint8_t BlueAt(std::int32_t x, std::int32_t y) { return host.Surface().Pixel(x, y)[0]; }

  RecordingHost host{120, 90};
  NumberLink link;
  std::shared_ptr<const BitmapImage> background = testing::Backdrop(120, 90);
};

TEST_F(Controls, StripShowsTheNearestFrameAndSkipsAnUnchangedOne) {
  StripDisplay strip(Parts({5, 5, 4, 4}, 1, NumberedStrip(10, 4, 4)));
  EXPECT_EQ(strip.FrameCount(), 10);
  EXPECT_EQ(strip.LastFrame(), -1);
  const std::pair<float, std::uint8_t> cases[] = {{0.0f, 10}, {1.0f, 100}, {0.5f, 60}};
  for (const auto& [value, blue] : cases) {
    link.positions[1] = value;
    strip.Update();
    EXPECT_EQ(BlueAt(5, 5), blue) << value;
    EXPECT_EQ(BlueAt(8, 8), blue) << value;
  }
  EXPECT_EQ(strip.LastFrame(), 5);
  const std::size_t copies = host.copies.size();
  link.positions[1] = 0.52f;  // still frame 5
  strip.Update();
  EXPECT_EQ(host.copies.size(), copies);
  EXPECT_EQ(host.copies.back(), (Rect{5, 5, 4, 4}));

  // A position the link should never give still shows a frame of the strip.
  link.positions[1] = std::nanf("");
  strip.Refresh();
  EXPECT_EQ(strip.LastFrame(), 0);
  link.positions[1] = 7.0f;
  strip.Refresh();
  EXPECT_EQ(strip.LastFrame(), 9);

  // Without a link a control draws nothing and ignores events.
  ControlParts unlinked = Parts({20, 20, 4, 4}, 1, NumberedStrip(10, 4, 4));
  unlinked.link = nullptr;
  ToggleSwitch dead(unlinked);
  dead.Refresh();
  dead.Mouse(21, 21, kLeftDown, false);
  EXPECT_EQ(BlueAt(21, 21), 0);
}

TEST_F(Controls, ToggleFlipsOnAClickInside) {
  ToggleSwitch toggle(Parts({30, 30, 11, 35}, 8, NumberedStrip(2, 11, 35)));
  toggle.Mouse(35, 40, kLeftDown, false);
  EXPECT_EQ(link.positions[8], 1.0f);
  EXPECT_EQ(BlueAt(35, 40), 20);
  toggle.Mouse(35, 40, kLeftUp, false);
  toggle.Mouse(35, 40, kLeftDown, false);
  EXPECT_EQ(link.positions[8], 0.0f);
  EXPECT_EQ(BlueAt(35, 40), 10);
  toggle.Mouse(10, 10, kLeftDown, false);
  EXPECT_EQ(link.positions[8], 0.0f);
  EXPECT_EQ(link.writes, 2);
}

TEST_F(Controls, PushButtonActsOnlyWhenReleasedOnIt) {
  PushButton button(Parts({10, 10, 8, 8}, 2, NumberedStrip(2, 8, 8)));
  Listener follower(Parts({0, 0, 1, 1}));
  follower.Follow(button);

  button.Mouse(12, 12, kLeftDown, false);
  EXPECT_TRUE(button.Pressed());
  EXPECT_EQ(BlueAt(12, 12), 20);  // down
  button.Mouse(40, 40, kLeftDrag, false);
  EXPECT_EQ(BlueAt(12, 12), 10);  // up while the pointer is outside
  button.Mouse(13, 13, kLeftDrag, false);
  EXPECT_EQ(BlueAt(12, 12), 20);
  button.Mouse(40, 40, kLeftDrag, false);
  button.Mouse(40, 40, kLeftUp, false);
  EXPECT_FALSE(button.Pressed());
  EXPECT_EQ(link.writes, 0);
  EXPECT_EQ(BlueAt(12, 12), 10);

  // Released on it after a press elsewhere: no action either.
  button.Mouse(12, 12, kLeftUp, false);
  EXPECT_EQ(link.writes, 0);

  button.Mouse(12, 12, kLeftDown, false);
  button.Mouse(14, 14, kLeftUp, false);
  EXPECT_EQ(link.writes, 1);
  EXPECT_EQ(link.positions[2], 1.0f);
  EXPECT_EQ(follower.counts[2], 8);  // every mouse event passed on
  EXPECT_EQ(follower.lastX, 14);
}

TEST_F(Controls, SwitchGroupGivesEachItemsValue) {
  // Four lamps over one strip, as a meter selector.
  SwitchGroup group(Parts({60, 10, 28, 74}, 11, NumberedStrip(4, 28, 74)),
                    {{{62, 62, 18, 13}, 0.0f},
                     {{62, 49, 18, 13}, 0.4f},
                     {{62, 35, 18, 13}, 0.7f},
                     {{62, 21, 18, 13}, 1.0f}});
  link.positions[11] = 1.0f;
  group.Refresh();
  group.Mouse(64, 67, kLeftDown, false);
  EXPECT_EQ(link.positions[11], 0.0f);
  EXPECT_EQ(BlueAt(61, 11), 10);
  EXPECT_TRUE(group.Focused());
  group.Mouse(64, 52, kLeftDown, false);
  EXPECT_EQ(link.positions[11], 0.4f);
  EXPECT_EQ(BlueAt(61, 11), 20);  // round(3 * 0.4) = 1
  group.Mouse(100, 52, kLeftDown, false);
  EXPECT_FALSE(group.Focused());
  EXPECT_EQ(link.positions[11], 0.4f);
  // Where two items overlap (the edge y = 62), both fire in order.
  const int writes = link.writes;
  group.Mouse(64, 62, kLeftDown, false);
  EXPECT_EQ(link.writes, writes + 2);
  EXPECT_EQ(link.positions[11], 0.4f);
}

TEST_F(Controls, FaderJumpsToThePointerAndTakesKeysWhenFocused) {
  // 20 x 67 with a 20 x 9 thumb: 58 pixels of travel.
  auto thumb = testing::Picture(20, 9, [](auto, auto) { return Colour{1, 2, 3, 255}; });
  Fader fader(Parts({10, 10, 20, 67}, 4), thumb);
  Listener readout(Parts({0, 0, 1, 1}, 4));
  readout.Follow(fader);
  link.positions[4] = 0.5f;
  fader.Refresh();
  EXPECT_EQ(fader.ThumbAt(0.5f), (Rect{10, 39, 20, 9}));
  EXPECT_EQ(BlueAt(15, 40), 1);

  EXPECT_FALSE(fader.Key(keys::kHome));   // not focused yet
  fader.Mouse(15, 14, kLeftDown, false);  // the thumb's centre at the top
  EXPECT_TRUE(fader.Focused());
  EXPECT_EQ(link.positions[4], 1.0f);
  EXPECT_EQ(host.copies.back(), (Rect{10, 10, 20, 38}));  // old and new thumb only
  EXPECT_EQ(BlueAt(15, 40), 15);  // the background is back under the old thumb
  EXPECT_EQ(readout.counts[1], 1);

  EXPECT_TRUE(fader.Key(keys::kEnd));
  EXPECT_EQ(link.positions[4], 0.0f);
  EXPECT_TRUE(fader.Key(keys::kPageUp));
  EXPECT_FLOAT_EQ(link.positions[4], 0.1f);
  EXPECT_TRUE(fader.Key(keys::kUp));
  EXPECT_FLOAT_EQ(link.positions[4], 0.11f);
  EXPECT_TRUE(fader.Key(keys::kDown));
  EXPECT_TRUE(fader.Key(keys::kPageDown));
  EXPECT_NEAR(link.positions[4], 0.0f, 1e-6f);
  EXPECT_TRUE(fader.Key(keys::kHome));
  EXPECT_EQ(link.positions[4], 1.0f);
  EXPECT_TRUE(fader.Key(keys::kPageUp));  // clamped at the top
  EXPECT_EQ(link.positions[4], 1.0f);
  readout.usesKeys = true;
  EXPECT_TRUE(fader.Key(keys::kReturn));  // other keys go to the listeners
  EXPECT_EQ(readout.counts[3], 2);        // the Home before the focus went there too

  fader.Mouse(100, 80, kLeftDown, false);  // a click elsewhere takes the focus away
  EXPECT_FALSE(fader.Focused());
  readout.usesKeys = false;
  EXPECT_FALSE(fader.Key(keys::kHome));
}

TEST_F(Controls, CtrlHoldsTheFaderThenMovesItAtAHundredth) {
  auto thumb = testing::Picture(20, 9, [](auto, auto) { return Colour{1, 2, 3, 255}; });
  Fader fader(Parts({10, 10, 20, 67}, 4), thumb);
  link.positions[4] = 0.5f;
  fader.Refresh();
  fader.Mouse(15, 70, kLeftDown, true);  // far from the thumb
  EXPECT_EQ(link.writes, 0);
  EXPECT_EQ(link.positions[4], 0.5f);
  EXPECT_TRUE(fader.Pressed());
  fader.Mouse(15, 14, kLeftDrag, true);  // the pointer at the top (1.0)
  EXPECT_FLOAT_EQ(link.positions[4], 0.505f);
  fader.Mouse(15, 72, kLeftDrag, true);  // and at the bottom (0.0)
  EXPECT_FLOAT_EQ(link.positions[4], 0.495f);
  const int writes = link.writes;
  fader.Mouse(15, 72, kLeftDrag, true);  // no change, no write
  EXPECT_EQ(link.writes, writes);
  fader.Mouse(15, 72, kLeftUp, true);
  fader.Mouse(15, 14, kLeftDrag, true);  // released: drags do nothing
  EXPECT_EQ(link.writes, writes);

  // A plain drag follows the pointer.
  fader.Mouse(15, 43, kLeftDown, false);
  fader.Mouse(15, 100, kLeftDrag, false);
  EXPECT_EQ(link.positions[4], 0.0f);
}

TEST_F(Controls, HorizontalFaderRunsLeftToRight) {
  auto thumb = testing::Picture(9, 15, [](auto, auto) { return Colour{1, 2, 3, 255}; });
  ControlParts parts = Parts({12, 34, 105, 15}, 1);
  parts.flags = kFaderHorizontal;
  Fader fader(parts, thumb);
  EXPECT_EQ(fader.ThumbAt(0.0f), (Rect{12, 34, 9, 15}));
  EXPECT_EQ(fader.ThumbAt(1.0f), (Rect{108, 34, 9, 15}));
  EXPECT_FLOAT_EQ(fader.PointerValue(16 + 48, 40), 0.5f);
  EXPECT_EQ(fader.PointerValue(0, 40), 0.0f);
  fader.Mouse(116, 40, kLeftDown, false);
  EXPECT_EQ(link.positions[1], 1.0f);
}

TEST_F(Controls, ListenersGetEachNotificationThroughItsOwnOperation) {
  StripDisplay leader(Parts({0, 0, 4, 4}));
  auto first = std::make_unique<Listener>(Parts({0, 0, 1, 1}));
  Listener second(Parts({0, 0, 1, 1}));
  first->Follow(leader);
  second.Follow(leader);
  ASSERT_EQ(leader.Listeners().size(), 2u);
  EXPECT_EQ(first->Followed().front(), &leader);

  leader.Mouse(3, 3, kRightDrag, false);
  leader.TimerTick();
  leader.FocusChange(7, true);
  EXPECT_EQ(second.counts, (std::array<int, 6>{0, 0, 1, 0, 1, 1}));
  EXPECT_TRUE(second.lastLost);

  // A key stops at the first listener that uses it.
  first->usesKeys = true;
  EXPECT_TRUE(leader.Key('A'));
  EXPECT_EQ(first->counts[3], 1);
  EXPECT_EQ(second.counts[3], 0);

  first.reset();  // a destroyed control leaves every list
  EXPECT_EQ(leader.Listeners().size(), 1u);
  EXPECT_FALSE(leader.Key('A'));
  EXPECT_EQ(second.counts[3], 1);

  // Controls that follow each other do not pass an event round for ever.
  StripDisplay a(Parts({0, 0, 4, 4}));
  StripDisplay b(Parts({0, 0, 4, 4}));
  a.Follow(b);
  b.Follow(a);
  EXPECT_FALSE(a.Key('A'));
  a.TimerTick();
}

}  // namespace
}  // namespace velmora::editor
