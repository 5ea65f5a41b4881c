/*
 * Builds Orvane's editor panel from the layout tables, adding each control against the engine's
 * parameter link and keeping pointers to the controls that the accessors expose. Input and release
 * read-outs follow their faders, and the two input faders are paired through the Gang toggle. The
 * comparison group also takes the engine record. The format displays call a copied format
 * function, and FormatChanged refreshes them.
 */
#include "orvane_panel.h"

#include <cmath>
#include <vector>

#include "editor/numeric_readout.h"
#include "editor/panel_fonts.h"
#include "editor/strip_controls.h"
#include "orvane_layout.h"

namespace velmora::orvane {

using namespace editor;

OrvaneFonts::OrvaneFonts(IBitmapSource& bitmaps)
    : led(MakeFont(kLedFont, bitmaps.Bitmap(layout::kLedFontBitmap))),
      label(MakeFont(kLabelFont, bitmaps.Bitmap(layout::kLabelFontBitmap))),
      inf(MakeFont(kOrvaneLedFont, bitmaps.Bitmap(layout::kInfFontBitmap))),
      status(MakeFont(kOrvaneStatusFont, bitmaps.Bitmap(layout::kStatusFontBitmap))) {}

OrvanePanel::OrvanePanel(EditorHost& host, OrvaneEngine engine, IBitmapSource& bitmaps)
    : EditorPanel(host, bitmaps.Bitmap(layout::kBackground)), fonts_(bitmaps) {
  Build(engine, bitmaps);
}

OrvanePanel::OrvanePanel(EditorHost& host, MasteringEngine& engine, IBitmapSource& bitmaps)
    : EditorPanel(host, bitmaps.Bitmap(layout::kBackground)),
      ownRecord_(std::make_unique<EngineRecordOf<MasteringEngine>>(engine)),
      fonts_(bitmaps) {
  // The panel owns the record wrapper, but the format lambda captures the engine by reference, so
  // the engine has to outlive the panel.
  Build({engine, *ownRecord_, [&engine] { return engine.GetFormat(); }}, bitmaps);
}

void OrvanePanel::Build(const OrvaneEngine& engine, IBitmapSource& bitmaps) {
  AddSwitches(engine, bitmaps);
  AddInputs(engine.parameters, bitmaps);
  AddFaders(engine.parameters, bitmaps);
  // Filled in the order of layout::kBars, which is the order in which Bar(index) returns them.
  for (std::size_t i = 0; i < std::size(layout::kBars); ++i)
    bars_[i] =
        &Add<LevelBar>(Parts(&engine.parameters, layout::kBars[i].slot, layout::kBars[i].rect));
  AddDisplays(engine);
}

void OrvanePanel::AddInputs(ParameterLink& engine, IBitmapSource& bitmaps) {
  const auto thumb = bitmaps.Bitmap(layout::kWideThumb);
  GangFader* faders[2] = {};
  for (std::size_t i = 0; i < std::size(layout::kInputs); ++i) {
    const layout::InputPlace& place = layout::kInputs[i];
    // Kept in faders so that the pair can be joined once the Gang toggle exists.
    faders[i] = &Add<GangFader>(
        Parts(&engine, place.parameter, place.rect, nullptr, kFaderVertical), thumb);
    Add<NumericReadout>(Parts(&engine, place.parameter, place.readout), &fonts_.led,
                        layout::kLedColour)
        .Follow(*faders[i]);
  }
  const auto& gang = Add<ToggleSwitch>(
      Parts(&engine, kGang, layout::kGangToggle, bitmaps.Bitmap(layout::kGangStrip)));
  // Pairing waits until both faders and the toggle exist, because the toggle decides whether
  // moving one fader moves the other.
  GangFader::Pair(*faders[0], *faders[1], gang);
  leftInput_ = faders[0];
  rightInput_ = faders[1];
}

void OrvanePanel::AddFaders(ParameterLink& engine, IBitmapSource& bitmaps) {
  for (const layout::PointerPlace& place : layout::kPointers)
    Add<Fader>(Parts(&engine, place.parameter, place.rect, nullptr, kFaderVertical),
               bitmaps.Bitmap(place.thumb), bitmaps.Bitmap(place.mask));
  Fader& release =
      Add<Fader>(Parts(&engine, kRelease, layout::kReleaseFader, nullptr, kFaderVertical),
                 bitmaps.Bitmap(layout::kWideThumb));
  Add<NumericReadout>(Parts(&engine, kRelease, layout::kReleaseReadout), &fonts_.led,
                      layout::kLedColour)
      .Follow(release);
}

void OrvanePanel::AddSwitches(const OrvaneEngine& engine, IBitmapSource& bitmaps) {
  for (const layout::SwitchPlace& place : layout::kSwitchGroups) {
    std::vector<SwitchItem> items;
    for (const layout::ItemPlace& item : place.items) items.push_back({item.rect, item.position});
    Add<SwitchGroup>(
        Parts(&engine.parameters, place.parameter, place.rect, bitmaps.Bitmap(place.strip)),
        std::move(items));
  }
  // Kept for Compare(); besides the Compare parameter, the group is handed the engine record for
  // its A/B sides.
  compare_ = &Add<CompareGroup>(
      Parts(&engine.parameters, kCompare, layout::kCompareGroup,
            bitmaps.Bitmap(layout::kCompareStrip)),
      CompareButtons{layout::kCompareItems[0].rect, layout::kCompareItems[1].rect,
                     layout::kCompareItems[2].rect},
      engine.record);
}

void OrvanePanel::AddDisplays(const OrvaneEngine& engine) {
  // Copied so that the display lambdas own the function and do not refer to the OrvaneEngine
  // argument, which is a temporary in the second constructor.
  const auto format = engine.format;
  mode_ = &Add<TextDisplay>(Parts(&engine.parameters, layout::kNoParameter, layout::kModeDisplay),
                            &fonts_.status, layout::kDisplayColour,
                            [format] { return format ? ModeText(format()) : std::string(); });
  rate_ = &Add<TextDisplay>(Parts(&engine.parameters, layout::kNoParameter, layout::kRateDisplay),
                            &fonts_.status, layout::kDisplayColour,
                            [format] { return format ? RateText(format()) : std::string(); });
}

// Valid only after Build, which sets mode_ and rate_.
void OrvanePanel::FormatChanged() {
  mode_->Update();
  rate_->Update();
}

std::string OrvanePanel::ModeText(const EngineFormat& format) {
  // Zero or negative channels mean that no format is known yet, as with the zero record given
  // before the first format.
  if (format.channels <= 0) return "";
  return format.channels == 1 ? "mono" : "stereo";
}

std::string OrvanePanel::RateText(const EngineFormat& format) {
  // A rate the display could not hold (or none yet) shows nothing.
  if (!(format.sampleRate >= 1.0f && format.sampleRate < 1.0e9f)) return "";
  // Truncates toward zero: 44100.0 shows "44100" and 48000.9 shows "48000".
  return std::to_string(static_cast<std::int64_t>(format.sampleRate));
}

}  // namespace velmora::orvane
