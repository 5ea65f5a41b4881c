// What one plug-in tells the shared dialog page about itself: its layout,
// its resources and how to reach its filter.
#pragma once

#include <windows.h>

#include <memory>

#include "page/page_controller.h"
#include "page/panel_layout.h"
#include "page/win/filter_link.h"

namespace velmora::win {

struct PageResourceIds {
  int pageTemplate;  // the page's dialog
  int title;         // string: the page's title
  int entryPopup;    // the value-entry popup
  int loadDialog;    // "Load Preset"
  int saveDialog;    // "Save Preset As"
  int aboutBox;
};

// Window ids inside the resource templates.
inline constexpr int kEntryEditId = 1044;
inline constexpr int kPresetListId = 1045;
inline constexpr int kPresetDeleteId = 3;

class PageWindow;

// What a page adds on the window side: a display of its own, drawn after
// the lamps (and again whenever its rules say it changed), and window
// messages of its own (the filter's notifications, timers). A message hook
// returns true for a message it took.
struct PageHooks {
  void (*paintDisplay)(HDC dc, page::PageController& controller) = nullptr;
  bool (*message)(PageWindow& page, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
};

struct PageClass {
  const page::PanelLayout& layout;
  PageResourceIds resources;
  std::unique_ptr<IFilterLink> (*link)(IUnknown* object);
  const PageHooks* hooks = nullptr;
};

// The page's creation function for a module's class table.
HRESULT CreateSkinnedPage(const PageClass& pageClass, REFIID iid, void** object);

}  // namespace velmora::win
