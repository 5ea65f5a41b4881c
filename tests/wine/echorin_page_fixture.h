// Echorin's page in the platform's property frame, on a user-interface
// thread of its own, over a connected graph; the test's thread is the user.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "echorin_module.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/echorin/echorin_panel.h"
#include "graph_test_support.h"
#include "gui/page_session.h"
#include "gui/person.h"
#include "gui/ui_thread.h"
#include "gui/screenshots.h"
#include "gui/windows_seen.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

using win_ui::BitmapPixels;
using win_ui::CaptureClient;
using win_ui::CaptureScreen;
using win_ui::Pixels;
using win_ui::Rgb;
using win_ui::SavePng;

// The registered module, for the frame creates pages through COM.
class RegisteredEchorin : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  static bool Registered();
};

// Saves what the screen shows over the window, popups included.
void SaveScreenScreenshot(HWND window, const std::string& name);

// The settings of Echorin's first program.
EchorinBlock DefaultSettings();

class EchorinPageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  int Field(int field) {
    return ReadBlock(graph.parameters.Get())[static_cast<std::size_t>(field)];
  }
  bool WaitField(int field, int value, DWORD milliseconds = 5000) {
    return WaitUntil([&] { return Field(field) == value; }, milliseconds);
  }
  // A point of the page on the screen.
  POINT At(int x, int y) const { return person::OnScreen(page, x, y); }
  // A bitmap resource of the module, as the page loads it.
  static HBITMAP ModuleBitmap(int resource);
  // Whether the page shows the bitmap at (x, y) now.
  bool Shows(int resource, int x, int y);
  // The text of the page's read-out (the static control of that id).
  std::string ReadoutText(int id);
  // Applies settings as a host does, through the filter's persistent stream,
  // so that the page hears of them and shows them.
  void LoadSettings(const EchorinBlock& block);
  static EchorinBlock Defaults() { return DefaultSettings(); }
  // The layout's entries.
  static const page::ControlSpec& Control(int id);
  static const page::LampSpec& Lamp(int id, int nth = 0);
  // The centre of a lamp area, on the screen.
  POINT LampCentre(int id, int nth = 0) const;
  // The centre of a fader's drawn thumb for the value it holds now, on the screen.
  POINT ThumbCentre(int faderId);
  // Whether the fader's thumb is drawn where its field's value puts it.
  bool ThumbShown(int faderId);
  // Whether the lamp shows lit (its bitmap) or dark (the background).
  bool LampShown(int id, bool lit, int nth = 0);

  UiThread ui;
  EchorinGraph graph;
  std::unique_ptr<PropertyFrameSession> frame;
  HWND page = nullptr;
};

}  // namespace velmora::wine_test
