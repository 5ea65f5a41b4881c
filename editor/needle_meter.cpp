/*
 * Builds per-index tables of the needle tip's rise and sideways offset. Each tick eases the
 * displayed value toward the reading, maps it to an index, and redraws the needle only when the
 * index changes. index_ and drawn_ record what the surface shows, so Update can erase just the old
 * needle.
 */
#include "needle_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing.h"
#include "maths/maths.h"

namespace velmora::editor {

NeedleMeter::NeedleMeter(ControlParts parts, NeedleGeometry geometry)
    : EditorControl(std::move(parts)), geometry_(geometry) {
  const double r = geometry_.length;
  for (std::int32_t i = 0; i < kTableSize; ++i) {
    // Index 0 gives 0.75 pi, which is 135 degrees. 0.004016064 is about 1/249, so index 249 comes
    // out at about 0.25 pi.
    const double angle = ((1.0 - i * 0.004016064) * 0.5 + 0.25) * std::numbers::pi;
    rise_[static_cast<std::size_t>(i)] =
        static_cast<std::int8_t>(std::trunc(maths::sin(angle) * r + 0.5));
    offset_[static_cast<std::size_t>(i)] =
        static_cast<std::int8_t>(std::trunc(maths::cos(angle) * r + 0.5));
  }
}

std::int32_t NeedleMeter::IndexFor(float displayed) {
  const float d = std::min(std::max(displayed, 0.0f), 1.0f);
  // Example: 0.5 gives round(112) = 112. Only indices 0 to 224 are reached.
  return static_cast<std::int32_t>(std::lround(d * static_cast<float>(kLastIndex)));
}

float NeedleMeter::Follow(float displayed, float reading) {
  float m = reading * 0.70794576f;  // -3 dB
  // At most 3 dB down or up per tick.
  m = std::min(std::max(m, displayed * 0.7f), displayed * 1.4285715f);
  // Starting from 0, both limits are 0, so the first tick lands on the 0.1 floor. After that the
  // value grows by at most a factor of 1/0.7 per tick: displayed 0.2 and reading 1.0 give 0.708,
  // held down to 0.2857.
  if (!(m >= 0.1f)) m = 0.1f;  // also a reading that is not a number
  return m;
}

NeedleMeter::Segment NeedleMeter::NeedleAt(std::int32_t index) const {
  const std::int32_t rise = Rise(index);
  const std::int32_t offset = Offset(index);
  const std::int32_t tipX = geometry_.pivotX + offset;
  const std::int32_t tipY = geometry_.pivotY - rise;
  // A tip at or below the pivot's height has no visible part, and the division below would be by
  // zero.
  if (rise <= 0) return {tipX, tipY, tipX, tipY};
  // Where the line from the pivot to the tip crosses the baseline.
  const double along = static_cast<double>(offset) / rise * (geometry_.pivotY - geometry_.baseline);
  const std::int32_t footX = geometry_.pivotX + static_cast<std::int32_t>(std::lround(along));
  return {footX, geometry_.baseline, tipX, tipY};
}

Rect NeedleMeter::BoundsOf(const Segment& s) {
  const std::int32_t left = std::min(s.x0, s.x1);
  const std::int32_t top = std::min(s.y0, s.y1);
  // Plus one because both end pixels of the line are drawn.
  return {left, top, std::abs(s.x1 - s.x0) + 1, std::abs(s.y1 - s.y0) + 1};
}

void NeedleMeter::DrawNeedle(std::int32_t index) {
  const Segment s = NeedleAt(index);
  DrawLine(Surface(), s.x0, s.y0, s.x1, s.y1, geometry_.colour);
  index_ = index;
  drawn_ = true;
}

void NeedleMeter::Refresh() {
  if (!Usable()) return;
  RestoreBackground(Bounds());
  DrawNeedle(IndexFor(displayed_));
}

void NeedleMeter::Update() {
  if (!Usable()) return;
  const std::int32_t index = IndexFor(displayed_);
  // The same index means nothing moved, so nothing is drawn or copied.
  if (drawn_ && index == index_) return;
  const Rect old = BoundsOf(NeedleAt(index_));
  if (drawn_) RestoreBackground(old);
  DrawNeedle(index);
  // The copy covers both the erased needle and the new one.
  CopyToWindow(Union(old, BoundsOf(NeedleAt(index))));
}

void NeedleMeter::TimerTick() {
  if (!Usable()) return;
  displayed_ = Follow(displayed_, Link().ReadMeter(Parameter()));
  Update();
}

}  // namespace velmora::editor
