/*
 * Gives the shared KeyboardHookRegistry its Windows side. This means a WH_KEYBOARD hook on the
 * thread of a registered window, a check that the foreground window contains that window, and
 * delivery of keys to the window's host. HookProcedure hands each key to the registry and swallows
 * the keys a host used.
 */
#include "keyboard_hook.h"

#include <cstdint>

#include "editor/keyboard_hook_registry.h"
#include "editor_window.h"

namespace velmora::editor::win {

namespace {

// Declared ahead so that Install can take its address.
LRESULT CALLBACK HookProcedure(int code, WPARAM wParam, LPARAM lParam);

HWND AsWindow(WindowHandle window) {
  return reinterpret_cast<HWND>(window);
}

class Win32HookPlatform final : public IKeyboardHookPlatform {
 public:
  std::uintptr_t Install(WindowHandle window) override {
    const DWORD thread = GetWindowThreadProcessId(AsWindow(window), nullptr);
    // Zero means the window is gone, so no hook is installed.
    if (thread == 0) return 0;
    HMODULE self = nullptr;
    // The hook names the module that holds HookProcedure, without adding to its load count.
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCSTR>(&HookProcedure), &self);
    return reinterpret_cast<std::uintptr_t>(
        SetWindowsHookExA(WH_KEYBOARD, HookProcedure, self, thread));
  }
  void Remove(std::uintptr_t hook) override {
    UnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook));
  }
  bool Eligible(WindowHandle window) override {
    const HWND foreground = GetForegroundWindow();
    return IsWindow(AsWindow(window)) && foreground != nullptr &&
           IsChild(foreground, AsWindow(window));
  }
  bool DeliverKey(WindowHandle window, std::int32_t virtualKey) override {
    WindowEditorHost* host = WindowEditorHost::FromWindow(AsWindow(window));
    return host != nullptr && host->OnKey(virtualKey);
  }
};

// One registry for the whole module, made on first use and kept until the
// module goes (its lock must outlive every editor window).
KeyboardHookRegistry& Registry() {
  static Win32HookPlatform platform;
  static KeyboardHookRegistry registry(platform);
  return registry;
}

LRESULT CALLBACK HookProcedure(int code, WPARAM wParam, LPARAM lParam) {
  if (Registry().OnKey(code, static_cast<std::int32_t>(wParam),
                       static_cast<std::uint32_t>(lParam))) {
    // Returning nonzero keeps a used key from reaching the focused window and later hooks.
    return 1;
  }
  // Keys that nobody used pass on through the registry's hook handle.
  return CallNextHookEx(KeyboardHook(), code, wParam, lParam);
}

}  // namespace

void RegisterForKeys(HWND window) {
  Registry().Register(reinterpret_cast<WindowHandle>(window));
}

void UnregisterForKeys(HWND window) {
  Registry().Unregister(reinterpret_cast<WindowHandle>(window));
}

std::size_t KeyWindowCount() {
  return Registry().Count();
}

HHOOK KeyboardHook() {
  return reinterpret_cast<HHOOK>(Registry().Hook());
}

}  // namespace velmora::editor::win
