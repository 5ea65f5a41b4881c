// The window that shows an editor panel: a child window of the framework's
// own class (or a small pop-up for an about box) whose every pixel comes from
// the host's off-screen surface. The window procedure turns messages into
// the client's plain events; the 50 ms timer drives meters and the caret.
#pragma once

#include <windows.h>

#include <cstdint>

#include "editor/editor_host.h"

namespace velmora::editor::win {

enum class WindowKind : std::int32_t { kEditor = 0, kAboutBox = 1 };

inline constexpr char kEditorWindowClass[] = "EditorWindowClass";
inline constexpr char kAboutBoxWindowClass[] = "AboutBoxWindowClass";
inline constexpr UINT_PTR kEditorTimer = 1;

class WindowEditorHost : public EditorHost {
 public:
  // place: the window's position and size in its parent (for the about
  // box, the client area's rectangle on the screen). module: whose window
  // classes these are.
  WindowEditorHost(HINSTANCE module, WindowKind kind, const Rect& place);
  // Closes the window and frees the palette.
  ~WindowEditorHost() override;

  // Creates the window in parent. The first open of a kind in the module
  // registers its class; an editor window also takes keys through the
  // keyboard hook. False when the window cannot be made.
  bool Open(HWND parent);
  // Destroys the window; the last close of a kind unregisters its class.
  void Close();
  HWND Window() const { return window_; }
  bool Active() const { return active_; }
  void SetActive(bool active) { active_ = active; }
  WindowKind Kind() const { return kind_; }
  // Moves the window within its parent (its size follows the rectangle).
  void Place(const Rect& place);

  // EditorHost: the rectangle goes to the window through one DIB blit.
  void CopyToWindow(const Rect& rect) override;
  std::uint32_t CaretBlinkTime() const override;

  // The host of one of our windows; null for any other window.
  static WindowEditorHost* FromWindow(HWND window);

  // A key press, from the window or the keyboard hook: the client's unless
  // the owner takes it first. True when it was used.
  virtual bool OnKey(std::int32_t virtualKey) { return Key(virtualKey); }

 protected:
  // Messages the window procedure has no rule for, before they go to the
  // default procedure: true, with the result, when the owner handled one
  // (the filter's notices to the page).
  virtual bool OnOtherMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                              LRESULT& /*result*/) {
    return false;
  }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT OnPalette(HWND window);
  void Forget();

  HINSTANCE module_;
  WindowKind kind_;
  Rect place_;
  HWND window_ = nullptr;
  bool active_ = false;
  bool registered_ = false;
  bool hooked_ = false;
};

}  // namespace velmora::editor::win
