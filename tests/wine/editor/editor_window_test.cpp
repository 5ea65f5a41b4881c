// The editor window in a real window on a display: the window procedure's
// rules driven by real mouse and key input, the timer, the focus, the blit
// read back from the screen, and the keyboard hook shared by two windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/win/editor_window.h"
#include "editor/win/keyboard_hook.h"
#include "gui_input.h"
#include "screen_pixels.h"

namespace velmora::editor::win {
namespace {

namespace gui = wine_test::editor_gui;

struct MouseSeen {
  std::int32_t x, y;
  MouseEvent code;
  bool ctrl;
};

// A client that records every event and paints a pattern that tells each
// pixel's place.
class RecordingClient final : public EditorClient {
 public:
  explicit RecordingClient(EditorHost& host) : host_(host) { host_.SetClient(this); }
  ~RecordingClient() override { host_.SetClient(nullptr); }

  void Paint() override {
    ++paints;
    EditorSurface& surface = host_.Surface();
    for (std::int32_t y = 0; y < surface.Height(); ++y)
      for (std::int32_t x = 0; x < surface.Width(); ++x) {
        std::uint8_t* p = surface.Pixel(x, y);
        p[0] = static_cast<std::uint8_t>(x * 3);
        p[1] = static_cast<std::uint8_t>(y * 5);
        p[2] = static_cast<std::uint8_t>(40 + (x / 16 + y / 16) % 2 * 120);
      }
  }
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override {
    mice.push_back({x, y, code, ctrl});
    captured.push_back(GetCapture());
  }
  bool Key(std::int32_t virtualKey) override {
    keys.push_back(virtualKey);
    return takesKeys;
  }
  void TimerTick() override { ++ticks; }
  void Focus(WindowHandle window, bool lost) override { focus.emplace_back(window, lost); }

  int paints = 0;
  int ticks = 0;
  bool takesKeys = true;
  std::vector<MouseSeen> mice;
  std::vector<HWND> captured;  // who had the mouse when each event came
  std::vector<std::int32_t> keys;
  std::vector<std::pair<WindowHandle, bool>> focus;

 private:
  EditorHost& host_;
};

// A top-level window of the test's, as a host's dialog would be.
class TopWindow {
 public:
  TopWindow(int x, int y, int width, int height) {
    static const bool registered = [] {
      WNDCLASSA type{};
      type.lpfnWndProc = DefWindowProcA;
      type.hInstance = GetModuleHandleA(nullptr);
      type.hCursor = LoadCursor(nullptr, IDC_ARROW);
      type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      type.lpszClassName = "EditorTestTop";
      return RegisterClassA(&type) != 0;
    }();
    (void)registered;
    window_ = CreateWindowExA(0, "EditorTestTop", "Editor test",
                              WS_POPUP | WS_BORDER | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width,
                              height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~TopWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  HWND Get() const { return window_; }

 private:
  HWND window_ = nullptr;
};

constexpr Rect kPlace{10, 12, 200, 90};

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(top.Get(), nullptr);
    ASSERT_TRUE(host.Open(top.Get()));
    ASSERT_TRUE(gui::MakeForeground(top.Get()));
    gui::Pump(100);
  }
  POINT At(int x, int y) const { return gui::OnScreen(host.Window(), x, y); }

  TopWindow top{60, 60, 260, 160};
  WindowEditorHost host{GetModuleHandleA(nullptr), WindowKind::kEditor, kPlace};
  RecordingClient client{host};
};

TEST_F(EditorWindowTest, IsAVisibleChildOfItsClassWithTheTimerRunning) {
  HWND window = host.Window();
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  EXPECT_STREQ(name, "EditorWindowClass");
  EXPECT_EQ(GetParent(window), top.Get());
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
  for (DWORD bit : {WS_CHILD, WS_VISIBLE, WS_CLIPSIBLINGS, WS_CLIPCHILDREN}) EXPECT_TRUE(style & bit);
  RECT inParent{};
  GetWindowRect(window, &inParent);
  MapWindowPoints(nullptr, top.Get(), reinterpret_cast<POINT*>(&inParent), 2);
  EXPECT_EQ(inParent.left, kPlace.left);
  EXPECT_EQ(inParent.top, kPlace.top);
  EXPECT_EQ(inParent.right - inParent.left, kPlace.width);
  EXPECT_EQ(inParent.bottom - inParent.top, kPlace.height);
  EXPECT_TRUE(host.Active());
  EXPECT_EQ(WindowEditorHost::FromWindow(window), &host);
  EXPECT_EQ(WindowEditorHost::FromWindow(top.Get()), nullptr);

  // 50 ms ticks: about twenty in a second, never much more.
  client.ticks = 0;
  gui::Pump(1000);
  EXPECT_GE(client.ticks, 10);
  EXPECT_LE(client.ticks, 22);

  host.Close();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(host.Window(), nullptr);
  EXPECT_FALSE(host.Active());
  const int ticks = client.ticks;
  gui::Pump(200);
  EXPECT_EQ(client.ticks, ticks);
  // The last close of the kind takes the class away with it.
  WNDCLASSA type{};
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "EditorWindowClass", &type));
}

TEST_F(EditorWindowTest, MouseMessagesBecomeTheClientsEvents) {
  gui::MoveTo(At(30, 40));
  EXPECT_TRUE(client.mice.empty()) << "a move with no button held sends nothing";

  gui::LeftDown();
  gui::MoveTo(At(50, 45));
  gui::RightDown();  // ignored while the left button is held
  gui::RightUp();
  gui::LeftUp();
  ASSERT_GE(client.mice.size(), 3u);
  EXPECT_EQ(client.mice.front().code, kLeftDown);
  EXPECT_EQ(client.mice.front().x, 30);
  EXPECT_EQ(client.mice.front().y, 40);
  EXPECT_EQ(client.captured.front(), host.Window()) << "the press takes the mouse";
  bool dragged = false;
  int rightDowns = 0;
  for (const MouseSeen& seen : client.mice) {
    dragged |= seen.code == kLeftDrag && seen.x == 50 && seen.y == 45;
    rightDowns += seen.code == kRightDown;
  }
  EXPECT_TRUE(dragged);
  EXPECT_EQ(rightDowns, 0);
  // The right release still arrives; the left one ends the sequence and
  // lets the mouse go.
  EXPECT_EQ(client.mice.back().code, kLeftUp);
  EXPECT_EQ(GetCapture(), nullptr);

  // A drag past the window's left edge goes on with negative coordinates.
  client.mice.clear();
  gui::MoveTo(At(20, 20));
  gui::LeftDown();
  gui::MoveTo(At(-5, 20));
  gui::LeftUp();
  bool outside = false;
  for (const MouseSeen& seen : client.mice) outside |= seen.code == kLeftDrag && seen.x == -5;
  EXPECT_TRUE(outside);

  // With Ctrl held the flag is set.
  client.mice.clear();
  // (Under Wine's X11 driver a pointer move takes the modifier keys'
  // state from the X server, so Ctrl goes down after the move.)
  gui::MoveTo(At(60, 30));
  gui::KeyDown(VK_CONTROL);
  gui::LeftDown();
  gui::LeftUp();
  gui::KeyUp(VK_CONTROL);
  ASSERT_FALSE(client.mice.empty());
  EXPECT_EQ(client.mice.front().code, kLeftDown);
  EXPECT_TRUE(client.mice.front().ctrl);

  // The right button alone, and the left one ignored while it is held.
  client.mice.clear();
  gui::MoveTo(At(70, 30));
  gui::RightDown();
  gui::LeftDown();
  gui::LeftUp();
  gui::RightUp();
  ASSERT_FALSE(client.mice.empty());
  EXPECT_EQ(client.mice.front().code, kRightDown);
  for (const MouseSeen& seen : client.mice) EXPECT_NE(seen.code, kLeftDown);
  EXPECT_EQ(client.mice.back().code, kRightUp);
}

TEST_F(EditorWindowTest, KeysReachTheClientOnceThroughTheHook) {
  EXPECT_NE(KeyboardHook(), nullptr);
  EXPECT_EQ(KeyWindowCount(), 1u);
  // The editor window never has the focus: the keys come through the hook.
  EXPECT_NE(GetFocus(), host.Window());
  gui::Key(VK_HOME);
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{VK_HOME}));

  // A held key repeats; the client hears only the first press.
  client.keys.clear();
  for (int i = 0; i < 5; ++i) gui::KeyDown(VK_PRIOR);
  gui::KeyUp(VK_PRIOR);
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{VK_PRIOR}));

  // A key the client does not use goes on to the window with the focus.
  client.keys.clear();
  client.takesKeys = false;
  HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 110, 100, 20, top.Get(),
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  SetFocus(edit);
  gui::Key('7');
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{'7'}));
  char text[8] = {};
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "7");
  DestroyWindow(edit);
}

TEST_F(EditorWindowTest, AKeyIsNotTakenWhileAnotherWindowIsInFront) {
  TopWindow other(400, 300, 120, 80);
  ASSERT_TRUE(gui::MakeForeground(other.Get()));
  gui::Key(VK_END);
  EXPECT_TRUE(client.keys.empty());
  ASSERT_TRUE(gui::MakeForeground(top.Get()));
  gui::Key(VK_END);
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{VK_END}));
}

TEST_F(EditorWindowTest, TwoWindowsShareOneHookThatOutlivesTheFirst) {
  auto second = std::make_unique<WindowEditorHost>(GetModuleHandleA(nullptr), WindowKind::kEditor,
                                                   Rect{10, 110, 60, 20});
  RecordingClient secondClient(*second);
  ASSERT_TRUE(second->Open(top.Get()));
  const HHOOK hook = KeyboardHook();
  EXPECT_NE(hook, nullptr);
  EXPECT_EQ(KeyWindowCount(), 2u);
  gui::Key(VK_UP);
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{VK_UP}));
  EXPECT_EQ(secondClient.keys, (std::vector<std::int32_t>{VK_UP}));

  host.Close();
  EXPECT_EQ(KeyboardHook(), hook);
  EXPECT_EQ(KeyWindowCount(), 1u);
  gui::Key(VK_DOWN);
  EXPECT_EQ(secondClient.keys, (std::vector<std::int32_t>{VK_UP, VK_DOWN}));
  EXPECT_EQ(client.keys, (std::vector<std::int32_t>{VK_UP}));

  second->Close();
  EXPECT_EQ(KeyboardHook(), nullptr);
  EXPECT_EQ(KeyWindowCount(), 0u);
}

TEST_F(EditorWindowTest, FocusChangesReachTheClient) {
  SetFocus(host.Window());
  gui::Pump(50);
  ASSERT_FALSE(client.focus.empty());
  EXPECT_EQ(client.focus.back(), std::make_pair(reinterpret_cast<WindowHandle>(host.Window()), false));
  SetFocus(top.Get());
  gui::Pump(50);
  EXPECT_EQ(client.focus.back(), std::make_pair(reinterpret_cast<WindowHandle>(host.Window()), true));
}

TEST_F(EditorWindowTest, PaintShowsTheSurfaceAsItIs) {
  InvalidateRect(host.Window(), nullptr, TRUE);
  ASSERT_TRUE(gui::PumpUntil([&] { return client.paints > 0; }));
  gui::Pump(100);
  const wine_test::Pixels shown = wine_test::CaptureClient(host.Window());
  ASSERT_EQ(shown.width, kPlace.width);
  ASSERT_EQ(shown.height, kPlace.height);
  EXPECT_EQ(wine_test::DifferingPixels(shown, host.Surface(), host.Surface().Bounds()), 0);

  // A control's copy shows only its own rectangle.
  FillRect(host.Surface(), {20, 30, 15, 10}, Colour{0, 0, 255, 255});
  FillRect(host.Surface(), {100, 30, 15, 10}, Colour{0, 255, 0, 255});
  host.CopyToWindow({20, 30, 15, 10});
  gui::Pump(50);
  const wine_test::Pixels after = wine_test::CaptureClient(host.Window());
  EXPECT_EQ(after.At(25, 35), 0xFF0000u);  // red: c2 is the red byte of a fill
  EXPECT_NE(after.At(105, 35), 0x00FF00u);
  // An update area of its own is painted and then valid again.
  const int paints = client.paints;
  gui::Pump(200);
  EXPECT_EQ(client.paints, paints) << "nothing asks for a paint again";
  EXPECT_FALSE(GetUpdateRect(host.Window(), nullptr, FALSE));
}

TEST(EditorWindowClass, AWindowItsParentDestroysIsForgotten) {
  TopWindow top(60, 60, 260, 160);
  WindowEditorHost host(GetModuleHandleA(nullptr), WindowKind::kEditor, kPlace);
  ASSERT_TRUE(host.Open(top.Get()));
  EXPECT_EQ(KeyWindowCount(), 1u);
  DestroyWindow(top.Get());
  EXPECT_EQ(host.Window(), nullptr);
  EXPECT_EQ(KeyWindowCount(), 0u);
  EXPECT_EQ(KeyboardHook(), nullptr);
  // And it can open again.
  TopWindow again(60, 60, 260, 160);
  ASSERT_TRUE(host.Open(again.Get()));
  EXPECT_TRUE(IsWindow(host.Window()));
  host.Close();
}

TEST(EditorWindowClass, TheAboutBoxIsAPopUpAroundItsRectangle) {
  WindowEditorHost box(GetModuleHandleA(nullptr), WindowKind::kAboutBox, {300, 200, 120, 60});
  ASSERT_TRUE(box.Open(nullptr));
  char name[64] = {};
  GetClassNameA(box.Window(), name, sizeof name);
  EXPECT_STREQ(name, "AboutBoxWindowClass");
  const auto style = static_cast<DWORD>(GetWindowLongPtrA(box.Window(), GWL_STYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_TRUE(style & WS_DLGFRAME);
  RECT client{};
  GetClientRect(box.Window(), &client);
  POINT origin{0, 0};
  ClientToScreen(box.Window(), &origin);
  EXPECT_EQ(client.right, 120);
  EXPECT_EQ(client.bottom, 60);
  EXPECT_EQ(origin.x, 300);
  EXPECT_EQ(origin.y, 200);
  EXPECT_EQ(KeyWindowCount(), 0u) << "an about box takes no keys";
  box.Close();
}

}  // namespace
}  // namespace velmora::editor::win
