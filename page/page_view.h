// What the page's rules ask of its windows. The Windows page answers with
// real trackbars, static controls, painting and a modal popup; tests record.
#pragma once

#include <cstdint>
#include <string>

#include "page/value_entry.h"

namespace velmora::page {

class IPageView {
 public:
  // Sets a fader's or knob's trackbar position and repaints it.
  virtual void ShowPosition(int controlId, std::int32_t position) = 0;
  virtual void ShowText(int readoutId, const std::string& text) = 0;
  // A fader or knob whose value changed under the user's hand.
  virtual void RepaintControl(int controlId) = 0;
  virtual void RepaintLamps() = 0;
  virtual void RepaintMeter() = 0;
  // Shows the value-entry popup modally. True with the confirmed value, or
  // false when the user cancelled or the popup could not be shown.
  virtual bool EnterValue(const EntryRequest& request, double* value) = 0;
  virtual void ShowAbout() = 0;
  // A display the panel's rules draw (a curve) has new content.
  virtual void RepaintDisplay() {}

 protected:
  ~IPageView() = default;
};

}  // namespace velmora::page
