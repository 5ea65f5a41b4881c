// The editor window's mouse rules and the keyboard hook's registry, with the
// platform replaced by plain records.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "editor/keyboard_hook_registry.h"
#include "editor/window_events.h"

namespace velmora::editor {
namespace {

using namespace messages;

TEST(MouseRoute, ButtonsMovesAndTheOtherButtonHeld) {
  // Without a held button, a move sends nothing.
  const MouseRoute idle = RouteMouse(kMouseMove, 0);
  EXPECT_FALSE(idle.send);  // moving with no button held sends nothing
  // With both buttons held, the move counts as a left drag.
  EXPECT_EQ(RouteMouse(kMouseMove, kLeftHeld | kRightHeld).code, kLeftDrag);
  EXPECT_EQ(RouteMouse(kMouseMove, kRightHeld).code, kRightDrag);

  const MouseRoute left = RouteMouse(kLeftButtonDown, kLeftHeld);
  EXPECT_TRUE(left.send);
  EXPECT_EQ(left.code, kLeftDown);
  // A left press takes the mouse capture.
  EXPECT_EQ(left.capture, MouseRoute::kTake);
  // A press while the other button is already held is not sent, whichever button it is.
  EXPECT_FALSE(RouteMouse(kRightButtonDown, kLeftHeld | kRightHeld).send);
  EXPECT_FALSE(RouteMouse(kLeftButtonDown, kLeftHeld | kRightHeld).send);
  // Ctrl doesn't stop a right press.
  EXPECT_EQ(RouteMouse(kRightButtonDown, kRightHeld | kCtrlHeld).code, kRightDown);

  // A release is still sent while the other button is held, and it lets the capture go.
  const MouseRoute up = RouteMouse(kRightButtonUp, kLeftHeld);
  EXPECT_TRUE(up.send);
  EXPECT_EQ(up.code, kRightUp);
  EXPECT_EQ(up.capture, MouseRoute::kRelease);
  EXPECT_EQ(RouteMouse(kLeftButtonUp, 0).code, kLeftUp);
  EXPECT_EQ(RouteMouse(kLeftButtonDouble, 0).code, kLeftDouble);
  EXPECT_EQ(RouteMouse(kRightButtonDouble, 0).code, kRightDouble);
  EXPECT_FALSE(RouteMouse(0x020A, 0).send);  // the wheel is not ours

  // Ctrl is read from its flag alone, whatever buttons are held.
  EXPECT_TRUE(CtrlFromKeyState(kCtrlHeld | kLeftHeld));
  EXPECT_FALSE(CtrlFromKeyState(kLeftHeld));
  // The low 16 bits give x and the high 16 bits give y, each signed: 0x0014 is 20 and 0xFFF6 is
  // -10.
  const MousePoint p = PointFromPosition(0xFFF6'0014u);  // y -10, x 20
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, -10);
}

TEST(KeyboardHook, TakesOnlyFirstPresses) {
  // Taken: a non-negative code with a repeat count of 1 in the low 16 bits. Refused: a negative
  // code, a larger count, or bit 28, 30 or 31 set.
  EXPECT_TRUE(HookTakesKey(0, 0x0001));
  EXPECT_TRUE(HookTakesKey(3, 0x0148'0001u));  // scan code and extended bit do not matter
  EXPECT_FALSE(HookTakesKey(-1, 0x0001));
  EXPECT_FALSE(HookTakesKey(0, 0x0002));        // auto-repeat, counted
  EXPECT_FALSE(HookTakesKey(0, 0x4000'0001u));  // auto-repeat, one at a time
  EXPECT_FALSE(HookTakesKey(0, 0xC000'0001u));  // a release
  EXPECT_FALSE(HookTakesKey(0, 0x1000'0001u));  // flagged in bit 28
}

class RecordingPlatform final : public IKeyboardHookPlatform {
 public:
  // Each install is recorded. A failure returns 0, and a success returns a nonzero handle that
  // differs each time.
  std::uintptr_t Install(WindowHandle window) override {
    installs.push_back(window);
    return failInstall ? 0 : 0x4B00 + installs.size();
  }
  void Remove(std::uintptr_t hook) override { removed.push_back(hook); }
  // A window not in these maps reads as false: not eligible, and the key unused.
  bool Eligible(WindowHandle window) override { return eligible[window]; }
  bool DeliverKey(WindowHandle window, std::int32_t key) override {
    delivered.emplace_back(window, key);
    return uses[window];
  }
  std::vector<WindowHandle> installs;
  std::vector<std::uintptr_t> removed;
  std::map<WindowHandle, bool> eligible;
  std::map<WindowHandle, bool> uses;
  std::vector<std::pair<WindowHandle, std::int32_t>> delivered;
  bool failInstall = false;
};

TEST(KeyboardHook, TwoWindowsShareOneHookThatOutlivesTheFirst) {
  RecordingPlatform platform;
  KeyboardHookRegistry registry(platform);
  registry.Register(10);
  registry.Register(20);
  // Registering a window twice is ignored.
  registry.Register(20);  // once only
  EXPECT_EQ(registry.Count(), 2u);
  // Only the first registration installs the hook.
  EXPECT_EQ(platform.installs, (std::vector<WindowHandle>{10}));
  const std::uintptr_t hook = registry.Hook();
  EXPECT_NE(hook, 0u);

  // The hook stays while any window is still registered.
  registry.Unregister(10);
  EXPECT_EQ(registry.Hook(), hook);
  EXPECT_TRUE(platform.removed.empty());
  // Unregistering an unknown window changes nothing.
  registry.Unregister(99);  // never registered
  // The last window out removes the hook, and Hook() goes back to 0.
  registry.Unregister(20);
  EXPECT_EQ(registry.Hook(), 0u);
  EXPECT_EQ(platform.removed, (std::vector<std::uintptr_t>{hook}));

  platform.failInstall = true;  // a hook that could not be installed is tried again
  // The failed install leaves no hook, so registering 40 installs again. That makes three
  // installs: for 10, 30 and 40.
  registry.Register(30);
  platform.failInstall = false;
  registry.Register(40);
  EXPECT_EQ(platform.installs.size(), 3u);
  EXPECT_NE(registry.Hook(), 0u);
}

TEST(KeyboardHook, KeysGoToEligibleWindowsAndStopWhenUsed) {
  RecordingPlatform platform;
  KeyboardHookRegistry registry(platform);
  registry.Register(10);
  registry.Register(20);
  platform.eligible = {{10, false}, {20, true}};  // 10 lies under another foreground window
  // Window 10 is skipped. Window 20 gets the key, and since it doesn't use it, OnKey reports it as
  // not taken.
  EXPECT_FALSE(registry.OnKey(0, 0x24, 1));
  EXPECT_EQ(platform.delivered, (std::vector<std::pair<WindowHandle, std::int32_t>>{{20, 0x24}}));

  platform.uses[20] = true;
  // Once a window uses the key, OnKey reports it as taken.
  EXPECT_TRUE(registry.OnKey(0, 0x24, 1));
  platform.delivered.clear();
  // A repeat count of 2, or a release, reaches no window at all.
  EXPECT_FALSE(registry.OnKey(0, 0x24, 2));  // held down: the repeat is not taken
  EXPECT_FALSE(registry.OnKey(0, 0x24, 0xC000'0001u));
  EXPECT_TRUE(platform.delivered.empty());
}

}  // namespace
}  // namespace velmora::editor
