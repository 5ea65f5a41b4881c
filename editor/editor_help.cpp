#include "editor_help.h"

namespace velmora::editor {

HelpChoice ChooseHelp(const HelpRequest* request, const std::int32_t* controlIds) {
  if (request == nullptr) return {kHelpQuit, 0, false};
  if (request->contextType == kHelpInfoWindow && controlIds != nullptr) {
    for (const std::int32_t* id = controlIds; *id != 0; ++id)
      if (*id == request->controlId) return {kHelpWmHelp, 0, true};
  }
  return {kHelpContext, kPanelHelpContext, false};
}

std::string BesideModule(std::string_view modulePath, std::string_view fileName) {
  const std::size_t cut = modulePath.find_last_of(":\\");
  std::string path(cut == std::string_view::npos ? std::string_view{}
                                                 : modulePath.substr(0, cut + 1));
  path += fileName;
  return path;
}

}  // namespace velmora::editor
