// A real window that a filter can post its notifications to: message-only,
// so it needs no display, or a shown one (a 1x1 pop-up far off screen) where
// a filter posts only to a visible panel. Pump() dispatches what the
// thread's queue holds and returns the messages the window received since
// the last call.
#pragma once

#include <windows.h>

#include <cstddef>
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
  // For a peak notification: the floats at lParam (as many as the window
  // was told to read) when the message was handled.
  std::vector<float> values;
};

enum class WindowKind { kMessageOnly, kShown };

class NotifyWindow {
 public:
  explicit NotifyWindow(WindowKind kind = WindowKind::kMessageOnly);
  ~NotifyWindow();
  NotifyWindow(const NotifyWindow&) = delete;
  NotifyWindow& operator=(const NotifyWindow&) = delete;

  HWND Handle() const { return window_; }
  std::vector<PostedMessage> Pump();
  // Only the messages of one kind among those pumped.
  static std::vector<PostedMessage> OfKind(const std::vector<PostedMessage>& messages, UINT kind);
  void Destroy();
  // How many floats a peak notification's lParam points to (1 by default).
  void SetPeakValues(std::size_t count) { peakValues_ = count; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  std::vector<PostedMessage> received_;
  std::size_t peakValues_ = 1;
};

// Dispatches everything queued for this thread.
void PumpThreadMessages();

}  // namespace velmora::wine_test
