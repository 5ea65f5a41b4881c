// The behaviour of a dialog page over its layout: what a moved fader, a
// turned knob, a click on a lamp or a read-out, a peak or a refresh does to
// the effect's fields and to the windows. It holds the panel's own state
// (switches and the needle) for as long as the page window lives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "page/field_port.h"
#include "page/needle_meter.h"
#include "page/page_view.h"
#include "page/panel_layout.h"
#include "page/panel_rules.h"
#include "page/ring_display.h"

namespace velmora::page {

class PageController {
 public:
  PageController(const PanelLayout& layout, IFieldPort& port, IPageView& view);

  const PanelLayout& Layout() const { return layout_; }
  // The panel's own rules, or null when its layout has none.
  PanelRules* Rules() const { return rules_.get(); }

  // Every position, text and lamp from the fields as they are now.
  void RefreshAll();
  // One control by id: a read-out's text, or the texts of a fader's field.
  // The page's registered id refreshes all.
  void Refresh(int id);

  // The user moved a fader (or a knob through the keyboard) to a position.
  void FaderMoved(int controlId, std::int32_t position);
  // A knob was dragged to a position.
  void KnobTurned(int controlId, std::int32_t position);
  // A left click on the page: the first lamp area that holds the point, in
  // table order, acts. False when no area holds it.
  bool Click(Point point);
  // A click on a read-out: opens the value entry when the read-out is
  // editable and stores what was confirmed. False when it is not editable.
  bool ReadoutClicked(int readoutId);

  // The filter's meter notifications.
  void Peak(float peak);
  void StreamChanged();
  // The filter's band levels for the rings. A request that arrives while
  // one is being handled (its repaint included) is dropped.
  void Bands(std::span<const float> levels);

  bool LampLit(const LampSpec& lamp);
  bool SwitchOn(int index) const { return index >= 0 && index < kMaxSwitches && switches_[index]; }
  // Turns a switch on or off from outside a click (a notification, a
  // timer); the lamps are repainted when that changes one.
  void SetSwitch(int index, bool on);
  const NeedleMeter* Meter() const { return meter_ ? &*meter_ : nullptr; }
  const RingDisplay* Rings() const { return rings_ ? &*rings_ : nullptr; }

  const ControlSpec* Control(int id) const;
  const ReadoutSpec* Readout(int id) const;
  std::string ReadoutText(const ReadoutSpec& readout);
  // The value-entry request a read-out opens with; nothing when not editable.
  std::optional<EntryRequest> EntryFor(const ReadoutSpec& readout);

 private:
  using LampStates = std::array<bool, 128>;
  LampStates Lamps();
  void RepaintLampsIfChanged(const LampStates& before);
  // The controls and read-outs that show a field, after it changed.
  void ShowField(int field, bool positions);
  void MoveGangPartner(int field, std::int32_t from, std::int32_t to);
  const GangSpec* GangOf(int field) const;
  std::int32_t PositionOf(const ControlSpec& control);
  std::int32_t ValueOf(const ControlSpec& control, std::int32_t position);
  void AfterChange();

  const PanelLayout& layout_;
  IFieldPort& port_;
  IPageView& view_;
  std::array<bool, kMaxSwitches> switches_{};
  std::optional<NeedleMeter> meter_;
  std::unique_ptr<PanelRules> rules_;
  std::optional<RingDisplay> rings_;
  bool bandsBusy_ = false;
};

}  // namespace velmora::page
