/*
 * Shows a parameter's text and, on a click, turns into an edit field where keys build a new text.
 * While editing_ is set, the field is drawn over the readout and may cover neighbours, so leaving
 * the edit repaints the whole panel. Return writes the text to the parameter and tells the
 * followed controls. Escape, a press outside the field or a lost focus drop the text. edit_,
 * caret_ (an index into edit_) and scroll_ hold the edit state. When not editing, events go on to
 * the followers.
 */
#include "numeric_readout.h"

#include <algorithm>

#include "drawing.h"
#include "virtual_keys.h"

namespace velmora::editor {

namespace {

constexpr Colour kFieldColour{255, 255, 255, 255};
constexpr Colour kEditTextColour{0, 0, 0, 255};

// The character a key types in an edit field, or 0.
char TypedCharacter(std::int32_t key) {
  if (key >= keys::kDigit0 && key <= keys::kDigit0 + 9)
    return static_cast<char>('0' + (key - keys::kDigit0));
  if (key >= keys::kNumpad0 && key <= keys::kNumpad0 + 9)
    return static_cast<char>('0' + (key - keys::kNumpad0));
  if (key == keys::kSubtract || key == keys::kMinus) return '-';
  if (key == keys::kDecimal || key == keys::kComma || key == keys::kPeriod) return '.';
  return 0;
}

}  // namespace

NumericReadout::NumericReadout(ControlParts parts, const BitmapFont* font, Colour colour)
    : EditorControl(std::move(parts)), font_(font), colour_(colour) {}

std::string NumericReadout::ReadoutText(TextForm form) const {
  // One byte more than the longest edit, and zeroed, so the text stays terminated.
  char buffer[kMaxEditLength + 1] = {};
  Link().GetText(Parameter(), buffer, sizeof buffer, form);
  return buffer;
}

std::int32_t NumericReadout::TextTop() const {
  return PlaceText(*font_, edit_, {Field(), 0, 0, kTextMiddle}).y;
}

std::int32_t NumericReadout::EditTextX() const {
  const Rect& r = Bounds();
  const Rect field = Field();
  const std::int32_t width = font_->LineWidth(edit_);
  // A text that fits stays centred; a wider one scrolls with the caret.
  if (width <= field.width - 3) return r.left + (r.width - width) / 2;
  // A wider text starts scroll_ pixels left of the field's inner edge.
  return field.left + 1 - scroll_;
}

std::int32_t NumericReadout::CaretX() const {
  return EditTextX() + font_->LineWidth(std::string_view(edit_).substr(0, caret_));
}

void NumericReadout::Refresh() {
  if (!Usable() || font_ == nullptr) return;
  if (editing_) {
    DrawEdit();
    return;
  }
  RestoreBackground(Bounds());
  DrawBitmapText(Surface(), *font_, ReadoutText(TextForm::kReadout),
                 {Bounds(), 0, 0, kTextCentre | kTextMiddle}, colour_);
}

void NumericReadout::Update() {
  if (!Usable() || font_ == nullptr) return;
  Refresh();
  CopyToWindow(editing_ ? Field() : Bounds());
}

void NumericReadout::DrawEdit() {
  const Rect field = Field();
  // Keep the caret at least one pixel inside the left edge and two inside
  // the right one.
  const std::int32_t width = font_->LineWidth(edit_);
  if (width <= field.width - 3) {
    scroll_ = 0;
  } else {
    const std::int32_t caret = CaretX();
    // Example: with field 10..50 and the caret at 55, scroll_ grows by 55 - 48 = 7, putting the
    // caret at 48. CaretX then reads the new scroll_.
    if (caret < field.left + 1) scroll_ -= field.left + 1 - caret;
    if (caret > field.Right() - 2) scroll_ += caret - (field.Right() - 2);
  }
  FillRect(Surface(), field, kFieldColour);
  const std::int32_t top = TextTop();
  DrawBitmapText(Surface(), *font_, edit_, {field, EditTextX(), top, kTextLeft}, kEditTextColour);
  if (blink_.Visible()) {
    const std::int32_t x = CaretX();
    // The caret reaches one pixel above and one below the text line.
    DrawLine(Surface(), x, top - 1, x, top + font_->LineHeight() + 1, kEditTextColour);
  }
}

void NumericReadout::BeginEdit() {
  editing_ = true;
  edit_ = ReadoutText(TextForm::kEdit);
  if (edit_.size() > kMaxEditLength) edit_.resize(kMaxEditLength);
  // The caret starts after the last character.
  caret_ = edit_.size();
  scroll_ = 0;
  blink_.Restart();
  Update();
}

void NumericReadout::EndEdit(bool apply) {
  const Rect field = Field();
  // Cleared before Refresh, so Refresh draws the readout rather than the field.
  editing_ = false;
  if (apply) Link().SetText(Parameter(), edit_.c_str());
  // Clears the field's area before the panel repaints.
  RestoreBackground(field);
  Refresh();
  // The field covered parts of the neighbours too: the panel redraws them.
  Host().Redraw(field);
  if (apply) {
    Notification n;
    n.kind = NotificationKind::kUpdated;
    NotifyFollowed(n);
  }
}

void NumericReadout::PlaceCaretAt(std::int32_t x) {
  std::int32_t start = EditTextX();
  caret_ = edit_.size();
  for (std::size_t i = 0; i < edit_.size(); ++i) {
    const std::int32_t width = font_->Width(static_cast<unsigned char>(edit_[i]));
    // The caret goes before the first character whose middle lies right of x. Text starting at 20
    // with 6-pixel characters and x 25 puts it at index 1; past the last middle it stays at the
    // end.
    if (x < start + width / 2) {
      caret_ = i;
      break;
    }
    start += width;
  }
}

void NumericReadout::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable() || font_ == nullptr) return;
  if (!editing_) {
    if (IsButtonDown(code) && Bounds().Contains(x, y))
      BeginEdit();
    else
      EditorControl::Mouse(x, y, code, ctrl);
    return;
  }
  // While editing, only presses matter; drags and releases reach no one.
  if (!IsButtonDown(code)) return;
  if (!Field().Contains(x, y)) {
    EndEdit(false);
    return;
  }
  PlaceCaretAt(x);
  blink_.Restart();
  Update();
}

void NumericReadout::Insert(char c) {
  // A full field drops further characters.
  if (edit_.size() >= kMaxEditLength) return;
  edit_.insert(caret_, 1, c);
  ++caret_;
}

bool NumericReadout::Key(std::int32_t virtualKey) {
  if (!Usable() || font_ == nullptr) return false;
  if (!editing_) return EditorControl::Key(virtualKey);
  // Keys that type nothing fall through to the switch.
  if (const char c = TypedCharacter(virtualKey); c != 0) {
    Insert(c);
  } else {
    switch (virtualKey) {
      case keys::kBackspace:
        if (caret_ > 0) edit_.erase(--caret_, 1);
        break;
      case keys::kDelete:
        if (caret_ < edit_.size()) edit_.erase(caret_, 1);
        break;
      case keys::kLeft:
        if (caret_ > 0) --caret_;
        break;
      case keys::kRight:
        if (caret_ < edit_.size()) ++caret_;
        break;
      case keys::kHome:
        caret_ = 0;
        break;
      case keys::kEnd:
        caret_ = edit_.size();
        break;
      case keys::kReturn:
        EndEdit(true);
        return true;
      case keys::kEscape:
        EndEdit(false);
        return true;
      default:
        break;
    }
  }
  // Every key counts as used while editing, even one that changes nothing.
  blink_.Restart();
  Update();
  return true;
}

void NumericReadout::TimerTick() {
  if (!Usable() || font_ == nullptr) return;
  if (!editing_) {
    EditorControl::TimerTick();
    return;
  }
  // Redraws only when Tick, given the host's blink period, returns true.
  if (blink_.Tick(Host().CaretBlinkTime())) Update();
}

void NumericReadout::FocusChange(WindowHandle window, bool lost) {
  if (!Usable() || font_ == nullptr) return;
  // Losing focus while editing drops the edit. A gained focus, or any focus change while not
  // editing, goes to the followers.
  if (editing_ && lost)
    EndEdit(false);
  else
    EditorControl::FocusChange(window, lost);
}

}  // namespace velmora::editor
