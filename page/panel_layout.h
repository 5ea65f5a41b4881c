// A dialog page as data: the bitmaps it loads, its child controls with
// their places, ranges and skins, its read-outs with their entry rules, its
// lamps with what lights them and what a click does, its gangs, its meter
// and its help. A plug-in's panel is one PanelLayout plus the few rules of
// its own that the layout points to; page/win turns it into real windows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "page/fader.h"
#include "page/geometry.h"
#include "page/knob.h"
#include "page/needle_meter.h"
#include "page/ring_display.h"
#include "page/value_entry.h"
#include "shell/effect_descriptor.h"
#include "shell/help.h"

namespace velmora::page {

class IFieldPort;
class PanelRules;

// A bitmap resource, by number or by name, with the name its messages use.
struct BitmapSpec {
  int resource;              // used when name is null
  const char* resourceName;  // a named resource, or null
  const char* messageName;   // "Bitmap (<messageName>) could not be loaded"
  bool reportsLoadFailure = true;
  bool commaInLoadMessage = false;  // "Bitmap (<messageName>), could not be loaded"
};

// The message that reports a bitmap that could not be loaded.
inline std::string BitmapLoadMessage(const BitmapSpec& spec) {
  return std::string("Bitmap (") + spec.messageName + (spec.commaInLoadMessage ? ")," : ")") +
         " could not be loaded";
}

// The thumbs a fader may wear: which bitmap, and the message with which the
// fader asks the page for it.
struct ThumbSpec {
  int bitmap;  // index into PanelLayout::bitmaps
  bool vertical;
  std::uint32_t request;
};

enum class ControlKind : std::uint8_t { kHorizontalFader, kVerticalFader, kKnob };

struct ControlSpec {
  int id;
  Rect place;
  ControlKind kind;
  int field;
  FaderMapping mapping;
  int thumb;  // index into PanelLayout::thumbs; -1 for knobs
  int tickFrequency;
  int pageSize;
};

// How a read-out's value is typed. Plain rules show Get(field) / scale and
// store trunc(entry * scale); a rule with its own store function (a time
// with its range) also shows its own current value.
struct EntryRule {
  bool editable = false;
  EntryKind kind = EntryKind::kWhole;
  double minimum = 0.0;
  double maximum = 0.0;
  double scale = 1.0;
  double (*shown)(IFieldPort& port, int field) = nullptr;
  void (*store)(IFieldPort& port, int field, double entry) = nullptr;
};

struct ReadoutSpec {
  int id;
  Rect place;
  int field;  // its text is the field's read-out text form
  EntryRule entry;
  // Where the popup's corner goes before the entry offset, when not at the
  // read-out's own corner (a negative x means the read-out's).
  Point entryAt{-1, -1};
};

// What lights a lamp, and what a click on its area does. Switches are the
// panel's own on/off states (gangs, a clip lamp), lost when it closes.
// kPanel and LampClick::kPanel leave the test and the action to the
// panel's own rules, with the lamp's subjects and values as their arguments.
enum class LampTest : std::uint8_t {
  kNever,
  kFieldIs,
  kFieldIsNot,
  kMeterSourceIs,
  kSwitchOn,
  kPanel,
};
enum class LampClick : std::uint8_t {
  kSetField,        // subject := value
  kToggleField,     // subject := 1 - subject
  kSetMeterSource,  // meter source := value
  kToggleSwitch,
  kSwitchOff,
  kAbout,  // opens the about box
  kPanel,
  kToggleFieldRestingMeter,  // subject := 1 - subject, and the needle goes back to rest
};

struct LampSpec {
  int id;
  Rect area;   // its size is the lamp bitmap's
  int bitmap;  // index into PanelLayout::bitmaps; -1 for none
  LampTest test;
  int testSubject;
  std::int32_t testValue;
  LampClick click;
  int clickSubject;
  std::int32_t clickValue;
  bool refreshesAll;  // the click changes what other controls show
  bool round = false;  // hit by the circle test instead of the rectangle
  // A lamp that may only be drawn in some connections (a channel switch
  // with a stereo input): drawn when this says so. Null for always.
  bool (*drawnWhen)(IFieldPort& port) = nullptr;
};

// Two fields that move together while a switch is on.
struct GangSpec {
  int switchIndex;
  int first;
  int second;
};

inline constexpr int kMaxSwitches = 8;

struct MeterSpec {
  NeedleGauge gauge;
  int clipSwitch;  // switch a peak above full scale turns on; -1 for none
};

// A lamp the filter lights with a message of its own and that goes out a
// while after the last one: the page restarts its timer with each message;
// when the timer runs out it stops it and posts the off message to itself.
struct TimedLampSpec {
  std::uint32_t onMessage;
  std::uint32_t offMessage;
  int switchIndex;
  unsigned timerId;
  unsigned milliseconds;
};

struct PanelLayout {
  const EffectDescriptor& effect;
  std::span<const BitmapSpec> bitmaps;  // [0] is the background
  std::span<const ThumbSpec> thumbs;
  std::span<const ControlSpec> controls;
  std::span<const ReadoutSpec> readouts;
  std::span<const LampSpec> lamps;
  std::span<const GangSpec> gangs;
  const MeterSpec* meter;  // null for a page without a needle meter
  KnobSweep knobSweep;
  Colour knobColour;
  Colour readoutText;
  Colour readoutBackground;
  const char* fontFace;
  int fontHeight;
  bool lampEdgesInclusive;  // click areas take their right and bottom edges
  std::uint32_t windowId;   // under which the page registers for notifications
  HelpTable help;
  const char* helpFile;  // beside the module
  std::uint32_t helpContents;
  // The panel's own rules and state, for a page with more than its tables
  // tell; null for none.
  std::unique_ptr<PanelRules> (*makeRules)() = nullptr;
  const RingDisplaySpec* rings = nullptr;     // band rings the filter's levels light
  const TimedLampSpec* timedLamp = nullptr;
  // The background painted on palette displays (an index into bitmaps), or
  // -1 for bitmaps[0] everywhere. The meter face always comes from [0].
  int paletteBackground = -1;
  // The whole page is redrawn this long after the context menu and the
  // value-entry popup have closed (milliseconds; 0 for never).
  unsigned redrawDelay = 0;
};

// A display's colour count as the page keeps it: the device's count of
// palette colours, or kNoPalette for a display that reports none.
inline constexpr int kNoPalette = 0x8000;
inline int ColourCount(int deviceColours) {
  return deviceColours > 0 ? deviceColours : kNoPalette;
}

// The index of the background a page paints on a display of that colour
// count.
inline int BackgroundFor(const PanelLayout& layout, int colourCount) {
  return colourCount != kNoPalette && layout.paletteBackground >= 0 ? layout.paletteBackground : 0;
}

}  // namespace velmora::page
