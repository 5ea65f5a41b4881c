/*
 * Builds Tavelin's editor from the layout tables. Each fader gets its thumb and an LED read-out
 * that follows it, each switch group and toggle gets its picture strip, and a needle meter sits on
 * the meter face. Every control is bound to the engine by the parameter it edits.
 */
#include "tavelin_panel.h"

#include <vector>

#include "editor/fader.h"
#include "editor/needle_meter.h"
#include "editor/numeric_readout.h"
#include "editor/panel_fonts.h"
#include "editor/strip_controls.h"
#include "tavelin_layout.h"

namespace velmora::tavelin {

using namespace editor;

// The fonts are initialised before the body runs, so the read-outs can be given ledFont_'s
// address.
TavelinPanel::TavelinPanel(EditorHost& host, ParameterLink& engine, IBitmapSource& bitmaps)
    : EditorPanel(host, bitmaps.Bitmap(layout::kBackground)),
      ledFont_(MakeFont(kLedFont, bitmaps.Bitmap(layout::kLedFontBitmap))),
      labelFont_(MakeFont(kLabelFont, bitmaps.Bitmap(layout::kLabelFontBitmap))) {
  const auto horizontal = bitmaps.Bitmap(layout::kHorizontalThumb);
  const auto vertical = bitmaps.Bitmap(layout::kVerticalThumb);
  for (const layout::FaderPlace& place : layout::kFaders) {
    Fader& fader = Add<Fader>(Parts(&engine, place.parameter, place.rect, nullptr,
                                    place.horizontal ? kFaderHorizontal : kFaderVertical),
                              place.horizontal ? horizontal : vertical);
    auto& readout = Add<NumericReadout>(Parts(&engine, place.parameter, place.readout), &ledFont_,
                                        layout::kLedColour);
    readout.Follow(fader);
  }
  for (const layout::SwitchPlace& place : layout::kSwitchGroups) {
    std::vector<SwitchItem> items;
    // Only the first itemCount of the four fixed slots are copied, so two-position groups leave
    // the rest unused.
    for (int i = 0; i < place.itemCount; ++i)
      items.push_back({place.items[i].rect, place.items[i].position});
    Add<SwitchGroup>(Parts(&engine, place.parameter, place.rect, bitmaps.Bitmap(place.strip)),
                     std::move(items));
  }
  for (const layout::TogglePlace& place : layout::kToggles)
    Add<ToggleSwitch>(Parts(&engine, place.parameter, place.rect, bitmaps.Bitmap(place.strip)));
  // The meter is bound to 0, the meter the layout places this face over.
  Add<NeedleMeter>(
      Parts(&engine, 0, layout::kMeterFace),
      NeedleGeometry{layout::kNeedlePivotX, layout::kNeedlePivotY, layout::kNeedleLength,
                     layout::kNeedleBaseline, layout::kNeedleColour});
}

}  // namespace velmora::tavelin
