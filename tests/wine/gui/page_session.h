// A filter's property page shown on a user-interface thread of its own,
// the way hosts show it: in the platform's property frame
// (OleCreatePropertyFrame over the filter's ISpecifyPropertyPages), or
// placed directly in a window of ours through IPropertyPage, as a host
// with its own frame does. Works for any module whose filter names a page.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "shell/com_ptr.h"
#include "gui/ui_thread.h"
#include "tools/win_ui/property_pages.h"

namespace velmora::wine_test {

// A page site offering nothing beyond the defaults, as a plain host's.
ComPtr<IPropertyPageSite> MakePlainPageSite();

using win_ui::FindPageWindow;
using win_ui::PageSizeOf;

class PropertyFrameSession {
 public:
  // Opens the frame for the filter on ui; the page classes must be
  // registered, since the frame creates them through COM.
  PropertyFrameSession(UiThread& ui, IUnknown* filter, const wchar_t* caption = L"Panel");
  ~PropertyFrameSession();
  PropertyFrameSession(const PropertyFrameSession&) = delete;
  PropertyFrameSession& operator=(const PropertyFrameSession&) = delete;

  // Waits for the frame and the page to be shown.
  bool WaitOpen(DWORD milliseconds = 15000);
  HWND Frame() const { return frame_; }
  HWND Page() const { return page_; }
  // Closes the frame with its Cancel button and waits for the call to end.
  bool Close(DWORD milliseconds = 10000);
  HRESULT Result() const { return state_->result.load(); }

 private:
  UiThread& ui_;
  ComPtr<IUnknown> filter_;
  SIZE size_{};
  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  // Shared with the call on the UI thread, which may outlive a session
  // whose frame would not close.
  struct State {
    std::atomic<bool> done{false};
    std::atomic<HRESULT> result{E_PENDING};
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A top-level window of ours on ui that pages can be placed in.
class HostWindow {
 public:
  HostWindow(UiThread& ui, POINT at, SIZE client);
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND Handle() const { return window_; }

 private:
  UiThread& ui_;
  HWND window_ = nullptr;
};

// The page placed in a top-level window of ours on ui: a window of its own
// at `at`, or the given host's.
class DirectPageSession {
 public:
  DirectPageSession(UiThread& ui, IUnknown* filter, const CLSID& pageClass, IClassFactory* factory,
                    POINT at = {40, 40}, HWND host = nullptr);
  ~DirectPageSession();
  DirectPageSession(const DirectPageSession&) = delete;
  DirectPageSession& operator=(const DirectPageSession&) = delete;

  bool Ok() const { return page_window_ != nullptr; }
  const std::string& Error() const { return error_; }
  HWND Host() const { return host_; }
  HWND Page() const { return page_window_; }
  IPropertyPage* PageObject() const { return page_.Get(); }
  // Deactivates and disconnects the page and closes the window.
  void Close();

 private:
  UiThread& ui_;
  ComPtr<IPropertyPage> page_;
  ComPtr<IPropertyPageSite> site_;
  HWND host_ = nullptr;
  bool ownHost_ = false;
  HWND page_window_ = nullptr;
  std::string error_;
};

}  // namespace velmora::wine_test
