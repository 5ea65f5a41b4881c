#include "host_page.h"

#include <olectl.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <memory>
#include <thread>
#include <vector>

#include "host_error.h"
#include "host_module.h"
#include "host_play.h"
#include "tools/dshow_kit/graph.h"
#include "tools/win_ui/pixels.h"
#include "tools/win_ui/property_pages.h"

namespace velmora::host {

namespace {

// Long enough for a frame to come up on a loaded machine.
constexpr auto kOpenPatience = std::chrono::seconds(30);
// The page's timers draw the meters a few times a second.
constexpr auto kSettle = std::chrono::milliseconds(800);

struct FrameSearch {
  DWORD thread;
  SIZE page;
  HWND frame = nullptr;
  HWND pageWindow = nullptr;
};

// A visible top-level window of the frame's thread holding the page.
BOOL CALLBACK FindFrame(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<FrameSearch*>(data);
  if (!IsWindowVisible(window)) return TRUE;
  if (HWND page = win_ui::FindPageWindow(window, search.page)) {
    search.frame = window;
    search.pageWindow = page;
    return FALSE;
  }
  return TRUE;
}

// Takes the picture from another thread while the frame's modal loop runs
// on the caller's, then closes the frame as its Cancel button would.
class Photographer {
 public:
  Photographer(const PageShow& show, SIZE page, const Player* player)
      : show_(show), page_(page), player_(player), ui_(GetCurrentThreadId()) {
    thread_ = std::thread([this] { Work(); });
  }
  ~Photographer() {
    giveUp_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After the frame has closed: what went wrong, or empty.
  std::string Error() {
    giveUp_ = true;
    if (thread_.joinable()) thread_.join();
    return error_;
  }

 private:
  void Work() {
    // The picture is encoded through COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Photograph();
    if (SUCCEEDED(com)) CoUninitialize();
  }

  void Photograph() {
    const auto start = std::chrono::steady_clock::now();
    FrameSearch search{ui_, page_};
    while (!giveUp_ && search.frame == nullptr) {
      if (std::chrono::steady_clock::now() - start > kOpenPatience) {
        error_ = "the page did not come up";
        return;
      }
      Sleep(50);
      EnumThreadWindows(ui_, FindFrame, reinterpret_cast<LPARAM>(&search));
    }
    if (giveUp_) return;
    const auto shown = std::chrono::steady_clock::now();
    while (!giveUp_ && (std::chrono::steady_clock::now() - shown < kSettle || !StreamReached()))
      Sleep(20);
    if (giveUp_) return;
    if (player_ != nullptr && !player_->Error().empty()) {
      error_ = player_->Error();
    } else {
      const win_ui::Pixels pixels = win_ui::CaptureClient(search.pageWindow);
      if (!win_ui::SavePng(pixels, show_.screenshot))
        error_ = Narrow(show_.screenshot) + ": the picture cannot be saved";
    }
    PostMessageW(search.frame, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(search.frame, IDCANCEL)));
  }

  bool StreamReached() const {
    if (player_ == nullptr || show_.atSeconds < 0) return true;
    if (!player_->Error().empty()) return true;
    return static_cast<double>(player_->FramesPlayed()) >= show_.atSeconds * player_->Rate();
  }

  const PageShow& show_;
  SIZE page_;
  const Player* player_;
  DWORD ui_;
  std::atomic<bool> giveUp_{false};
  std::string error_;
  std::thread thread_;
};

}  // namespace

void ShowPage(const LoadedFilter& loaded, const PageShow& show, const Player* player) {
  IBaseFilter* filter = loaded.filter.Get();
  ComPtr<ISpecifyPropertyPages> specify;
  CAUUID pages{};
  if (FAILED(filter->QueryInterface(IID_ISpecifyPropertyPages, specify.PutVoid())) ||
      FAILED(specify->GetPages(&pages)) || pages.cElems == 0) {
    CoTaskMemFree(pages.pElems);
    throw HostError("the filter names no property page");
  }
  // The frame makes the pages through COM: a module loaded by path answers
  // for its own, registered or not.
  std::vector<std::unique_ptr<PublishedClass>> published;
  try {
    for (ULONG i = 0; i < pages.cElems; ++i)
      published.push_back(std::make_unique<PublishedClass>(loaded, pages.pElems[i]));
  } catch (...) {
    CoTaskMemFree(pages.pElems);
    throw;
  }
  const SIZE size = win_ui::PageSizeOf(filter);
  std::optional<Photographer> photographer;
  if (!show.screenshot.empty()) {
    if (size.cx <= 0 || size.cy <= 0) {
      CoTaskMemFree(pages.pElems);
      throw HostError("the filter's page cannot be made, so there is nothing to take a picture of");
    }
    photographer.emplace(show, size, player);
  }
  IUnknown* objects[] = {filter};
  const HRESULT hr = OleCreatePropertyFrame(nullptr, 40, 40, show.caption.c_str(), 1, objects,
                                            pages.cElems, pages.pElems, LOCALE_USER_DEFAULT, 0,
                                            nullptr);
  CoTaskMemFree(pages.pElems);
  const std::string error = photographer ? photographer->Error() : std::string();
  if (FAILED(hr))
    throw HostError("the property frame cannot be shown (" + dshow_kit::Hex(hr) + ")");
  if (!error.empty()) throw HostError(error);
}

}  // namespace velmora::host
