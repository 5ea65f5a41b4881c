/*
 * A COM property page that shows the plug-in's panel in a child editor window. SetObjects builds
 * the link to the engine, the PageHost, the resource bitmaps and the panel, in that order, and
 * Disconnect tears them down in reverse. Activate fails until SetObjects has built a host; it
 * opens the window and registers it with the filter for notices, and Deactivate undoes both. The
 * page deletes itself when Release drops its count to zero.
 */
#include "compressor_page.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <optional>
#include <string>

#include "editor/editor_help.h"
#include "editor/preset_directory.h"
#include "editor_window.h"
#include "engine_link.h"
#include "preset_ui.h"
#include "resource_bitmaps.h"
#include "shell/com_ptr.h"
#include "shell/win/engine_parameters.h"
#include "shell/window_port.h"

namespace velmora::editor::win {

namespace {

using velmora::ComPtr;

std::string ModulePath(HINSTANCE module) {
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // Zero means the call failed, and a length of MAX_PATH means the path was cut short, so both
  // give an empty path.
  if (length == 0 || length >= MAX_PATH) return {};
  return std::string(path, length);
}

// The editor window as the page has it: the filter's reload notice
// redraws the panel, and F1 asks for help about what lies under the
// pointer.
class PageHost final : public WindowEditorHost {
 public:
  PageHost(HINSTANCE module, const CompressorPageClass& page)
      : WindowEditorHost(module, WindowKind::kEditor, {0, 0, page.width, page.height}),
        page_(page),
        helpPath_(BesideModule(ModulePath(module), page.helpFile)) {}
  ~PageHost() override { QuitHelp(); }

  void SetPanel(EditorPanel* panel) { panel_ = panel; }

  bool OnKey(std::int32_t virtualKey) override {
    // Every key but F1 goes on to the client through Key.
    if (virtualKey != VK_F1) return Key(virtualKey);
    ShowHelp();
    return true;
  }

  void ShowHelp() {
    if (panel_ == nullptr || Window() == nullptr) return;
    POINT pointer{};
    GetCursorPos(&pointer);
    // The screen position becomes client coordinates, the space HelpTopicAt compares with the
    // controls' rectangles.
    ScreenToClient(Window(), &pointer);
    const std::uint32_t topic =
        HelpTopicAt(*panel_, pointer.x, pointer.y, page_.help, page_.meterHelp, page_.contentsHelp);
    // helpOpen_ is set only on success, so QuitHelp sends HELP_QUIT only for a help session this
    // page started.
    if (WinHelpA(Window(), helpPath_.c_str(), HELP_CONTEXT, topic)) helpOpen_ = true;
  }
  void ShowContents() {
    if (WinHelpA(Window(), helpPath_.c_str(), HELP_CONTEXT, page_.contentsHelp)) helpOpen_ = true;
  }
  // Closes the help file when the page opened it.
  void QuitHelp() {
    if (!helpOpen_) return;
    WinHelpA(Window(), helpPath_.c_str(), HELP_QUIT, 0);
    helpOpen_ = false;
  }

 protected:
  bool OnOtherMessage(UINT message, WPARAM, LPARAM, LRESULT& result) override {
    // Returning false sends every other message to the default procedure.
    if (message != kReloadNotification || panel_ == nullptr) return false;
    panel_->RefreshAll();
    result = 0;
    return true;
  }

 private:
  const CompressorPageClass& page_;
  std::string helpPath_;
  EditorPanel* panel_ = nullptr;
  bool helpOpen_ = false;
};

class CompressorPage final : public IPropertyPage, private velmora::win::ModuleObject {
 public:
  CompressorPage(const CompressorPageClass& page, HINSTANCE module)
      : page_(page),
        module_(module),
        folder_(DirectoryPresetFolder::FromNarrow(BesideModule(ModulePath(module), "Presets\\"))) {}

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // Only IUnknown and IPropertyPage are offered, and a successful query adds a reference for the
    // caller.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
      *object = static_cast<IPropertyPage*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Increment(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = refs_.Decrement();
    // The private destructor makes this the only way the page is deleted.
    if (left == 0) delete this;
    return left;
  }

  // IPropertyPage
  HRESULT STDMETHODCALLTYPE SetPageSite(IPropertyPageSite* site) override {
    site_ = ComPtr<IPropertyPageSite>::Share(site);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Activate(HWND parent, LPCRECT rect, BOOL) override {
    if (host_ == nullptr) return E_UNEXPECTED;
    // The window keeps the class's size; only the rectangle's corner is used.
    if (rect != nullptr) host_->Place({rect->left, rect->top, page_.width, page_.height});
    if (!host_->Open(parent)) return E_FAIL;
    // Registration needs the window, which exists only after Open, so the Listen call in
    // SetObjects before Activate registers nothing.
    Listen(true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Deactivate() override {
    if (host_ == nullptr) return E_UNEXPECTED;
    // Unregistering comes before Close, so the filter drops the window ahead of its destruction.
    Listen(false);
    host_->QuitHelp();
    host_->Close();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageInfo(PROPPAGEINFO* info) override {
    if (info == nullptr) return E_POINTER;
    // The size counts the terminating null; the title is allocated with CoTaskMemAlloc because the
    // caller frees it.
    const std::size_t bytes = (std::wcslen(page_.title) + 1) * sizeof(wchar_t);
    auto* title = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
    if (title == nullptr) return E_OUTOFMEMORY;
    std::memcpy(title, page_.title, bytes);
    info->cb = sizeof(PROPPAGEINFO);
    info->pszTitle = title;
    info->size = {page_.width, page_.height};
    info->pszDocString = nullptr;
    info->pszHelpFile = nullptr;
    info->dwHelpContext = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetObjects(ULONG count, IUnknown** objects) override {
    // No objects means the page lets go of the filter and of everything built over it.
    if (count == 0) {
      Disconnect();
      return S_OK;
    }
    if (objects == nullptr || objects[0] == nullptr) return E_POINTER;
    ComPtr<IEngineParameters> parameters;
    // A failed query returns before Disconnect, so the page keeps whatever filter it already had.
    if (FAILED(objects[0]->QueryInterface(page_.parametersIid, parameters.PutVoid())))
      return E_NOINTERFACE;
    // A page given another filter starts over with it.
    Disconnect();
    // Each part takes the ones made before it. A bad_alloc part way through, or a null panel from
    // createPanel, leads to Disconnect freeing whatever was built.
    try {
      link_.emplace(parameters.Get(), page_.parametersIid);
      host_ = std::make_unique<PageHost>(module_, page_);
      bitmaps_ = std::make_unique<ResourceBitmaps>(module_);
      panel_ = page_.createPanel(*host_, *link_, *bitmaps_);
    } catch (const std::bad_alloc&) {
      panel_ = nullptr;
    }
    if (panel_ == nullptr) {
      Disconnect();
      return E_UNEXPECTED;
    }
    host_->SetPanel(panel_.get());
    // Disconnect resets the panel before host_ and link_, which this callback uses through this.
    panel_->SetContextMenu([this](std::int32_t x, std::int32_t y) {
      RunPresetMenu(host_->Window(), x, y, {module_, folder_, *link_, memory_});
    });
    // This registers only when the window is already open, as when the objects change while the
    // page is active.
    Listen(true);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Show(UINT command) override {
    if (host_ == nullptr || host_->Window() == nullptr) return E_UNEXPECTED;
    ShowWindow(host_->Window(), static_cast<int>(command));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Move(LPCRECT rect) override {
    if (rect == nullptr) return E_POINTER;
    if (host_ == nullptr) return E_UNEXPECTED;
    host_->Place({rect->left, rect->top, page_.width, page_.height});
    return S_OK;
  }
  // Every change reaches the engine at once: there is nothing to apply.
  HRESULT STDMETHODCALLTYPE IsPageDirty() override { return S_FALSE; }
  HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Help(LPCOLESTR) override {
    if (host_ == nullptr) return E_UNEXPECTED;
    host_->ShowContents();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  ~CompressorPage() { Disconnect(); }

  // Registers the editor window for the filter's notices, or unregisters
  // the one registered (also when its window is already gone: the filter
  // keeps only two).
  void Listen(bool listen) {
    if (!link_) return;
    // Asking to listen while the window is open gives its handle; anything else gives null, which
    // unregisters.
    HWND window = listen && host_ != nullptr ? host_->Window() : nullptr;
    if (window == listening_) return;
    // Registering the earlier window with id zero takes it off the filter.
    if (listening_ != nullptr) link_->Parameters()->RegisterWindow(listening_, 0);
    listening_ = nullptr;
    // listening_ is kept only on success, so a failed registration is never undone later.
    if (window != nullptr && SUCCEEDED(link_->Parameters()->RegisterWindow(window, kPageNotifyId)))
      listening_ = window;
  }
  void Disconnect() {
    Listen(false);
    // The window goes before the panel whose controls draw on it.
    if (host_ != nullptr) host_->Close();
    // The controls go before the host they draw on and the link they use.
    panel_.reset();
    host_.reset();
    bitmaps_.reset();
    link_.reset();
  }

  velmora::win::RefCount refs_;
  const CompressorPageClass& page_;
  HINSTANCE module_;
  ComPtr<IPropertyPageSite> site_;
  DirectoryPresetFolder folder_;
  PresetMemory memory_;
  std::optional<EngineLink> link_;
  std::unique_ptr<PageHost> host_;
  std::unique_ptr<ResourceBitmaps> bitmaps_;
  std::unique_ptr<EditorPanel> panel_;
  HWND listening_ = nullptr;
};

}  // namespace

HRESULT CreateCompressorPage(const CompressorPageClass& page, HINSTANCE module, REFIID iid,
                             void** object) {
  // The out pointer is nulled first so that every failure leaves it null.
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  auto* instance = new (std::nothrow) CompressorPage(page, module);
  if (instance == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = instance->QueryInterface(iid, object);
  // Release gives up the reference held here; the page then lives on the caller's reference alone,
  // if the query gave one.
  instance->Release();
  return hr;
}

}  // namespace velmora::editor::win
