// The window manager as the effect core sees it: whether a panel window still
// exists and posting messages to it. The filter never calls into a panel.
#pragma once

#include "shell/window_port.h"

namespace velmora::win {

class WindowPortWin final : public IWindowPort {
 public:
  bool IsWindow(WindowHandle window) override;
  bool IsWindowVisible(WindowHandle window) override;
  void PostMessage(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                   std::intptr_t lParam) override;
};

}  // namespace velmora::win
