// What one plug-in tells the shared dialog page about itself: its layout,
// its resources and how to reach its filter.
#pragma once

#include <windows.h>

#include <memory>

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

struct PageClass {
  const page::PanelLayout& layout;
  PageResourceIds resources;
  std::unique_ptr<IFilterLink> (*link)(IUnknown* object);
};

// The page's creation function for a module's class table.
HRESULT CreateSkinnedPage(const PageClass& pageClass, REFIID iid, void** object);

}  // namespace velmora::win
