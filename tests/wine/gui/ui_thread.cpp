/*
 * Runs a thread with a single-threaded COM apartment and a message-only window, and runs work on
 * it. Post hands a heap-allocated std::function to that window as a private message, which the
 * window procedure calls and then deletes. Call posts work and then waits, pumping this thread's
 * own messages, until the work signals an event. The constructor waits until the window exists,
 * and the destructor posts WM_CLOSE so the loop quits and the thread can be joined.
 */
#include "gui/ui_thread.h"

#include <objbase.h>


namespace velmora::wine_test {

namespace {

constexpr UINT kRunPosted = WM_APP + 2;
constexpr wchar_t kClass[] = L"VelmoraTestUiThread";

}  // namespace

UiThread::UiThread() {
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, ready] { Loop(ready); });
  // The event is set only after window_ is assigned, so Post has a target once construction
  // returns.
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
}

UiThread::~UiThread() {
  if (window_ != nullptr) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void UiThread::Loop(HANDLE ready) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  id_ = GetCurrentThreadId();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassExW(&windowClass);
  // HWND_MESSAGE makes the window message-only, never shown and never enumerated.
  window_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetEvent(ready);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  CoUninitialize();
}

LRESULT CALLBACK UiThread::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kRunPosted: {
      auto* work = reinterpret_cast<std::function<void()>*>(lParam);
      (*work)();
      // The function was allocated by Post and is owned by the message, so it is freed here after
      // running.
      delete work;
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      // PostQuitMessage makes GetMessageW return 0, which ends Loop.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void UiThread::Call(const std::function<void()>& work) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // work is captured by reference, which stays valid because Call does not return until done is
  // set.
  Post([&work, done] {
    work();
    SetEvent(done);
  });
  // The UI thread may send or post to this thread's windows meanwhile (a
  // help request, say): they keep answering.
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  CloseHandle(done);
}

void UiThread::Post(std::function<void()> work) {
  // If posting fails, the allocated function is never run or freed.
  PostMessageW(window_, kRunPosted, 0,
               reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

}  // namespace velmora::wine_test
