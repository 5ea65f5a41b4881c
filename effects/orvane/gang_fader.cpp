#include "gang_fader.h"

namespace velmora::orvane {

using editor::MouseEvent;

void GangFader::Pair(GangFader& first, GangFader& second, const editor::EditorControl& toggle) {
  first.partner_ = &second;
  second.partner_ = &first;
  first.toggle_ = &toggle;
  second.toggle_ = &toggle;
}

bool GangFader::Ganged() const {
  return toggle_ != nullptr && toggle_->Position() == 1.0f;
}

void GangFader::Mouse(std::int32_t x, std::int32_t y, MouseEvent code, bool ctrl) {
  if (ledByPartner_) {
    // The partner passes on every event of its drag; the panel's own copy
    // of them is not this fader's to act on. A press on this fader itself
    // means the drag ended unseen (the release was lost), and it acts.
    if (!(editor::IsButtonDown(code) && Bounds().Contains(x, y))) return;
    ledByPartner_ = false;
  }
  const bool own = (editor::IsButtonDown(code) && Bounds().Contains(x, y)) ||
                   ((editor::IsDrag(code) || editor::IsButtonUp(code)) && Pressed());
  Fader::Mouse(x, y, code, ctrl);
  if (!own || partner_ == nullptr) return;
  // A release always reaches a partner this fader leads, even when Gang
  // went off during the drag, so the partner never stays held.
  if (Ganged() || (editor::IsButtonUp(code) && partner_->ledByPartner_))
    partner_->Mirror(*this, x, y, code, ctrl);
}

void GangFader::Mirror(const GangFader& from, std::int32_t x, std::int32_t y, MouseEvent code,
                       bool ctrl) {
  ledByPartner_ = !editor::IsButtonUp(code);
  Fader::Mouse(x - from.Bounds().left + Bounds().left, y - from.Bounds().top + Bounds().top, code,
               ctrl);
  // The keys stay with the fader the user pressed.
  if (editor::IsButtonDown(code)) SetFocused(false);
}

}  // namespace velmora::orvane
