// What a panel adds to its layout's tables: state of its own that lives as
// long as the page window (ranges shown, a lamp's flag, a display), fader
// mappings that depend on that state, its own lamps and click actions, and
// work after every refresh. The page controller calls these hooks; each has
// a plain default, so a panel overrides only what it has.
#pragma once

#include <cstdint>

#include "page/field_port.h"
#include "page/panel_layout.h"

namespace velmora::page {

class PanelRules {
 public:
  virtual ~PanelRules() = default;

  // The position of a fader for its field's value, or false for the
  // layout's mapping.
  virtual bool Position(const ControlSpec& /*control*/, IFieldPort& /*port*/,
                        std::int32_t* /*position*/) {
    return false;
  }
  // The value of a fader's position, or false for the layout's mapping.
  virtual bool Value(const ControlSpec& /*control*/, IFieldPort& /*port*/,
                     std::int32_t /*position*/, std::int32_t* /*value*/) {
    return false;
  }
  // Lamps of LampTest::kPanel and clicks of LampClick::kPanel.
  virtual bool LampLit(const LampSpec& /*lamp*/, IFieldPort& /*port*/) { return false; }
  virtual void LampClicked(const LampSpec& /*lamp*/, IFieldPort& /*port*/) {}
  // Before every control is shown from the fields again: the panel's state
  // catches up with fields changed from elsewhere.
  virtual void Refreshing(IFieldPort& /*port*/) {}
  // After the fields changed or were shown again; true when a display of
  // the panel's own has new content to draw.
  virtual bool Changed(IFieldPort& /*port*/) { return false; }
};

}  // namespace velmora::page
