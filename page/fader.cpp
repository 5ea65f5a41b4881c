/*
 * Places a skinned fader's thumb bitmap for a trackbar position and, through that drawn thumb's
 * centre, decides whether a press is moved onto the trackbar's own thumb.
 */
#include "page/fader.h"

namespace velmora::page {

int ThumbOffset(std::int32_t position, const FaderMapping& range, int controlLength,
                int thumbLength) {
  const double steps = static_cast<double>(range.maximum) - range.minimum + 1.0;
  // Range 0..99 over 200 pixels of travel: position 49 gives share 0.5 and offset 100; position 99
  // gives share 1.0 and offset 200.
  const double share = (static_cast<double>(position) - range.minimum + 1.0) / steps;
  return static_cast<int>(share * (controlLength - thumbLength));
}

FaderPress PressOnFader(const FaderShape& shape, std::int32_t position, const FaderMapping& range,
                        Point press, Span trackbarThumbAlong, Span trackbarThumbAcross) {
  const int across = (trackbarThumbAcross.start + trackbarThumbAcross.end) / 2;
  int along = shape.vertical ? press.y : press.x;
  const int centre =
      ThumbOffset(position, range, shape.length, shape.thumbLength) + shape.thumbLength / 2;
  const int distance = along > centre ? along - centre : centre - along;
  const bool grabs = distance <= shape.grabReach;
  if (grabs) {
    // A grabbing press before the drawn centre lands at start + 1, and any other grabbing press
    // lands at end - 2.
    along = along < centre ? trackbarThumbAlong.start + 1 : trackbarThumbAlong.end - 2;
    // A span under three pixels wide puts end - 2 before start: [10, 11) gives 9, which is raised
    // to 10.
    if (along < trackbarThumbAlong.start) along = trackbarThumbAlong.start;
  }
  const Point moved = shape.vertical ? Point{across, along} : Point{along, across};
  return {moved, grabs};
}

}  // namespace velmora::page
