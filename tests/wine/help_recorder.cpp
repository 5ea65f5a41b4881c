/*
 * Records help requests by owning the one window of class "MS_WINHELP", the class that help
 * requests are sent to as WM_COPYDATA. The window procedure unpacks each request's 16-byte header,
 * its file name and any trailing data block into a HelpRequest, which it appends to requests_. The
 * constructor is ready only when its own window is the one FindWindowA finds. The destructor
 * detaches the object before it destroys the window.
 */
#include "help_recorder.h"

#include <cstring>

namespace velmora::wine_test {

namespace {

constexpr char kClassName[] = "MS_WINHELP";
// The dwData tag a help WM_COPYDATA must carry; anything else is refused.
constexpr ULONG_PTR kHelpMagic = 0xA1DE505;
constexpr std::size_t kHeaderSize = 16;

// The header WinHelpA puts before the file name.
struct Header {
  WORD size;
  WORD command;
  LONG data;
  LONG reserved;
  WORD file_offset;
  WORD data_offset;
};
static_assert(sizeof(Header) == kHeaderSize);

}  // namespace

HelpRecorder::HelpRecorder() {
  // Another MS_WINHELP window would receive the requests, so the recorder stays not ready.
  if (FindWindowA(kClassName, nullptr) != nullptr) return;
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = &Procedure;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = kClassName;
  RegisterClassA(&window_class);  // may already be registered by an earlier recorder
  window_ = CreateWindowExA(WS_EX_TOOLWINDOW, kClassName, "help recorder", WS_POPUP, 0, 0, 1, 1,
                            nullptr, nullptr, GetModuleHandleA(nullptr), this);
  if (window_ == nullptr) return;
  // Until the user data is set, messages sent during creation find no object and go to
  // DefWindowProcA.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ready_ = FindWindowA(kClassName, nullptr) == window_;
}

HelpRecorder::~HelpRecorder() {
  if (window_ != nullptr) {
    // Cleared first, so any late messages go to DefWindowProcA.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  UnregisterClassA(kClassName, GetModuleHandleA(nullptr));
}

LRESULT CALLBACK HelpRecorder::Procedure(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  auto* self = reinterpret_cast<HelpRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message != WM_COPYDATA || self == nullptr) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (copy == nullptr || copy->dwData != kHelpMagic || copy->cbData < kHeaderSize) return FALSE;
  const auto* bytes = static_cast<const std::uint8_t*>(copy->lpData);
  Header header;
  std::memcpy(&header, bytes, kHeaderSize);
  HelpRequest request{header.command, static_cast<std::uint32_t>(header.data), {}, {}};
  const std::size_t end = copy->cbData;
  if (header.file_offset != 0 && header.file_offset < end) {
    const char* name = reinterpret_cast<const char*>(bytes + header.file_offset);
    // strnlen stops at the end of the data if no terminator follows.
    request.file.assign(name, strnlen(name, end - header.file_offset));
  }
  if (header.data_offset != 0 && header.data_offset < end) {
    // The block runs from its offset to the end of the data.
    request.block.assign(bytes + header.data_offset, bytes + end);
  }
  self->requests_.push_back(std::move(request));
  return TRUE;
}

}  // namespace velmora::wine_test
