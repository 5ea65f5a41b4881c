/*
 * Runs a Windows message loop on a thread of its own, behind a hidden message-only window. Other
 * threads hand work to that loop. The constructor returns only once the window and thread id
 * exist. Call waits for its work and pumps the caller's own messages meanwhile; Post does not
 * wait. The destructor's WM_CLOSE ends the loop, and then it joins the thread.
 */
#include "ui_thread.h"

#include <objbase.h>

#include <atomic>
#include <memory>

#include "gui_input.h"

namespace velmora::wine_test::editor_gui {

namespace {

constexpr UINT kRun = WM_APP + 1;
constexpr char kClassName[] = "EditorTestUiThread";

struct Work {
  std::function<void()> work;
  std::atomic<bool> done{false};
};

}  // namespace

UiThread::UiThread() {
  // Manual-reset and unsignalled: Loop sets it after window_ and id_ are written, so no Call or
  // Post can see a null window.
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, ready] { Loop(ready); });
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

UiThread::~UiThread() {
  PostMessageA(window_, WM_CLOSE, 0, 0);
  thread_.join();
}

void UiThread::Loop(HANDLE ready) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  WNDCLASSA type{};
  type.lpfnWndProc = &Procedure;
  type.hInstance = GetModuleHandleA(nullptr);
  type.lpszClassName = kClassName;
  RegisterClassA(&type);
  window_ = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  id_ = GetCurrentThreadId();
  SetEvent(ready);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  CoUninitialize();
}

LRESULT CALLBACK UiThread::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRun) {
    // wParam tells the two senders apart: 0 means a Work on Call's stack, 1 a heap Work from Post.
    auto* work = reinterpret_cast<Work*>(lParam);
    work->work();
    if (wParam != 0) {
      delete work;  // posted: nobody waits
    } else {
      // Atomic because Call reads it on another thread; after this store Call may return and its
      // Work is gone.
      work->done = true;
    }
    return 0;
  }
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void UiThread::Call(const std::function<void()>& work) {
  // It lives on this stack, which is sound only because the loop below does not return until the
  // UI thread has set done.
  Work call{work};
  PostMessageA(window_, kRun, 0, reinterpret_cast<LPARAM>(&call));
  // The UI thread may send to this thread's windows (a help request, say).
  while (!call.done) Pump(5);
}

void UiThread::Post(std::function<void()> work) {
  PostMessageA(window_, kRun, 1, reinterpret_cast<LPARAM>(new Work{std::move(work)}));
}

}  // namespace velmora::wine_test::editor_gui
