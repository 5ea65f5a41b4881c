// Swirlen's page in the platform's property frame, on a user-interface
// thread of its own, over a connected graph with a mono float input; the
// test's thread is the user.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "effects/swirlen/swirlen_fields.h"
#include "effects/swirlen/swirlen_panel.h"
#include "effects/swirlen/win/swirlen_parameters.h"
#include "filter_graph.h"
#include "graph_assertions.h"
#include "gui/page_session.h"
#include "gui/person.h"
#include "gui/screenshots.h"
#include "gui/ui_thread.h"
#include "gui/windows_seen.h"
#include "module_under_test.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

using win_ui::BitmapPixels;
using win_ui::CaptureClient;
using win_ui::Pixels;
using win_ui::Rgb;

using SwirlenBlock = std::array<int, swirlen::kFieldCount>;
using SwirlenPageGraph = EffectGraph<ISwirlenParameters>;

const ModuleUnderTest& SwirlenModule();
SwirlenBlock SwirlenDefaults();

inline constexpr DWORD kSwirlenRate = 44100;
inline constexpr std::size_t kSwirlenFrames = 4410;

class SwirlenPageTest : public ::testing::Test {
 protected:
  // The channels of the input the graph is connected with.
  virtual WORD InputChannels() const { return 1; }
  void SetUp() override;
  void TearDown() override;

  SwirlenBlock Block();
  int Field(int field) { return Block()[static_cast<std::size_t>(field)]; }
  bool WaitField(int field, int value, DWORD milliseconds = 5000) {
    return WaitUntil([&] { return Field(field) == value; }, milliseconds);
  }
  POINT At(int x, int y) const { return person::OnScreen(page, x, y); }
  // A bitmap of the module by name, as the page loads it.
  static HBITMAP ModuleBitmap(const char* name);
  std::string ReadoutText(int id);
  // Through the filter's persistent stream, as a host applies settings.
  void LoadSettings(const SwirlenBlock& block);
  static const page::ControlSpec& Control(int id);
  static const page::LampSpec& Lamp(int id);
  POINT LampCentre(int id) const;
  POINT ThumbCentre(int sliderId);
  bool ThumbShown(int sliderId);
  // Whether the switch shows its bitmap (lit) or the background (dark).
  bool LampShown(int id, bool lit);
  // The same once the page has had time to repaint after an action.
  bool LampTurns(int id, bool lit) {
    return WaitUntil([&] { return LampShown(id, lit); }, 2000);
  }

  UiThread ui;
  std::unique_ptr<SwirlenPageGraph> graph;
  std::unique_ptr<PropertyFrameSession> frame;
  HWND page = nullptr;
};

}  // namespace velmora::wine_test
