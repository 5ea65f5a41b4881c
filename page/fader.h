// The skinned fader's arithmetic: how a field value becomes a trackbar
// position and back, where the thumb bitmap is drawn, and how a press is
// moved so that it grabs the thumb the user sees instead of paging.
#pragma once

#include <cstdint>

#include "page/geometry.h"

namespace velmora::page {

// A trackbar's range and the way a field value sits on it. Vertical
// trackbars have their minimum at the top, so their fields are shown
// inverted: position = offset - value.
struct FaderMapping {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  bool inverted = false;
  std::int32_t offset = 0;

  std::int32_t Position(std::int32_t value) const { return inverted ? offset - value : value; }
  std::int32_t Value(std::int32_t position) const {
    return inverted ? offset - position : position;
  }
  std::int32_t Limit(std::int32_t position) const {
    return position < minimum ? minimum : position > maximum ? maximum : position;
  }
};

// Offset of the thumb along the control: the thumb covers the travel in
// (maximum - minimum + 1) steps, truncated, so the minimum sits at 0 and
// the maximum exactly at the end of the travel.
int ThumbOffset(std::int32_t position, const FaderMapping& range, int controlLength,
                int thumbLength);

// A stretch along one axis: [start, end).
struct Span {
  int start = 0;
  int end = 0;
};

struct FaderPress {
  Point point;      // where the trackbar is told the press happened
  bool grabsThumb;  // true when the press was moved onto the thumb
};

struct FaderShape {
  bool vertical = false;
  int length = 0;       // along the axis
  int thumbLength = 0;  // of the thumb bitmap, along the axis
  int grabReach = 0;    // how far from the drawn thumb's centre a press still grabs it
};

// The horizontal faders take presses up to 15 pixels from the thumb's
// centre, the vertical ones up to 13.
inline constexpr int kHorizontalGrabReach = 15;
inline constexpr int kVerticalGrabReach = 13;

// Moves a press on a skinned fader before the trackbar sees it. Across the
// axis the press goes to the middle of the trackbar's own thumb, where the
// trackbar takes presses for paging and dragging alike. Along the axis, a
// press near the centre of the drawn thumb goes one pixel inside the near
// edge of the trackbar's own thumb, so it grabs the thumb; farther presses
// keep their place and page.
FaderPress PressOnFader(const FaderShape& shape, std::int32_t position, const FaderMapping& range,
                        Point press, Span trackbarThumbAlong, Span trackbarThumbAcross);

}  // namespace velmora::page
