// The input faders: each knows the Gang toggle and the other input fader.
// While the toggle stands exactly at 1.0, a fader passes every mouse event
// it takes as its own (a press on it, the drag and the release that follow)
// to its partner, which moves to the same place of its own rectangle, so
// the two levels move together. With Gang at 0 they are independent.
#pragma once

#include <cstdint>

#include "editor/fader.h"

namespace velmora::orvane {

class GangFader final : public editor::Fader {
 public:
  using Fader::Fader;

  // Couples two faders through the toggle; each passes events to the other.
  static void Pair(GangFader& first, GangFader& second, const editor::EditorControl& toggle);

  void Mouse(std::int32_t x, std::int32_t y, editor::MouseEvent code, bool ctrl) override;

  bool Ganged() const;
  // A drag of the partner is moving this fader.
  bool LedByPartner() const { return ledByPartner_; }

 private:
  // The partner's event, at the same place of this fader's rectangle.
  void Mirror(const GangFader& from, std::int32_t x, std::int32_t y, editor::MouseEvent code,
              bool ctrl);

  GangFader* partner_ = nullptr;
  const editor::EditorControl* toggle_ = nullptr;
  bool ledByPartner_ = false;
};

}  // namespace velmora::orvane
