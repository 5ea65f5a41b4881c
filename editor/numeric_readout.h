// The LED-style value display. It shows the parameter's read-out text; a
// click turns it into an edit field (white, black text, a blinking caret)
// where a value can be typed and applied with Enter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bitmap_font.h"
#include "caret_blink.h"
#include "editor_control.h"

namespace velmora::editor {

class NumericReadout : public EditorControl {
 public:
  static constexpr std::size_t kMaxEditLength = 32;
  static constexpr std::int32_t kFieldMarginX = 8;
  static constexpr std::int32_t kFieldMarginY = 2;

  NumericReadout(ControlParts parts, const BitmapFont* font, Colour colour);

  void Refresh() override;
  void Update() override;
  void Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) override;
  bool Key(std::int32_t virtualKey) override;
  void TimerTick() override;
  void FocusChange(WindowHandle window, bool lost) override;
  bool DrawsOverNeighbours() const override { return editing_; }

  bool Editing() const { return editing_; }
  const std::string& EditText() const { return edit_; }
  std::size_t Caret() const { return caret_; }
  bool CaretVisible() const { return blink_.Visible(); }
  // The white field of edit mode.
  Rect Field() const { return Bounds().Inflated(kFieldMarginX, kFieldMarginY); }
  // Where the edit text starts, scrolled so the caret stays in the field.
  std::int32_t EditTextX() const;
  std::int32_t CaretX() const;

 private:
  std::string ReadoutText(TextForm form) const;
  void BeginEdit();
  // Leaves edit mode, applying the text or not, and shows the read-out.
  void EndEdit(bool apply);
  void Insert(char c);
  void PlaceCaretAt(std::int32_t x);
  void DrawEdit();
  std::int32_t TextTop() const;

  const BitmapFont* font_;
  Colour colour_;
  bool editing_ = false;
  std::string edit_;
  std::size_t caret_ = 0;
  // How far a long text is scrolled to the left.
  std::int32_t scroll_ = 0;
  CaretBlink blink_;
};

}  // namespace velmora::editor
