// Tavelin's page as a host shows it, in a session of the test's own copy of
// the module; also the panel as the portable code draws it, to compare
// pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_surface.h"
#include "effects/tavelin/win/tavelin_parameters.h"
#include "editor_page_session.h"

namespace velmora::wine_test {

using TavelinCopy = ModuleCopy;

// Made on first use; every later use of the module takes this copy.
const TavelinCopy& Tavelin();
// The copy's preset folder and its files.
std::wstring PresetFolder();
std::wstring PresetFile(const std::string& name);
void RemovePresetFolder();

// The page of Tavelin's copy, reached through its own interface too.
class TavelinPageSession : public PageSession {
 public:
  explicit TavelinPageSession(UiThread& ui, IBaseFilter* filter = nullptr);
  ITavelinParameters* Parameters() const { return static_cast<ITavelinParameters*>(Engine()); }
};

// The panel drawn by the portable code with the module's own bitmaps, for
// the settings of record, after one timer tick with the meter at rest.
editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record);
// The same after ticks timer ticks with the meter reading meter each time.
editor::EditorSurface NativePanel(const std::vector<std::uint8_t>& record, float meter, int ticks);

}  // namespace velmora::wine_test
