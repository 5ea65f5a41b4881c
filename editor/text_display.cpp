/*
 * Redraws the source's text centred over the restored background; Update redraws and copies only
 * when the text has changed.
 */
#include "text_display.h"

namespace velmora::editor {

TextDisplay::TextDisplay(ControlParts parts, const BitmapFont* font, Colour colour, Source source)
    : EditorControl(std::move(parts)), font_(font), colour_(colour), source_(std::move(source)) {}

void TextDisplay::Refresh() {
  if (!Usable() || font_ == nullptr || !source_) return;
  shown_ = source_();
  drawn_ = true;
  RestoreBackground(Bounds());
  DrawBitmapText(Surface(), *font_, shown_, {Bounds(), 0, 0, kTextCentre | kTextMiddle}, colour_);
}

void TextDisplay::Update() {
  if (!Usable() || font_ == nullptr || !source_) return;
  // drawn_ makes the first Update draw even when the source's text equals the still-empty shown_.
  if (drawn_ && source_() == shown_) return;
  Refresh();
  CopyToWindow(Bounds());
}

}  // namespace velmora::editor
