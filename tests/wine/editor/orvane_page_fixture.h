// Orvane's page as a host shows it, in a session of the test's own copy of
// the module, and the panel as the portable code draws it, to compare
// pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "editor/editor_surface.h"
#include "effects/orvane/mastering_engine.h"
#include "effects/orvane/win/orvane_parameters.h"
#include "editor_page_session.h"
#include "page_streaming.h"

namespace velmora::wine_test {

// Made on first use; every later use of the module takes this copy.
const ModuleCopy& Orvane();

class OrvanePageSession : public PageSession {
 public:
  explicit OrvanePageSession(UiThread& ui, IBaseFilter* filter = nullptr);
  IOrvaneParameters* Parameters() const { return static_cast<IOrvaneParameters*>(Engine()); }
};

class StreamingOrvane : public StreamingPage<IOrvaneParameters, OrvanePageSession> {
 public:
  explicit StreamingOrvane(const std::vector<Setting>& settings)
      : StreamingPage(Orvane(), settings) {}
};

// The panel drawn by the portable code with the module's own bitmaps, for
// the settings of record and the format the displays read, after ticks
// timer ticks with each meter slot reading meter(slot).
editor::EditorSurface NativeOrvanePanel(const std::vector<std::uint8_t>& record,
                                        const orvane::EngineFormat& format,
                                        const std::function<float(std::int32_t)>& meter,
                                        int ticks);
// At rest: no format yet, the meters reading what they read between
// streams (levels 0, attenuations 1), one tick.
editor::EditorSurface NativeOrvanePanel(const std::vector<std::uint8_t>& record);

}  // namespace velmora::wine_test
