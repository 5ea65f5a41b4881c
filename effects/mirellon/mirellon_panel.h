// Mirellon's panel: the layout of its page, the rules of its own (the
// per-band frequency ranges that set the frequency faders' scales, the
// band resets, the typed gains that raise their range) and its curve.
#pragma once

#include <array>
#include <cstdint>

#include "effects/mirellon/mirellon_curve.h"
#include "page/panel_layout.h"
#include "page/panel_rules.h"

namespace velmora::mirellon {

const page::PanelLayout& PanelLayout();

// A peaking band's frequency range on the panel: which stretch of
// 20..20000 Hz its frequency fader covers.
enum FrequencyRange : std::int32_t { kLowRange = 0, kMiddleRange = 1, kHighRange = 2 };
// The range that holds a frequency: up to 200 Hz low, up to 4000 Hz middle.
FrequencyRange RangeOf(std::int32_t hz);

// The logarithmic frequency fader: position 0 (top) is lo + span, 100 is
// lo. A frequency outside lo..lo + span is shown at the nearer end.
std::int32_t FrequencyPosition(std::int32_t hz, std::int32_t lo, std::int32_t span);
std::int32_t FrequencyOfPosition(std::int32_t position, std::int32_t lo, std::int32_t span);

// A gain typed in dB for a band whose range is currentRange: the range
// raised (never lowered) to the smallest that holds it, and the slider value
// for that range, rounded.
struct GainEntry {
  std::int32_t range;
  std::int32_t value;
};
GainEntry EnterGain(double db, std::int32_t currentRange);

// The panel's switches: the clip lamp.
inline constexpr int kClipSwitch = 0;
// The panel's timer that puts the clip lamp out, and its time.
inline constexpr unsigned kClipTimer = 1;
inline constexpr unsigned kClipMilliseconds = 4000;

// The rules and state of one open panel.
class MirellonRules final : public page::PanelRules {
 public:
  bool Position(const page::ControlSpec& control, page::IFieldPort& port,
                std::int32_t* position) override;
  bool Value(const page::ControlSpec& control, page::IFieldPort& port, std::int32_t position,
             std::int32_t* value) override;
  bool LampLit(const page::LampSpec& lamp, page::IFieldPort& port) override;
  void LampClicked(const page::LampSpec& lamp, page::IFieldPort& port) override;
  void Refreshing(page::IFieldPort& port) override;
  bool Changed(page::IFieldPort& port) override;

  FrequencyRange Range(int band) const { return ranges_[static_cast<std::size_t>(band)]; }
  const ResponseCurve& Curve() const { return curve_; }

 private:
  // The bottom and span of a frequency fader's scale; false for other controls.
  bool ScaleOf(const page::ControlSpec& control, std::int32_t* lo, std::int32_t* span) const;
  void SelectRange(int band, FrequencyRange range, page::IFieldPort& port);
  void ResetBand(int band, page::IFieldPort& port);

  std::array<FrequencyRange, 6> ranges_{};
  bool started_ = false;
  ResponseCurve curve_;
};

}  // namespace velmora::mirellon
