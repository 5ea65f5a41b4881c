// A compressor panel as its window sees it: the background picture and the
// controls drawn over it. Events go to the controls that follow no other;
// the rest hear what their leaders do not handle, so each control hears an
// event once. A right click opens the panel's preset menu instead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap_image.h"
#include "editor_control.h"
#include "editor_host.h"

namespace velmora::editor {

// Where a panel's pictures come from, by resource number: the module's own
// resources on the platform, generated pictures elsewhere. Null when a
// picture is missing; the controls using it then draw nothing.
class IBitmapSource {
 public:
  virtual std::shared_ptr<const BitmapImage> Bitmap(std::int32_t id) = 0;

 protected:
  ~IBitmapSource() = default;
};

class EditorPanel : public EditorClient {
 public:
  EditorPanel(EditorHost& host, std::shared_ptr<const BitmapImage> background);
  ~EditorPanel() override;

  // The controls, in the order they are drawn and hear events.
  template <typename Control, typename... Arguments>
  Control& Add(Arguments&&... arguments) {
    auto control = std::make_unique<Control>(std::forward<Arguments>(arguments)...);
    Control& added = *control;
    controls_.push_back(std::move(control));
    return added;
  }
  const std::vector<std::unique_ptr<EditorControl>>& Controls() const { return controls_; }

  // What every control is made of on this panel.
  ControlParts Parts(ParameterLink* link, std::int32_t parameter, Rect rect,
                     std::shared_ptr<const BitmapImage> strip = nullptr,
                     std::uint32_t flags = 0) const;

  void Paint() override;
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;
  bool Key(std::int32_t virtualKey) override;
  void TimerTick() override;
  void Focus(WindowHandle window, bool lost) override;

  // After the engine reloaded its parameters: everything redrawn and shown.
  void RefreshAll();
  // Called with the pointer on a right click.
  void SetContextMenu(std::function<void(std::int32_t x, std::int32_t y)> open) {
    contextMenu_ = std::move(open);
  }

  EditorHost& Host() const { return host_; }
  const std::shared_ptr<const BitmapImage>& Background() const { return background_; }

 private:
  static bool Leads(const EditorControl& control) { return control.Followed().empty(); }

  EditorHost& host_;
  std::shared_ptr<const BitmapImage> background_;
  std::vector<std::unique_ptr<EditorControl>> controls_;
  std::function<void(std::int32_t, std::int32_t)> contextMenu_;
};

}  // namespace velmora::editor
