/*
 * Turns user actions and filter notifications into field writes through the port and into show or
 * repaint requests on the view, finding controls, read-outs and lamps by searching the layout's
 * tables. Optional PanelRules, made once at construction, may take over position and value
 * mapping, lamp tests and clicks, and may ask for a display repaint after changes. A fader change
 * snapshots the lit lamps, moves any gang partner, puts the value and shows the field's texts. It
 * then repaints the lamps only if a lit state changed and runs AfterChange. The layout, port and
 * view are held by reference and must outlive the controller.
 */
#include "page/page_controller.h"

#include <cmath>

namespace velmora::page {

PageController::PageController(const PanelLayout& layout, IFieldPort& port, IPageView& view)
    : layout_(layout), port_(port), view_(view) {
  // The needle keeps a reference to this gauge, so the layout's MeterSpec must outlive the
  // controller.
  if (layout_.meter != nullptr) meter_.emplace(layout_.meter->gauge);
  if (layout_.makeRules != nullptr) rules_ = layout_.makeRules();
  if (layout_.rings != nullptr) rings_.emplace(*layout_.rings);
}

std::int32_t PageController::PositionOf(const ControlSpec& c) {
  std::int32_t position = 0;
  // Rules that claim the control supply the position; otherwise the mapping converts the stored
  // value, so an inverted mapping with offset 100 shows value 30 as 70.
  if (rules_ && rules_->Position(c, port_, &position)) return position;
  return c.mapping.Position(port_.Get(c.field));
}

std::int32_t PageController::ValueOf(const ControlSpec& c, std::int32_t position) {
  // The position is limited first, so rules and mapping both see an in-range position: with range
  // 0..100, position 120 becomes 100, and an inverted mapping with offset 100 stores that as 0.
  const std::int32_t limited = c.mapping.Limit(position);
  std::int32_t value = 0;
  if (rules_ && rules_->Value(c, port_, limited, &value)) return value;
  return c.mapping.Value(limited);
}

void PageController::AfterChange() {
  if (rules_ && rules_->Changed(port_)) view_.RepaintDisplay();
}

void PageController::SetSwitch(int index, bool on) {
  if (index < 0 || index >= kMaxSwitches || switches_[index] == on) return;
  switches_[index] = on;
  view_.RepaintLamps();
}

const ControlSpec* PageController::Control(int id) const {
  for (const ControlSpec& c : layout_.controls) {
    // The first entry with the id wins, and an unknown id gives null.
    if (c.id == id) return &c;
  }
  return nullptr;
}

const ReadoutSpec* PageController::Readout(int id) const {
  for (const ReadoutSpec& r : layout_.readouts) {
    if (r.id == id) return &r;
  }
  return nullptr;
}

std::string PageController::ReadoutText(const ReadoutSpec& readout) {
  const auto& fields = layout_.effect.fields;
  // A read-out on a field outside the effect shows an empty text.
  if (readout.field < 0 || static_cast<std::size_t>(readout.field) >= fields.size()) return {};
  const FieldSpec& spec = fields[static_cast<std::size_t>(readout.field)];
  const std::int32_t value = port_.Get(readout.field);
  if (spec.text == nullptr) return std::to_string(value);
  // A text may depend on other fields (a time on its range).
  std::array<std::int32_t, kMaxFields> block{};
  // The block is indexed by field number, so the effect must have no more than kMaxFields fields.
  for (std::size_t i = 0; i < fields.size(); ++i) block[i] = port_.Get(static_cast<int>(i));
  return spec.text(block.data());
}

void PageController::RefreshAll() {
  // The rules are told first, before any position is read through them.
  if (rules_) rules_->Refreshing(port_);
  for (const ControlSpec& c : layout_.controls) view_.ShowPosition(c.id, PositionOf(c));
  for (const ReadoutSpec& r : layout_.readouts) view_.ShowText(r.id, ReadoutText(r));
  view_.RepaintLamps();
  AfterChange();
}

void PageController::Refresh(int id) {
  // Id 0 is treated like the page's own id.
  if (static_cast<std::uint32_t>(id) == layout_.windowId || id == 0) {
    RefreshAll();
    return;
  }
  if (const ReadoutSpec* r = Readout(id)) {
    view_.ShowText(r->id, ReadoutText(*r));
  } else if (const ControlSpec* c = Control(id)) {
    // Only texts are shown, and the fader's trackbar position is left as it is.
    ShowField(c->field, false);
  }
}

void PageController::ShowField(int field, bool positions) {
  if (positions) {
    for (const ControlSpec& c : layout_.controls) {
      if (c.field == field) view_.ShowPosition(c.id, PositionOf(c));
    }
  }
  for (const ReadoutSpec& r : layout_.readouts) {
    if (r.field == field) view_.ShowText(r.id, ReadoutText(r));
  }
}

const GangSpec* PageController::GangOf(int field) const {
  for (const GangSpec& g : layout_.gangs) {
    // A field is ganged only while the gang's switch is on, and the first gang in table order that
    // holds the field is used.
    if ((g.first == field || g.second == field) && SwitchOn(g.switchIndex)) return &g;
  }
  return nullptr;
}

void PageController::MoveGangPartner(int field, std::int32_t from, std::int32_t to) {
  const GangSpec* gang = GangOf(field);
  if (gang == nullptr || from == to) return;
  const int partner = gang->first == field ? gang->second : gang->first;
  // The difference goes onto the partner's own value, so the pair keeps its
  // offset until one side reaches a limit (the partner's Put clamps).
  const std::int64_t moved = static_cast<std::int64_t>(port_.Get(partner)) + (to - from);
  // The sum is taken in 64 bits and saturated to int32: with the partner at 40 and the field moved
  // from 10 to 15, the partner is put at 45.
  const std::int32_t limited = moved > INT32_MAX   ? INT32_MAX
                               : moved < INT32_MIN ? INT32_MIN
                                                   : static_cast<std::int32_t>(moved);
  port_.Put(partner, limited);
  // Positions are shown too, because the partner's trackbar did not move.
  ShowField(partner, true);
}

void PageController::FaderMoved(int controlId, std::int32_t position) {
  const ControlSpec* c = Control(controlId);
  if (c == nullptr) return;
  // The lamp states are taken before any write, so the lamps are repainted only when one changes.
  const LampStates before = Lamps();
  const std::int32_t value = ValueOf(*c, position);
  // This runs before the Put, so the stored value is still the old one that the difference is
  // taken from.
  MoveGangPartner(c->field, port_.Get(c->field), value);
  port_.Put(c->field, value);
  view_.RepaintControl(c->id);
  ShowField(c->field, false);
  RepaintLampsIfChanged(before);
  AfterChange();
}

void PageController::KnobTurned(int controlId, std::int32_t position) {
  FaderMoved(controlId, position);
}

bool PageController::LampLit(const LampSpec& lamp) {
  // A lamp that is not drawn is never lit, whatever its test.
  if (lamp.drawnWhen != nullptr && !lamp.drawnWhen(port_)) return false;
  switch (lamp.test) {
    case LampTest::kNever:
      return false;
    case LampTest::kFieldIs:
      return port_.Get(lamp.testSubject) == lamp.testValue;
    case LampTest::kFieldIsNot:
      return port_.Get(lamp.testSubject) != lamp.testValue;
    case LampTest::kMeterSourceIs:
      return port_.MeterSource() == lamp.testValue;
    case LampTest::kSwitchOn:
      return SwitchOn(lamp.testSubject);
    case LampTest::kPanel:
      return rules_ && rules_->LampLit(lamp, port_);
  }
  return false;
}

PageController::LampStates PageController::Lamps() {
  LampStates states{};
  // Only the first 128 lamps are compared.
  for (std::size_t i = 0; i < layout_.lamps.size() && i < states.size(); ++i) {
    states[i] = LampLit(layout_.lamps[i]);
  }
  return states;
}

void PageController::RepaintLampsIfChanged(const LampStates& before) {
  if (Lamps() != before) view_.RepaintLamps();
}

bool PageController::Click(Point point) {
  const LampSpec* hit = nullptr;
  for (const LampSpec& lamp : layout_.lamps) {
    // A round lamp uses the circle test even when the layout takes edges.
    const bool inside = lamp.round                 ? lamp.area.InsideRound(point)
                        : layout_.lampEdgesInclusive ? lamp.area.ContainsWithEdges(point)
                                                     : lamp.area.Contains(point);
    if (inside) {
      hit = &lamp;
      break;
    }
  }
  if (hit == nullptr) return false;
  const int s = hit->clickSubject;
  switch (hit->click) {
    case LampClick::kSetField:
      port_.Put(s, hit->clickValue);
      ShowField(s, true);
      break;
    case LampClick::kToggleField:
    case LampClick::kToggleFieldRestingMeter:
      // Any nonzero value becomes 0, and zero becomes 1.
      port_.Put(s, port_.Get(s) != 0 ? 0 : 1);
      ShowField(s, true);
      if (hit->click == LampClick::kToggleFieldRestingMeter) StreamChanged();
      break;
    case LampClick::kSetMeterSource:
      port_.SetMeterSource(hit->clickValue);
      break;
    case LampClick::kToggleSwitch:
      if (s >= 0 && s < kMaxSwitches) switches_[s] = !switches_[s];
      break;
    case LampClick::kSwitchOff:
      if (s >= 0 && s < kMaxSwitches) switches_[s] = false;
      break;
    case LampClick::kAbout:
      view_.ShowAbout();
      // Returns before the lamp repaint and the refresh that every other action gets.
      return true;
    case LampClick::kPanel:
      if (rules_) rules_->LampClicked(*hit, port_);
      break;
  }
  view_.RepaintLamps();
  if (hit->refreshesAll) {
    RefreshAll();
  } else {
    AfterChange();
  }
  return true;
}

std::optional<EntryRequest> PageController::EntryFor(const ReadoutSpec& r) {
  if (!r.entry.editable) return std::nullopt;
  EntryRequest request;
  const Point at = r.entryAt.x >= 0 ? r.entryAt : Point{r.place.x, r.place.y};
  request.corner = {at.x - kEntryOffset, at.y - kEntryOffset};
  request.kind = r.entry.kind;
  request.minimum = r.entry.minimum;
  request.maximum = r.entry.maximum;
  // Without a shown function, the stored value is divided by the scale: stored 250 with scale 10
  // opens at 25.
  request.current =
      r.entry.shown != nullptr ? r.entry.shown(port_, r.field) : port_.Get(r.field) / r.entry.scale;
  return request;
}

bool PageController::ReadoutClicked(int readoutId) {
  const ReadoutSpec* r = Readout(readoutId);
  if (r == nullptr) return false;
  const std::optional<EntryRequest> request = EntryFor(*r);
  if (!request) return false;
  double value = request->current;
  // A cancelled popup stores nothing: writing the shown value back could
  // round a stored value that the read-out shows less finely.
  if (view_.EnterValue(*request, &value)) {
    if (r->entry.store != nullptr) {
      r->entry.store(port_, r->field, value);
    } else {
      port_.Put(r->field, StoredEntry(value, r->entry.scale));
    }
  }
  // The page is refreshed even after a cancel, and the click counts as handled.
  RefreshAll();
  return true;
}

void PageController::Peak(float peak) {
  if (!meter_) return;
  const bool over = meter_->Update(peak);
  const int clip = layout_.meter->clipSwitch;
  // The clip switch is only turned on here, and the lamps are repainted only when it was off; the
  // needle is repainted on every peak.
  if (over && clip >= 0 && clip < kMaxSwitches && !switches_[clip]) {
    switches_[clip] = true;
    view_.RepaintLamps();
  }
  view_.RepaintMeter();
}

void PageController::StreamChanged() {
  if (meter_) meter_->Reset();
  // Both displays go dark or back to rest, and one meter repaint covers them.
  if (rings_) rings_->Darken();
  if (meter_ || rings_) view_.RepaintMeter();
}

void PageController::Bands(std::span<const float> levels) {
  if (!rings_ || bandsBusy_) return;
  // Guards against a Bands call made while Update or the repaint is still running; such a call
  // returns at once.
  bandsBusy_ = true;
  rings_->Update(levels);
  view_.RepaintMeter();
  bandsBusy_ = false;
}

}  // namespace velmora::page
