// SkinnedPage: the dialog-page plug-ins' property page as a COM object. The
// host's property frame gives it the filter (SetObjects), a place
// (Activate) and visibility (Show); the page window itself is PageWindow.
// The page never reports itself dirty: every change reaches the filter at
// once.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "page/win/page_class.h"
#include "page/win/page_handles.h"
#include "presets/preset_library.h"
#include "shell/help.h"
#include "shell/win/com_object.h"
#include "shell/com_ptr.h"

namespace velmora::win {

class PageWindow;

class SkinnedPage final : public IPropertyPage, public IPageHandles, private ModuleObject {
 public:
  explicit SkinnedPage(const PageClass& pageClass);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPropertyPage
  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override;
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL modal) override;
  HRESULT STDMETHODCALLTYPE Deactivate() override;
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override;
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override;
  HRESULT STDMETHODCALLTYPE Show(UINT command) override;
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override;
  HRESULT STDMETHODCALLTYPE IsPageDirty() override;
  HRESULT STDMETHODCALLTYPE Apply() override;
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR helpDir) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG* message) override;

  // IPageHandles
  HRESULT STDMETHODCALLTYPE GetObjectsMade(HGDIOBJ* objects, UINT capacity, UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetChildrenMade(HWND* windows, UINT capacity, UINT* count) override;

  // For the page window.
  const PageClass& Class() const { return class_; }
  IFilterLink* Link() const { return link_.get(); }
  PresetLibrary& Presets() { return presets_; }
  const char* HelpPath() const { return helpPath_; }
  void WindowMade(PageWindow* window) { window_ = window; }
  void WindowGone(std::vector<HGDIOBJ> objects, std::vector<HWND> children);

 private:
  // Message boxes of the preset commands.
  class Messages final : public IMessages {
   public:
    void Show(const char* text) override;
    bool AskYesNo(const char* text, const char* caption) override;
  };

  ~SkinnedPage();

  RefCount refs_;
  const PageClass& class_;
  ComPtr<IPropertyPageSite> site_;
  std::unique_ptr<IFilterLink> link_;
  PageWindow* window_ = nullptr;
  char helpPath_[kMaxHelpPath] = {};
  DirectoryFolder folder_;
  Messages messages_;
  PresetLibrary presets_;
  std::vector<HGDIOBJ> objectsMade_;
  std::vector<HWND> childrenMade_;
};

}  // namespace velmora::win
