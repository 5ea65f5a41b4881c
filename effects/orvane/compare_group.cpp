/*
 * Keeps two engine records for A/B comparison. A press on SET A or SET B saves into that record
 * and lights its button, swap loads the other record once both are saved, and each press or
 * release redraws the strip's frame before listeners hear of the mouse.
 */
#include "compare_group.h"

namespace velmora::orvane {

using editor::MouseEvent;

namespace {

std::vector<std::uint8_t> RecordOf(editor::IEngineRecord& engine) {
  const std::int32_t size = engine.StreamSize();
  // A size of zero or less gives an empty record, and nothing is saved into it.
  std::vector<std::uint8_t> record(size > 0 ? static_cast<std::size_t>(size) : 0);
  if (!record.empty()) engine.Save(record);
  return record;
}

}  // namespace

CompareGroup::CompareGroup(editor::ControlParts parts, CompareButtons buttons,
                           editor::IEngineRecord& engine)
    : EditorControl(std::move(parts)),
      buttons_(buttons),
      engine_(engine),
      a_(RecordOf(engine)),
      b_(a_) {}

void CompareGroup::Refresh() {
  if (Usable()) DrawFrame(Frame());
}

void CompareGroup::Show() {
  if (Strip() == nullptr || Frame() == LastFrame()) return;
  DrawFrame(Frame());
  CopyToWindow(Bounds());
}

void CompareGroup::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (!Usable()) return;
  // Whatever happens, no SET button stays lit once the mouse moves on.
  lit_ = 0;
  if (editor::IsButtonDown(code)) {
    if (buttons_.setA.Contains(x, y) && engine_.Save(a_)) {
      storedA_ = true;
      active_ = kSideA;
      lit_ = 1;
    }
    if (buttons_.setB.Contains(x, y) && engine_.Save(b_)) {
      storedB_ = true;
      active_ = kSideB;
      lit_ = 2;
    }
    // The load tells the panel, which redraws every control from the
    // settings it brought.
    if (buttons_.swap.Contains(x, y) && storedA_ && storedB_) {
      // The side changes only when its load succeeds; a failed load keeps the active side.
      if (active_ == kSideA && engine_.Load(b_))
        active_ = kSideB;
      else if (active_ == kSideB && engine_.Load(a_))
        active_ = kSideA;
    }
  }
  // On release lit_ is already 0, so the frame falls back to the active side, for example from 5
  // to 1.
  if (editor::IsButtonDown(code) || editor::IsButtonUp(code)) Show();
  NotifyListeners(MouseNotice(x, y, code, ctrl));
}

}  // namespace velmora::orvane
