/*
 * Shows a filter's property page in two ways, both on a UiThread. PropertyFrameSession posts
 * OleCreatePropertyFrame, which blocks the UI thread until the frame closes, and finds the frame
 * by searching top-level dialogs for a page window of the filter's page size. DirectPageSession
 * creates the page object itself, gives it a PlainSite and the filter, and activates it in a host
 * window it makes or is given. The frame call's outcome lives in a shared State so the posted work
 * can finish after the session ends.
 */
#include "gui/page_session.h"

#include <olectl.h>

#include "gui/windows_seen.h"

namespace velmora::wine_test {

namespace {

// What a host's frame offers a page: nothing beyond the defaults.
class PlainSite final : public IPropertyPageSite {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyPageSite)) {
      *out = static_cast<IPropertyPageSite*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    const long left = --refs_;
    // The count is kept in a local because the member is gone once the object deletes itself.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE OnStatusChange(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetLocaleID(LCID* locale) override {
    if (locale == nullptr) return E_POINTER;
    *locale = LOCALE_USER_DEFAULT;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPageContainer(IUnknown** container) override {
    // The out pointer is cleared before E_NOTIMPL so the caller never reads a stale value.
    if (container != nullptr) *container = nullptr;
    return E_NOTIMPL;
  }
  // S_FALSE tells the page the site did not handle the key.
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(MSG*) override { return S_FALSE; }

 private:
  // The count starts at 1 for the creator's reference, which MakePlainPageSite hands over with
  // Adopt instead of adding another.
  std::atomic<long> refs_{1};
};

constexpr wchar_t kHostClass[] = L"VelmoraTestPageHost";

void RegisterHostClass() {
  // The function-local static registers the class only once per process, on first use.
  static const ATOM atom = [] {
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = DefWindowProcW;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    c.lpszClassName = kHostClass;
    return RegisterClassExW(&c);
  }();
  (void)atom;
}

HWND MakeHost(POINT at, SIZE client) {
  RegisterHostClass();
  RECT frame{0, 0, client.cx, client.cy};
  // The client size is grown to a full window size that includes the caption, so the client area
  // is exactly `client`.
  AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION, FALSE, 0);
  HWND host = CreateWindowExW(0, kHostClass, L"Host", WS_POPUP | WS_CAPTION, at.x, at.y,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);
  return host;
}

}  // namespace

HostWindow::HostWindow(UiThread& ui, POINT at, SIZE client) : ui_(ui) {
  // The window is made on the UI thread so its messages go through that thread's loop. Call
  // returns only after window_ is set.
  ui_.Call([&] { window_ = MakeHost(at, client); });
}

HostWindow::~HostWindow() {
  ui_.Call([this] { DestroyWindow(window_); });
}

ComPtr<IPropertyPageSite> MakePlainPageSite() {
  return ComPtr<IPropertyPageSite>::Adopt(new PlainSite());
}

// --- the platform's frame

PropertyFrameSession::PropertyFrameSession(UiThread& ui, IUnknown* filter, const wchar_t* caption)
    : ui_(ui), filter_(filter) {
  size_ = PageSizeOf(filter);
  // The posted work holds its own copy of the state pointer, so the state outlives a destroyed
  // session.
  auto state = state_;
  IUnknown* object = filter_.Get();
  // This extra reference keeps the filter alive for the posted work and is released after the
  // frame call.
  object->AddRef();
  std::wstring title = caption;
  ui_.Post([state, object, title] {
    ComPtr<ISpecifyPropertyPages> pages;
    CAUUID list{};
    HRESULT hr = object->QueryInterface(IID_ISpecifyPropertyPages, pages.PutVoid());
    if (SUCCEEDED(hr)) hr = pages->GetPages(&list);
    if (SUCCEEDED(hr)) {
      IUnknown* objects[] = {object};
      // OleCreatePropertyFrame returns only when the frame closes, so done is set only after that.
      hr = OleCreatePropertyFrame(nullptr, 30, 30, title.c_str(), 1, objects, list.cElems,
                                  list.pElems, LOCALE_USER_DEFAULT, 0, nullptr);
      // The CAUUID's array belongs to the caller once GetPages returns, so it is freed here.
      CoTaskMemFree(list.pElems);
    }
    state->result = hr;
    object->Release();
    // done is stored after result, so a reader that sees done also sees the final result.
    state->done = true;
  });
}

PropertyFrameSession::~PropertyFrameSession() {
  Close();
}

bool PropertyFrameSession::WaitOpen(DWORD milliseconds) {
  return WaitUntil(
             [this] {
               // An ended call stops the wait, but page_ then stays null and WaitOpen returns
               // false.
               if (state_->done) return true;
               for (HWND window : TopLevelWindows("#32770")) {
                 if (HWND page = FindPageWindow(window, size_);
                     page != nullptr && IsWindowVisible(page)) {
                   frame_ = window;
                   page_ = page;
                   return true;
                 }
               }
               return false;
             },
             milliseconds) &&
         page_ != nullptr;
}

bool PropertyFrameSession::Close(DWORD milliseconds) {
  if (state_->done) return true;
  // Cancel is pressed only when a frame was found; otherwise the method just waits for the call to
  // end.
  if (frame_ != nullptr) PressButton(frame_, IDCANCEL);
  const bool closed = WaitUntil([this] { return state_->done.load(); }, milliseconds);
  // The handles are cleared even when the wait times out.
  frame_ = nullptr;
  page_ = nullptr;
  return closed;
}

// --- our own window

DirectPageSession::DirectPageSession(UiThread& ui, IUnknown* filter, const CLSID& pageClass,
                                     IClassFactory* factory, POINT at, HWND host)
    : ui_(ui), host_(host), ownHost_(host == nullptr) {
  ui_.Call([&] {
    // A given factory is used directly; otherwise the page is created through its COM
    // registration.
    HRESULT hr = factory != nullptr
                     ? factory->CreateInstance(nullptr, IID_IPropertyPage, page_.PutVoid())
                     : CoCreateInstance(pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                                        page_.PutVoid());
    if (FAILED(hr)) {
      error_ = "the page cannot be created";
      return;
    }
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    if (FAILED(page_->GetPageInfo(&info))) {
      error_ = "no page information";
      return;
    }
    // Only the size is used, so the page-info strings are freed at once.
    CoTaskMemFree(info.pszTitle);
    CoTaskMemFree(info.pszDocString);
    CoTaskMemFree(info.pszHelpFile);
    if (ownHost_) host_ = MakeHost(at, info.size);
    site_ = MakePlainPageSite();
    // The site is given before the objects and Activate.
    page_->SetPageSite(site_.Get());
    IUnknown* objects[] = {filter};
    if (FAILED(page_->SetObjects(1, objects))) {
      error_ = "the page refuses the filter";
      return;
    }
    const RECT place{0, 0, info.size.cx, info.size.cy};
    if (FAILED(page_->Activate(host_, &place, FALSE))) {
      error_ = "the page cannot be activated";
      return;
    }
    page_->Show(SW_SHOW);
    UpdateWindow(host_);
    // The page window is found under the host by its reported size.
    page_window_ = FindPageWindow(host_, info.size);
    if (page_window_ == nullptr) error_ = "no page window";
  });
}

DirectPageSession::~DirectPageSession() {
  Close();
}

void DirectPageSession::Close() {
  ui_.Call([this] {
    // page_ is reset and host_ cleared, so a second Close, such as the one from the destructor,
    // does nothing more.
    if (page_) {
      page_->Deactivate();
      page_->SetObjects(0, nullptr);
      page_->SetPageSite(nullptr);
      page_.Reset();
    }
    site_.Reset();
    // Only a host this session made is destroyed; a given host is left to its owner.
    if (ownHost_ && host_ != nullptr) DestroyWindow(host_);
    host_ = nullptr;
    page_window_ = nullptr;
  });
}

}  // namespace velmora::wine_test
