// A compressor's page as a host shows it: the module copied into a folder
// of its own (so its "Presets\" folder belongs to the test), a filter from
// it, and the page placed through IPropertyPage in a window of ours on the
// UI thread, reached through the filter's parameter interface.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/com_ptr.h"
#include "module_under_test.h"
#include "shell/win/engine_parameters.h"
#include "gui/screenshots.h"
#include "gui/ui_thread.h"

namespace velmora::wine_test {

struct ModuleCopy {
  std::wstring folder;  // with a trailing backslash
  const ModuleUnderTest* module = nullptr;
  HMODULE handle = nullptr;
  std::string error;
};

// Copies the module of key (and its help file) into a fresh folder and
// loads it from there: every later use of the module in this process takes
// the copy. Call once per module and keep the result.
ModuleCopy CopyModule(const char* key);

// The copy's preset folder and its files.
std::wstring PresetFolderOf(const ModuleCopy& copy);
std::wstring PresetFileOf(const ModuleCopy& copy, const std::string& name);
void RemovePresetFolderOf(const ModuleCopy& copy);
std::vector<std::uint8_t> FileBytes(const std::wstring& path);
bool PutFile(const std::wstring& path, const std::vector<std::uint8_t>& bytes);

struct PanelSize {
  int width;
  int height;
};

class PageSession {
 public:
  // Opens the copy's page for filter (a new filter of the copy when null)
  // at the panel's size.
  PageSession(UiThread& ui, const ModuleCopy& copy, PanelSize size,
              IBaseFilter* filter = nullptr);
  ~PageSession();
  PageSession(const PageSession&) = delete;
  PageSession& operator=(const PageSession&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  HWND Top() const { return top_; }
  HWND Editor() const { return editor_; }
  IBaseFilter* Filter() const { return filter_.Get(); }
  IEngineParameters* Engine() const { return parameters_.Get(); }
  IPropertyPage* Page() const { return page_.Get(); }

  // A point of the panel on the screen.
  POINT At(int x, int y) const;
  int Value(int id) const;
  float Position(int id) const;
  // The read-out text of a parameter.
  std::string Text(int id) const;
  std::vector<std::uint8_t> Record() const;

  // Deactivates and activates the page again (the frame's tab change).
  bool Reactivate();
  // Deactivates, disconnects and closes the window; safe to call twice.
  void Close();

 private:
  bool Activate();

  UiThread& ui_;
  PanelSize size_;
  ComPtr<IBaseFilter> filter_;
  ComPtr<IEngineParameters> parameters_;
  ComPtr<IPropertyPage> page_;
  ComPtr<IPropertyPageSite> site_;
  HWND top_ = nullptr;
  HWND editor_ = nullptr;
  std::string error_;
};


}  // namespace velmora::wine_test
