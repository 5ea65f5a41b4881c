/*
 * Creates hidden or off-screen test windows that record the notifications a filter posts to them.
 * The window class is registered once with the default procedure. Each window then has its owner
 * stored in GWLP_USERDATA and its procedure switched to Procedure, which appends command and user
 * or application range messages to received_, copying peak floats out of lParam while they are
 * still valid. Pump() dispatches the thread's queue, which is when Procedure runs, and hands back
 * what has built up since the last call.
 */
#include "notify_window.h"

namespace velmora::wine_test {

namespace {

constexpr wchar_t kClassName[] = L"VelmoraTestNotifyWindow";

ATOM RegisterOnce() {
  // The lambda runs on the first call only, so every later window reuses the same class.
  static const ATOM atom = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass);
  }();
  return atom;
}

}  // namespace

void PumpThreadMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

NotifyWindow::NotifyWindow(WindowKind kind) {
  RegisterOnce();
  if (kind == WindowKind::kMessageOnly) {
    window_ = CreateWindowExW(0, kClassName, L"notifications", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  } else {
    window_ =
        CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kClassName, L"panel", WS_POPUP, -32000,
                        -32000, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  if (window_ != nullptr) {
    // The owner must be stored before the procedure is switched, because Procedure reads it on
    // every message and sends the message to DefWindowProcW when it is null.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
    if (kind == WindowKind::kShown) ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
}

NotifyWindow::~NotifyWindow() {
  Destroy();
}

void NotifyWindow::Destroy() {
  if (window_ != nullptr) {
    // Clearing the user data first sends any message arriving during DestroyWindow to
    // DefWindowProcW instead of recording it into an object that is going away.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    window_ = nullptr;
  }
}

LRESULT CALLBACK NotifyWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<NotifyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Only WM_COMMAND and the WM_USER through 0xBFFF range are recorded; creation, paint and other
  // system messages go to the default procedure.
  const bool ours = message == WM_COMMAND || (message >= WM_APP && message <= 0xBFFF) ||
                    (message >= WM_USER && message < WM_APP);
  if (self != nullptr && ours) {
    PostedMessage posted{message, wParam, lParam, 0.0f, {}};
    if (message == kPeakNotification && lParam != 0) {
      const auto* values = reinterpret_cast<const float*>(lParam);
      // The floats are copied at dispatch time, since lParam points into memory the filter owns;
      // peakValues_ says how many to read, and with a count of zero peak stays 0.
      posted.values.assign(values, values + self->peakValues_);
      posted.peak = posted.values.empty() ? 0.0f : posted.values[0];
    }
    self->received_.push_back(posted);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

std::vector<PostedMessage> NotifyWindow::Pump() {
  PumpThreadMessages();
  std::vector<PostedMessage> result;
  // Swapping empties received_, so each message is returned by exactly one Pump call.
  result.swap(received_);
  return result;
}

std::vector<PostedMessage> NotifyWindow::OfKind(const std::vector<PostedMessage>& messages,
                                                UINT kind) {
  std::vector<PostedMessage> result;
  for (const PostedMessage& message : messages) {
    if (message.message == kind) result.push_back(message);
  }
  return result;
}

}  // namespace velmora::wine_test
