#include "orvane_panel.h"

#include <cmath>
#include <vector>

#include "editor/numeric_readout.h"
#include "editor/panel_fonts.h"
#include "editor/strip_controls.h"
#include "orvane_layout.h"

namespace velmora::orvane {

using namespace editor;

OrvanePanel::OrvanePanel(EditorHost& host, MasteringEngine& engine, IBitmapSource& bitmaps)
    : EditorPanel(host, bitmaps.Bitmap(layout::kBackground)),
      record_(engine),
      ledFont_(MakeFont(kLedFont, bitmaps.Bitmap(layout::kLedFontBitmap))),
      labelFont_(MakeFont(kLabelFont, bitmaps.Bitmap(layout::kLabelFontBitmap))),
      infFont_(MakeFont(kOrvaneLedFont, bitmaps.Bitmap(layout::kInfFontBitmap))),
      statusFont_(MakeFont(kOrvaneStatusFont, bitmaps.Bitmap(layout::kStatusFontBitmap))) {
  AddSwitches(engine, bitmaps);
  AddInputs(engine, bitmaps);
  AddFaders(engine, bitmaps);
  for (std::size_t i = 0; i < std::size(layout::kBars); ++i)
    bars_[i] = &Add<LevelBar>(Parts(&engine, layout::kBars[i].slot, layout::kBars[i].rect));
  mode_ =
      &Add<TextDisplay>(Parts(&engine, layout::kNoParameter, layout::kModeDisplay), &statusFont_,
                        layout::kDisplayColour, [&engine] { return ModeText(engine.GetFormat()); });
  rate_ =
      &Add<TextDisplay>(Parts(&engine, layout::kNoParameter, layout::kRateDisplay), &statusFont_,
                        layout::kDisplayColour, [&engine] { return RateText(engine.GetFormat()); });
}

void OrvanePanel::AddInputs(MasteringEngine& engine, IBitmapSource& bitmaps) {
  const auto thumb = bitmaps.Bitmap(layout::kWideThumb);
  GangFader* faders[2] = {};
  for (std::size_t i = 0; i < std::size(layout::kInputs); ++i) {
    const layout::InputPlace& place = layout::kInputs[i];
    faders[i] = &Add<GangFader>(
        Parts(&engine, place.parameter, place.rect, nullptr, kFaderVertical), thumb);
    Add<NumericReadout>(Parts(&engine, place.parameter, place.readout), &ledFont_,
                        layout::kLedColour)
        .Follow(*faders[i]);
  }
  const auto& gang = Add<ToggleSwitch>(
      Parts(&engine, kGang, layout::kGangToggle, bitmaps.Bitmap(layout::kGangStrip)));
  GangFader::Pair(*faders[0], *faders[1], gang);
  leftInput_ = faders[0];
  rightInput_ = faders[1];
}

void OrvanePanel::AddFaders(MasteringEngine& engine, IBitmapSource& bitmaps) {
  for (const layout::PointerPlace& place : layout::kPointers)
    Add<Fader>(Parts(&engine, place.parameter, place.rect, nullptr, kFaderVertical),
               bitmaps.Bitmap(place.thumb), bitmaps.Bitmap(place.mask));
  Fader& release =
      Add<Fader>(Parts(&engine, kRelease, layout::kReleaseFader, nullptr, kFaderVertical),
                 bitmaps.Bitmap(layout::kWideThumb));
  Add<NumericReadout>(Parts(&engine, kRelease, layout::kReleaseReadout), &ledFont_,
                      layout::kLedColour)
      .Follow(release);
}

void OrvanePanel::AddSwitches(MasteringEngine& engine, IBitmapSource& bitmaps) {
  for (const layout::SwitchPlace& place : layout::kSwitchGroups) {
    std::vector<SwitchItem> items;
    for (const layout::ItemPlace& item : place.items) items.push_back({item.rect, item.position});
    Add<SwitchGroup>(Parts(&engine, place.parameter, place.rect, bitmaps.Bitmap(place.strip)),
                     std::move(items));
  }
  compare_ = &Add<CompareGroup>(
      Parts(&engine, kCompare, layout::kCompareGroup, bitmaps.Bitmap(layout::kCompareStrip)),
      CompareButtons{layout::kCompareItems[0].rect, layout::kCompareItems[1].rect,
                     layout::kCompareItems[2].rect},
      record_);
}

void OrvanePanel::FormatChanged() {
  mode_->Update();
  rate_->Update();
}

std::string OrvanePanel::ModeText(const EngineFormat& format) {
  if (format.channels <= 0) return "";
  return format.channels == 1 ? "mono" : "stereo";
}

std::string OrvanePanel::RateText(const EngineFormat& format) {
  // A rate the display could not hold (or none yet) shows nothing.
  if (!(format.sampleRate >= 1.0f && format.sampleRate < 1.0e9f)) return "";
  return std::to_string(static_cast<std::int64_t>(format.sampleRate));
}

}  // namespace velmora::orvane
