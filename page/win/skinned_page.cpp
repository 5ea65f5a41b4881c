/*
 * Implements the page as a reference-counted COM object whose property-frame calls drive one
 * dialog window at a time. `Activate` creates that window from the class's template and passes
 * `this` to `PageWindow::DialogProcedure`, but `window_` is set only when the window calls
 * `WindowMade` and cleared only when it calls `WindowGone`. `SetObjects` turns the frame's first
 * object into a filter link and moves the window's registration from the old link to the new one.
 * The GDI objects and child windows the last window made are kept after it is gone, so
 * `GetObjectsMade` and `GetChildrenMade` can still hand them out.
 */
#include "page/win/skinned_page.h"

#include <cstring>
#include <new>

#include "page/win/page_messages.h"
#include "page/win/page_window.h"
#include "shell/win/class_factory.h"
#include "shell/win/help_call.h"
#include "shell/win/module.h"

namespace velmora::win {

namespace {

// The folder beside the module that holds its presets.
std::filesystem::path PresetFolder() {
  char module[kMaxHelpPath] = {};
  const DWORD length = GetModuleFileNameA(ModuleInstance(), module, kMaxHelpPath);
  // A zero length means the call failed, and a length that fills the buffer means the path was cut
  // short, so either one gives an empty path and no preset folder.
  if (length == 0 || length >= kMaxHelpPath) return {};
  const auto folder = FileBesideModule(std::string_view(module, length), "Presets\\");
  return folder ? DirectoryFolder::PathOf(*folder) : std::filesystem::path{};
}

// A copy in task memory, as page information is handed out.
LPOLESTR TaskCopy(const char* text) {
  // Passing -1 makes the count include the terminating null, so the copy ends in one; the frame
  // frees the copy with `CoTaskMemFree`.
  const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(static_cast<SIZE_T>(length) * sizeof(OLECHAR)));
  if (copy != nullptr) MultiByteToWideChar(CP_ACP, 0, text, -1, copy, length);
  return copy;
}

// The background bitmap's size, read from its resource without making it.
SIZE BackgroundSize(const page::PanelLayout& layout) {
  // The layout's first bitmap is the background; its resource is looked up by name when it has
  // one, else by number.
  const page::BitmapSpec& spec = layout.bitmaps[0];
  HRSRC found = FindResourceA(
      ModuleInstance(),
      spec.resourceName != nullptr ? spec.resourceName : MAKEINTRESOURCEA(spec.resource),
      MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  // A missing or too-short resource gives 0 by 0, which `Move` treats as "use the frame's
  // rectangle".
  if (found == nullptr || SizeofResource(ModuleInstance(), found) < sizeof(BITMAPINFOHEADER)) {
    return {0, 0};
  }
  const auto* header =
      static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(ModuleInstance(), found)));
  if (header == nullptr) return {0, 0};
  // Top-down bitmaps store a negative height, so -300 and 300 both give 300.
  return {header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight};
}

// The full count is always reported even when fewer items fit, so a caller can ask first with no
// buffer and then again with enough room; for 5 items and capacity 2, two are copied and `count`
// is 5.
template <class T>
HRESULT CopyOut(const std::vector<T>& items, T* out, UINT capacity, UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<UINT>(items.size());
  for (UINT i = 0; i < capacity && i < items.size() && out != nullptr; ++i) out[i] = items[i];
  return S_OK;
}

}  // namespace

void SkinnedPage::Messages::Show(const char* text) {
  ShowPageMessage(text);
}
bool SkinnedPage::Messages::AskYesNo(const char* text, const char* caption) {
  return AskPageQuestion(text, caption);
}

// `folder_` and `messages_` are declared before `presets_`, so both are built before the library
// that holds references to them.
SkinnedPage::SkinnedPage(const PageClass& pageClass)
    : class_(pageClass), folder_(PresetFolder()), presets_(folder_, messages_) {
  HelpFileBeside(ModuleInstance(), class_.layout.helpFile, helpPath_);
}

SkinnedPage::~SkinnedPage() {
  if (window_ != nullptr) DestroyWindow(window_->Handle());
}

HRESULT CreateSkinnedPage(const PageClass& pageClass, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // The page's own reference is dropped after the query, so a failed query deletes it again and a
  // successful one leaves the caller's reference as its only one.
  SkinnedPage* page = nullptr;
  try {
    page = new SkinnedPage(pageClass);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = page->QueryInterface(iid, object);
  page->Release();
  return hr;
}

// --- IUnknown

HRESULT STDMETHODCALLTYPE SkinnedPage::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // `IUnknown` is answered with the `IPropertyPage` pointer, so both queries give the same
  // identity.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPage)) {
    *object = static_cast<IPropertyPage*>(this);
  } else if (IsEqualIID(iid, IID_IPageHandles)) {
    *object = static_cast<IPageHandles*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG STDMETHODCALLTYPE SkinnedPage::AddRef() {
  return refs_.Increment();
}

ULONG STDMETHODCALLTYPE SkinnedPage::Release() {
  const ULONG left = refs_.Decrement();
  // The destructor is private, so this is the only place a page is deleted.
  if (left == 0) delete this;
  return left;
}

// --- IPropertyPage

HRESULT STDMETHODCALLTYPE SkinnedPage::SetPageSite(IPropertyPageSite* site) {
  site_ = ComPtr<IPropertyPageSite>::Share(site);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::Activate(HWND parent, LPCRECT rect, BOOL) {
  // A second `Activate` without a `Deactivate` in between is refused, keeping one window per page.
  if (window_ != nullptr) return E_UNEXPECTED;
  HWND window =
      CreateDialogParamA(ModuleInstance(), MAKEINTRESOURCEA(class_.resources.pageTemplate), parent,
                         PageWindow::DialogProcedure, reinterpret_cast<LPARAM>(this));
  if (window == nullptr) return E_OUTOFMEMORY;
  // `Move` works only if the dialog procedure has already called `WindowMade` during creation;
  // otherwise its `E_UNEXPECTED` is ignored here.
  if (rect != nullptr) Move(rect);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::Deactivate() {
  if (window_ == nullptr) return E_UNEXPECTED;
  // `window_` is not cleared here; the destroyed window reports itself through `WindowGone`.
  DestroyWindow(window_->Handle());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::GetPageInfo(PROPPAGEINFO* info) {
  if (info == nullptr) return E_POINTER;
  char title[128] = {};
  // The title is cut to 127 characters.
  LoadStringA(ModuleInstance(), static_cast<UINT>(class_.resources.title), title, sizeof title);
  std::memset(info, 0, sizeof *info);
  info->cb = sizeof *info;
  info->pszTitle = TaskCopy(title);
  info->size = BackgroundSize(class_.layout);
  info->pszDocString = nullptr;
  info->pszHelpFile = helpPath_[0] != '\0' ? TaskCopy(helpPath_) : nullptr;
  info->dwHelpContext = class_.layout.helpContents;
  // When the title copy fails, the help-file copy is freed too, so the frame receives no strings
  // to free.
  if (info->pszTitle == nullptr) {
    CoTaskMemFree(info->pszHelpFile);
    info->pszHelpFile = nullptr;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::SetObjects(ULONG count, IUnknown** objects) {
  // A count of zero releases the objects: the window is unregistered from the current link before
  // the link is dropped.
  if (count == 0) {
    if (!link_) return E_UNEXPECTED;
    if (window_ != nullptr) link_->RegisterWindow(window_->Handle(), 0);
    link_.reset();
    return S_OK;
  }
  if (objects == nullptr) return E_POINTER;
  if (link_ && window_ != nullptr) link_->RegisterWindow(window_->Handle(), 0);
  link_.reset();
  try {
    // Only the first object is linked; any others are ignored.
    link_ = class_.link(objects[0]);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!link_) return E_NOINTERFACE;
  if (window_ != nullptr) window_->Connected();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::Show(UINT command) {
  if (window_ == nullptr) return E_UNEXPECTED;
  ShowWindow(window_->Handle(), static_cast<int>(command));
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::Move(LPCRECT rect) {
  if (rect == nullptr) return E_POINTER;
  if (window_ == nullptr) return E_UNEXPECTED;
  // The page is its background's size wherever the frame places it: a
  // frame whose page area is larger (one with a minimum height) would
  // otherwise stretch it over ground the background does not cover.
  const SIZE size = BackgroundSize(class_.layout);
  // When the background's size is unknown, the frame's rectangle is used; a 400 by 300 background
  // in a 500 by 350 rectangle gives 400 by 300 at the rectangle's top-left corner.
  const LONG width = size.cx > 0 ? size.cx : rect->right - rect->left;
  const LONG height = size.cy > 0 ? size.cy : rect->bottom - rect->top;
  MoveWindow(window_->Handle(), rect->left, rect->top, width, height, TRUE);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::IsPageDirty() {
  return S_FALSE;
}
HRESULT STDMETHODCALLTYPE SkinnedPage::Apply() {
  return S_OK;
}
HRESULT STDMETHODCALLTYPE SkinnedPage::Help(LPCOLESTR) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SkinnedPage::TranslateAccelerator(MSG*) {
  return E_NOTIMPL;
}

// --- what the last window made

void SkinnedPage::WindowGone(std::vector<HGDIOBJ> objects, std::vector<HWND> children) {
  // Kept past the window's life so the host can still ask for these handles after `Deactivate`.
  objectsMade_ = std::move(objects);
  childrenMade_ = std::move(children);
  window_ = nullptr;
}

HRESULT STDMETHODCALLTYPE SkinnedPage::GetObjectsMade(HGDIOBJ* objects, UINT capacity,
                                                      UINT* count) {
  return CopyOut(objectsMade_, objects, capacity, count);
}

HRESULT STDMETHODCALLTYPE SkinnedPage::GetChildrenMade(HWND* windows, UINT capacity, UINT* count) {
  return CopyOut(childrenMade_, windows, capacity, count);
}

}  // namespace velmora::win
