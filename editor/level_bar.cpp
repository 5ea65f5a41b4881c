/*
 * Reads a meter slot every tick, keeps a falling peak of it and draws that peak as lit rows. The
 * whole bar is redrawn and shown each tick, and listeners are told. Gain slots are flipped to 1 -
 * reading first, so a reading of 1 holds 0 and lights nothing.
 */
#include "level_bar.h"

#include <algorithm>
#include <cmath>

#include "drawing.h"
#include "maths/maths.h"

namespace velmora::editor {

namespace {

constexpr Colour kDark{0, 0, 0, 255};

}  // namespace

LevelBar::LevelBar(ControlParts parts) : EditorControl(std::move(parts)) {}

float LevelBar::Fall(float held, float v) {
  // The held value drops by a factor of kFallPerTick each tick unless the new reading is higher:
  // held 1.0 and reading 0.5 give 0.7718.
  float next = std::max(v, static_cast<float>(held * kFallPerTick));
  if (!(static_cast<double>(next) > 0.00001)) next = 0.0f;  // also a reading that is not a number
  return next;
}

std::int32_t LevelBar::LitRows(float held) const {
  // A held 0 skips the logarithm. For a level, 0.1 is -20 dB, and (-20 + 31) / 31 of a 62-row bar
  // gives 22 rows. For a gain, the same -20 dB is raised to -11 and lights no row.
  double db = held == 0.0f ? -31.0 : 20.0 * maths::log10(static_cast<double>(held));
  db = std::clamp(db, -31.0, 0.0);
  double fraction = 0.0;
  if (ShowsGain()) {
    db = std::max(db, -11.0);
    fraction = (db + 11.0) / 11.0;
  } else {
    fraction = (db + 31.0) / 31.0;
  }
  // The cast truncates, so a partly reached row stays dark.
  return static_cast<std::int32_t>(Bounds().height * fraction);
}

void LevelBar::Draw() {
  const Rect& r = Bounds();
  const std::int32_t h = r.height;
  const std::int32_t lit = LitRows(held_);
  for (std::int32_t row = 0; row < h; ++row) {
    Colour colour = kDark;
    const double y = static_cast<double>(row) / h;
    // Gain rows light from the top down, level rows from the bottom up.
    if (ShowsGain() && row < lit) {
      colour = {static_cast<std::uint8_t>(23.0 * y), static_cast<std::uint8_t>(191.0 + 64.0 * y),
                static_cast<std::uint8_t>(129.0 + 36.0 * y), 255};
    } else if (!ShowsGain() && row >= h - lit) {
      colour = {static_cast<std::uint8_t>(209.0 - 87.0 * y),
                static_cast<std::uint8_t>(191.0 - 73.0 * y),
                static_cast<std::uint8_t>(32.0 - 14.0 * y), 255};
    }
    FillRect(Surface(), {r.left, r.top + row, r.width, 1}, colour);
  }
}

void LevelBar::Refresh() {
  if (Usable()) Draw();
}

void LevelBar::TimerTick() {
  if (!Usable()) return;
  float v = Link().ReadMeter(Parameter());
  if (ShowsGain()) v = 1.0f - v;
  held_ = Fall(held_, v);
  Draw();
  CopyToWindow(Bounds());
  Notification n;
  n.kind = NotificationKind::kUpdated;
  NotifyListeners(n);
}

}  // namespace velmora::editor
