/*
 * Gives every test one shared copy of the Tavelin module, and routes the preset-folder helpers to
 * that copy. TavelinPageSession opens the copy's page at the layout's panel size. NativePanel
 * draws the same panel off-screen with the portable code, the module's bitmaps and a fixed meter
 * reading, so that tests can compare the result with a capture of the real window.
 */
#include "tavelin_page_fixture.h"

#include <memory>

#include "editor/win/resource_bitmaps.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/tavelin_panel.h"
#include "native_drawing.h"

namespace velmora::wine_test {

namespace {
namespace lay = tavelin::layout;
}  // namespace

const TavelinCopy& Tavelin() {
  // This function-local static is built once, on the first call, and C++ makes that initialization
  // thread-safe; a failed copy shows in its error field, which the tests check.
  static const TavelinCopy copy = CopyModule("tavelin");
  return copy;
}

std::wstring PresetFolder() {
  return PresetFolderOf(Tavelin());
}

std::wstring PresetFile(const std::string& name) {
  return PresetFileOf(Tavelin(), name);
}

void RemovePresetFolder() {
  RemovePresetFolderOf(Tavelin());
}

TavelinPageSession::TavelinPageSession(UiThread& ui, IBaseFilter* filter)
    : PageSession(ui, Tavelin(), {lay::kPanelWidth, lay::kPanelHeight}, filter) {}

editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record, float meter, int ticks) {
  tavelin::CompressorEngine engine;
  engine.Load(record);
  // The meter callback ignores its argument and returns the same reading every time.
  FixedMeters<tavelin::CompressorEngine> link(engine, [meter](std::int32_t) { return meter; });
  SurfaceOnly host(lay::kPanelWidth, lay::kPanelHeight);
  // The bitmaps come from the copied module's own resources, so the drawing uses the same images
  // as the page.
  editor::win::ResourceBitmaps bitmaps(Tavelin().handle);
  tavelin::TavelinPanel panel(host, link, bitmaps);
  // All ticks run before the single paint, so anything the timer advances, such as the needle, is
  // drawn as it stands after the last tick.
  for (int i = 0; i < ticks; ++i) panel.TimerTick();
  panel.Paint();
  // The surface is returned by value because the host, engine and panel all end when this call
  // returns.
  return host.Surface();
}

editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record) {
  // At rest the engine's meter reads nothing.
  return NativePanel(record, 0.0f, 1);
}

}  // namespace velmora::wine_test
