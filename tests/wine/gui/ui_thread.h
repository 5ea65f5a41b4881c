// A host's user-interface thread for tests: an apartment-threaded thread
// with a message loop, on which page windows, dialogs and the property
// frame live while the test's own thread acts as the user.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

namespace velmora::wine_test {

class UiThread {
 public:
  UiThread();
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs work on the UI thread and waits for it; this thread's own windows
  // keep answering meanwhile. Work that opens a modal loop would keep the
  // caller waiting until it ends: Post it instead.
  void Call(const std::function<void()>& work);
  // Runs work on the UI thread when its loop next takes a message.
  void Post(std::function<void()> work);
  DWORD Id() const { return id_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Loop(HANDLE ready);

  std::thread thread_;
  DWORD id_ = 0;
  HWND window_ = nullptr;
};

}  // namespace velmora::wine_test
