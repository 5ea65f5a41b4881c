/*
 * Builds the two sides of Orvane's pixel comparisons: the module copy that every session shares, a
 * page session sized to the panel, and a native drawing of that panel. For the native side, an
 * engine is loaded from a record and wrapped in fixed meters and engine records. The panel then
 * draws onto a host that has a surface but no window, after the requested number of timer ticks.
 */
#include "orvane_page_fixture.h"

#include "editor/preset_store.h"
#include "editor/win/resource_bitmaps.h"
#include "effects/orvane/orvane_layout.h"
#include "effects/orvane/orvane_panel.h"
#include "native_drawing.h"

namespace velmora::wine_test {

namespace lay = orvane::layout;

const ModuleCopy& Orvane() {
  static const ModuleCopy copy = CopyModule("orvane");
  return copy;
}

OrvanePageSession::OrvanePageSession(UiThread& ui, IBaseFilter* filter)
    : PageSession(ui, Orvane(), {lay::kPanelWidth, lay::kPanelHeight}, filter) {}

editor::EditorSurface NativeOrvanePanel(const std::vector<std::uint8_t>& record,
                                        const orvane::EngineFormat& format,
                                        const std::function<float(std::int32_t)>& meter,
                                        int ticks) {
  orvane::MasteringEngine engine;
  engine.Load(record);
  // The link and the records both refer to engine, which lives until this call ends. Only the
  // surface leaves the call, and it is returned by value.
  FixedMeters<orvane::MasteringEngine> link(engine, meter);
  editor::EngineRecordOf<orvane::MasteringEngine> records(engine);
  SurfaceOnly host(lay::kPanelWidth, lay::kPanelHeight);
  editor::win::ResourceBitmaps bitmaps(Orvane().handle);
  orvane::OrvanePanel panel(host, {link, records, [format] { return format; }}, bitmaps);
  // All ticks run before the single Paint, so the drawing shows where the ticks left the meters.
  for (int i = 0; i < ticks; ++i) panel.TimerTick();
  panel.Paint();
  return host.Surface();
}

editor::EditorSurface NativeOrvanePanel(const std::vector<std::uint8_t>& record) {
  // The rest state: slots from kMeterGainLeft up read 1, lower slots read 0, the format is
  // default-constructed, and one tick runs.
  return NativeOrvanePanel(
      record, {}, [](std::int32_t slot) { return slot >= orvane::kMeterGainLeft ? 1.0f : 0.0f; },
      1);
}

}  // namespace velmora::wine_test
