// Tavelin's page as a host shows it: the module copied into a folder of its
// own (so its "Presets\" folder belongs to the test), a filter from it, and
// the page placed through IPropertyPage in a window of ours on the UI
// thread. Also the panel as the portable code draws it, to compare pixels.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/com_ptr.h"
#include "editor/editor_surface.h"
#include "effects/tavelin/win/tavelin_parameters.h"
#include "module_under_test.h"
#include "gui/screenshots.h"
#include "gui/ui_thread.h"

namespace velmora::wine_test {

struct TavelinCopy {
  std::wstring folder;  // with a trailing backslash
  const ModuleUnderTest* module = nullptr;
  HMODULE handle = nullptr;
  std::string error;
};

// Made on first use; every later use of the module takes this copy.
const TavelinCopy& Tavelin();
// The copy's preset folder and its files.
std::wstring PresetFolder();
std::wstring PresetFile(const std::string& name);
void RemovePresetFolder();
std::vector<std::uint8_t> FileBytes(const std::wstring& path);
bool PutFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

class TavelinPageSession {
 public:
  // Opens the page for filter (a new filter of the copy when null).
  explicit TavelinPageSession(UiThread& ui, IBaseFilter* filter = nullptr);
  ~TavelinPageSession();
  TavelinPageSession(const TavelinPageSession&) = delete;
  TavelinPageSession& operator=(const TavelinPageSession&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  HWND Top() const { return top_; }
  HWND Editor() const { return editor_; }
  IBaseFilter* Filter() const { return filter_.Get(); }
  ITavelinParameters* Parameters() const { return parameters_.Get(); }
  IPropertyPage* Page() const { return page_.Get(); }

  // A point of the panel on the screen.
  POINT At(int x, int y) const;
  int Value(int id) const;
  std::vector<std::uint8_t> Record() const;

  // Deactivates and activates the page again (the frame's tab change).
  bool Reactivate();
  // Deactivates, disconnects and closes the window; safe to call twice.
  void Close();

 private:
  bool Activate();

  UiThread& ui_;
  ComPtr<IBaseFilter> filter_;
  ComPtr<ITavelinParameters> parameters_;
  ComPtr<IPropertyPage> page_;
  ComPtr<IPropertyPageSite> site_;
  HWND top_ = nullptr;
  HWND editor_ = nullptr;
  std::string error_;
};

// The panel drawn by the portable code with the module's own bitmaps, for
// the settings of record, after one timer tick with the meter at rest.
editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record);
// The same after ticks timer ticks with the meter reading meter each time.
editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record, float meter, int ticks);


}  // namespace velmora::wine_test
