/*
 * Keeps the list of windows that receive hooked keys and ties the single hook's lifetime to it:
 * the first registration installs the hook and the last removal takes it off. The list and the
 * handle are only touched under the lock.
 */
#include "keyboard_hook_registry.h"

#include <algorithm>
#include <mutex>

#include "window_events.h"

namespace velmora::editor {

using Hold = std::lock_guard<CriticalSection>;

void KeyboardHookRegistry::Register(WindowHandle window) {
  Hold hold(lock_);
  if (window == 0 || std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return;
  windows_.push_back(window);
  // When Install fails, hook_ stays 0, so the next registration tries again.
  if (hook_ == 0) hook_ = platform_.Install(window);
}

void KeyboardHookRegistry::Unregister(WindowHandle window) {
  Hold hold(lock_);
  const auto at = std::find(windows_.begin(), windows_.end(), window);
  if (at == windows_.end()) return;
  windows_.erase(at);
  // The hook is removed only when one was installed.
  if (windows_.empty() && hook_ != 0) {
    platform_.Remove(hook_);
    hook_ = 0;
  }
}

bool KeyboardHookRegistry::OnKey(std::int32_t code, std::int32_t virtualKey,
                                 std::uint32_t keyData) {
  // Keys the hook does not take are passed on at once, without taking the lock.
  if (!HookTakesKey(code, keyData)) return false;
  Hold hold(lock_);
  bool used = false;
  // Every eligible window hears the key, as the hook walks the whole list;
  // by index, since a client may close its window while it runs.
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    const WindowHandle window = windows_[i];
    if (platform_.Eligible(window) && platform_.DeliverKey(window, virtualKey)) used = true;
  }
  return used;
}

std::size_t KeyboardHookRegistry::Count() {
  Hold hold(lock_);
  return windows_.size();
}

std::uintptr_t KeyboardHookRegistry::Hook() {
  Hold hold(lock_);
  return hook_;
}

}  // namespace velmora::editor
