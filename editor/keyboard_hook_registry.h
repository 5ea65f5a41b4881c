// The editor windows that take keys through the thread keyboard hook. A host
// dialog eats keystrokes before a child window sees them, so one hook per
// process passes them to every registered editor under the foreground window.
// The list, its count and the hook handle share one lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shell/lock.h"
#include "shell/platform_types.h"

namespace velmora::editor {

// What the registry needs from the platform.
class IKeyboardHookPlatform {
 public:
  // Installs the hook for the thread that owns the window; 0 on failure.
  virtual std::uintptr_t Install(WindowHandle window) = 0;
  virtual void Remove(std::uintptr_t hook) = 0;
  // The window still exists and lies under the current foreground window.
  virtual bool Eligible(WindowHandle window) = 0;
  // The window's client key operation; true when it used the key.
  virtual bool DeliverKey(WindowHandle window, std::int32_t virtualKey) = 0;

 protected:
  ~IKeyboardHookPlatform() = default;
};

class KeyboardHookRegistry {
 public:
  explicit KeyboardHookRegistry(IKeyboardHookPlatform& platform) : platform_(platform) {}

  // Adds a window (once); the first one installs the hook.
  void Register(WindowHandle window);
  // Removes a window; the last one removes the hook.
  void Unregister(WindowHandle window);
  // The hook procedure's decision: true when the key was used and must go
  // no further; false to pass it on down the hook chain.
  bool OnKey(std::int32_t code, std::int32_t virtualKey, std::uint32_t keyData);

  std::size_t Count();
  std::uintptr_t Hook();

 private:
  IKeyboardHookPlatform& platform_;
  CriticalSection lock_;
  std::vector<WindowHandle> windows_;
  std::uintptr_t hook_ = 0;
};

}  // namespace velmora::editor
