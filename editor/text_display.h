// A line of text in a bitmap font, centred in the control's rectangle over
// the panel's background: a display whose text comes from elsewhere (the
// stream's channel mode or sample rate), read again at every refresh.
#pragma once

#include <functional>
#include <string>

#include "bitmap_font.h"
#include "editor_control.h"

namespace velmora::editor {

class TextDisplay : public EditorControl {
 public:
  using Source = std::function<std::string()>;

  TextDisplay(ControlParts parts, const BitmapFont* font, Colour colour, Source source);

  void Refresh() override;
  // Shows the text again only when it changed since it was last drawn.
  void Update() override;

  // The text last drawn.
  const std::string& Shown() const { return shown_; }

 private:
  const BitmapFont* font_;
  Colour colour_;
  Source source_;
  std::string shown_;
  bool drawn_ = false;
};

}  // namespace velmora::editor
