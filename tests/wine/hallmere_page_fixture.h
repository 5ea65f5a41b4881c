// Hallmere's page in the platform's property frame, on a user-interface
// thread of its own, over a connected graph; the test's thread is the user.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "effects/hallmere/hallmere_fields.h"
#include "effects/hallmere/hallmere_panel.h"
#include "effects/hallmere/win/hallmere_parameters.h"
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
using win_ui::CaptureScreen;
using win_ui::Pixels;
using win_ui::Rgb;

using HallmereBlock = std::array<int, hallmere::kFieldCount>;
using HallmereGraph = EffectGraph<IHallmereParameters>;

// Parameters as the filter holds them.
inline HallmereBlock ReadBlock(IHallmereParameters* parameters) {
  HallmereBlock block{};
  parameters->GetParameters(block.data());
  return block;
}

const ModuleUnderTest& HallmereModule();

// The settings of one of Hallmere's programs.
HallmereBlock ProgramSettings(std::size_t program);

// A bitmap of the module as the page loads it, by name; its pixels.
Pixels HallmereBitmap(const char* name);

// Saves what the screen shows over the window, popups included.
void SaveScreenScreenshot(HWND window, const std::string& name);

class HallmerePageTest : public ::testing::Test {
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
  std::string ReadoutText(int id);
  // Applies settings as a host does, through the filter's persistent stream.
  void LoadSettings(const HallmereBlock& block);
  static const page::ControlSpec& Control(int id);
  static const page::LampSpec& Lamp(int id);
  POINT LampCentre(int id) const;
  POINT ThumbCentre(int faderId);
  // Whether the fader's thumb is drawn where its field's value puts it.
  bool ThumbShown(int faderId);
  // Whether the switch area shows its bitmap (lit) or the background.
  bool SwitchShown(int id, bool lit);

  UiThread ui;
  HallmereGraph graph{HallmereModule()};
  std::unique_ptr<PropertyFrameSession> frame;
  HWND page = nullptr;
};

}  // namespace velmora::wine_test
