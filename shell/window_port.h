// How the core reaches panel windows: it only asks whether a window still
// exists and posts messages to it. The Windows adapter forwards to the real
// window manager; tests and the command-line renderer observe or ignore.
#pragma once

#include <cstdint>

#include "platform_types.h"

namespace velmora {

inline constexpr std::uint32_t kReloadNotification = 0x8006;
inline constexpr std::uint32_t kPeakNotification = 0x8008;
inline constexpr std::uint32_t kStreamNotification = 0x8009;
inline constexpr std::uint32_t kFormatNotification = 0x0111;  // WM_COMMAND

class IWindowPort {
 public:
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual bool IsWindowVisible(WindowHandle window) = 0;
  virtual void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) = 0;

 protected:
  ~IWindowPort() = default;
};

// A port with no windows at all, for hosts without panels.
class NoWindows final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle) override { return false; }
  bool IsWindowVisible(WindowHandle) override { return false; }
  void PostMessage(WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) override {}
};

}  // namespace velmora
