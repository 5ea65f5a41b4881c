// Tavelin's panel built over the compressor engine: every control bound to
// its parameter through the engine's ParameterLink, each read-out following
// its fader.
#pragma once

#include <memory>

#include "editor/bitmap_font.h"
#include "editor/editor_panel.h"
#include "shell/parameter_object.h"

namespace velmora::tavelin {

class TavelinPanel final : public editor::EditorPanel {
 public:
  // The host's surface must be the panel's size (650 x 135).
  TavelinPanel(editor::EditorHost& host, ParameterLink& engine, editor::IBitmapSource& bitmaps);

  const editor::BitmapFont& LedFont() const { return ledFont_; }
  const editor::BitmapFont& LabelFont() const { return labelFont_; }

 private:
  editor::BitmapFont ledFont_;
  editor::BitmapFont labelFont_;
};

}  // namespace velmora::tavelin
