// Swirlen's panel: the layout of its page and the rules of its own (the
// frequency entry that also sets x10, the channel switches that depend on
// the connection, the clip lamp's timer and the nine band rings).
#pragma once

#include "page/panel_layout.h"

namespace velmora::swirlen {

const page::PanelLayout& PanelLayout();

// The panel's switches.
enum PanelSwitch : int { kClipSwitch = 0 };

// Ids of the page's switch areas.
enum SwitchId : int {
  kDryInvertSwitch = 1044,
  kWetInvertSwitch = 1045,
  kFeedbackInvertSwitch = 1037,
  kTimes10Switch = 10000,
  kMonoSwitch = 10001,
  kStereoSwitch = 10002,
  kBypassSwitch = 10003,
  kEnhanceSwitch = 10004,
  kNamePlate = 10005,
  kClipLamp = 10007,
};

// How long the clip lamp stays on after the last clip, in milliseconds.
inline constexpr unsigned kClipLampMilliseconds = 4000;

// MONO and STEREO are drawn only when the input is not stereo; ENHANCE only
// when the output is not mono (a stereo input, or `Stereo` set).
bool InputNotStereo(page::IFieldPort& port);
bool OutputNotMono(page::IFieldPort& port);

}  // namespace velmora::swirlen
