/*
 * Picks the help command for a help request, finds a panel control's help topic from the pointer
 * position, and builds the path of a file beside the module.
 */
#include "editor_help.h"

#include "editor_panel.h"
#include "level_bar.h"
#include "needle_meter.h"
#include "text_display.h"

namespace velmora::editor {

HelpChoice ChooseHelp(const HelpRequest* request, const std::int32_t* controlIds) {
  if (request == nullptr) return {kHelpQuit, 0, false};
  if (request->contextType == kHelpInfoWindow && controlIds != nullptr) {
    // The list ends at 0, so a control id of 0 never matches.
    for (const std::int32_t* id = controlIds; *id != 0; ++id)
      if (*id == request->controlId) return {kHelpWmHelp, 0, true};
  }
  return {kHelpContext, kPanelHelpContext, false};
}

std::uint32_t HelpTopicAt(const EditorPanel& panel, std::int32_t x, std::int32_t y,
                          std::span<const ParameterHelp> table, std::uint32_t meterTopic,
                          std::uint32_t panelTopic) {
  // The first control that contains the point decides, even when the table has no entry for its
  // parameter.
  for (const auto& control : panel.Controls()) {
    if (!control->Bounds().Contains(x, y)) continue;
    // A meter's slot is no parameter id, and a display edits none: both
    // take the meters' topic.
    const EditorControl* shown = control.get();
    if (dynamic_cast<const NeedleMeter*>(shown) != nullptr ||
        dynamic_cast<const LevelBar*>(shown) != nullptr ||
        dynamic_cast<const TextDisplay*>(shown) != nullptr)
      return meterTopic;
    for (const ParameterHelp& entry : table)
      if (static_cast<std::int32_t>(entry.parameter) == control->Parameter()) return entry.topic;
    return panelTopic;
  }
  return panelTopic;
}

std::string BesideModule(std::string_view modulePath, std::string_view fileName) {
  // Cuts after the last ':' or '\\': D:\\a\\b.dll keeps D:\\a\\, and a path with neither character
  // keeps nothing, giving the bare file name.
  const std::size_t cut = modulePath.find_last_of(":\\");
  std::string path(cut == std::string_view::npos ? std::string_view{}
                                                 : modulePath.substr(0, cut + 1));
  path += fileName;
  return path;
}

}  // namespace velmora::editor
