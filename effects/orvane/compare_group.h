// The A/B comparison: SET A and SET B keep the settings of the moment in
// two records of the engine's own, and the swap button loads the other one
// once both are kept. The strip's frame shows the active side and, while
// the mouse button is held on it, the lit SET button.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/editor_control.h"
#include "editor/preset_store.h"

namespace velmora::orvane {

struct CompareButtons {
  editor::Rect setA;
  editor::Rect setB;
  editor::Rect swap;
};

class CompareGroup final : public editor::EditorControl {
 public:
  enum Side : std::int32_t { kNoSide = 0, kSideA = 1, kSideB = 2 };

  // Both records start as the engine's settings when the group is made.
  CompareGroup(editor::ControlParts parts, CompareButtons buttons, editor::IEngineRecord& engine);

  void Refresh() override;
  void Mouse(std::int32_t x, std::int32_t y, editor::MouseEvent code, bool ctrl) override;

  std::int32_t ActiveSide() const { return active_; }
  std::int32_t LitButton() const { return lit_; }
  bool StoredA() const { return storedA_; }
  bool StoredB() const { return storedB_; }
  // Frames 3, 7 and 11 of the strip are never shown.
  std::int32_t Frame() const { return active_ + 4 * lit_; }
  const std::vector<std::uint8_t>& RecordA() const { return a_; }
  const std::vector<std::uint8_t>& RecordB() const { return b_; }

 private:
  // Draws and shows the frame when it is not the one on show.
  void Show();

  CompareButtons buttons_;
  editor::IEngineRecord& engine_;
  std::vector<std::uint8_t> a_;
  std::vector<std::uint8_t> b_;
  bool storedA_ = false;
  bool storedB_ = false;
  std::int32_t active_ = kNoSide;
  std::int32_t lit_ = 0;
};

}  // namespace velmora::orvane
