// Which help the compressor panels ask for, and where their files lie: both
// share one help file beside the module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/help.h"

namespace velmora::editor {

// The help commands, with the platform's values.
inline constexpr std::uint32_t kHelpContext = 0x0001;
inline constexpr std::uint32_t kHelpQuit = 0x0002;
inline constexpr std::uint32_t kHelpWmHelp = 0x000C;
inline constexpr std::uint32_t kPanelHelpContext = 100;
inline constexpr std::int32_t kHelpInfoWindow = 1;  // the request names a window
inline constexpr std::string_view kHelpFileName = "duo.HLP";

// The part of a help request (as the help message brings it) that decides.
struct HelpRequest {
  std::int32_t contextType = 0;
  std::int32_t controlId = 0;
};

struct HelpChoice {
  std::uint32_t command = kHelpQuit;
  std::uint32_t context = 0;  // for kHelpContext
  // kHelpWmHelp is asked for the control's own window, with the list.
  bool forControl = false;
};

// Without a request: quit help. A request for a window whose control is in
// the zero-terminated list: help for that control. Anything else: the
// panel's own topic.
HelpChoice ChooseHelp(const HelpRequest* request, const std::int32_t* controlIds);

class EditorPanel;

// The topic F1 opens with the pointer at (x, y) of a panel: the topic of
// the parameter whose control lies there (the first in drawing order), the
// meters' topic over a needle meter, a level bar or a text display, and the
// panel's own anywhere else.
// The controls are drawn, not windows, so they are told apart by place.
std::uint32_t HelpTopicAt(const EditorPanel& panel, std::int32_t x, std::int32_t y,
                          std::span<const ParameterHelp> table, std::uint32_t meterTopic,
                          std::uint32_t panelTopic = kPanelHelpContext);

// The module's folder (everything after its last ':' or '\\' dropped) with
// a file name appended.
std::string BesideModule(std::string_view modulePath, std::string_view fileName);

}  // namespace velmora::editor
