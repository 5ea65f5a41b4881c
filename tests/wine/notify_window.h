// A real window that a filter can post its notifications to: message-only,
// so it needs no display. Pump() dispatches what the thread's queue holds
// and returns the messages the window received since the last call.
#pragma once

#include <windows.h>

#include <vector>

namespace velmora::wine_test {

inline constexpr UINT kReloadNotification = 0x8006;
inline constexpr UINT kPeakNotification = 0x8008;
inline constexpr UINT kStreamNotification = 0x8009;

struct PostedMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // For a peak notification: the float at lParam when the message was handled.
  float peak;
};

class NotifyWindow {
 public:
  NotifyWindow();
  ~NotifyWindow();
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  HWND Handle() const { return window_; }
  std::vector<PostedMessage> Pump();
  // Only the messages of one kind among those pumped.
  static std::vector<PostedMessage> OfKind(const std::vector<PostedMessage>& messages, UINT kind);
  void Destroy();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  std::vector<PostedMessage> received_;
};

// Dispatches everything queued for this thread.
void PumpThreadMessages();

}  // namespace velmora::wine_test
