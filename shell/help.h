// Context help of the panels: which topic a help request opens, and where
// the help file lies. The Windows calls are in shell/win/help_call.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velmora {

// A panel's help table: pairs of control id and topic (a map number of its
// help file), ended by a 0 pair. This is the array WinHelp's HELP_WM_HELP
// takes, so the same data serves both calls.
using HelpTable = std::span<const std::uint32_t>;

// The topic of a control; the first matching pair wins, and the search
// stops at the closing 0 pair.
constexpr std::optional<std::uint32_t> HelpTopicForControl(HelpTable table,
                                                           std::uint32_t control) {
  for (std::size_t i = 0; i + 1 < table.size() && table[i] != 0; i += 2) {
    if (table[i] == control) return table[i + 1];
  }
  return std::nullopt;
}

// Pairs only, closed by exactly one 0 pair at the end.
constexpr bool IsClosedHelpTable(HelpTable table) {
  if (table.size() < 2 || table.size() % 2 != 0) return false;
  for (std::size_t i = 0; i + 2 < table.size(); i += 2) {
    if (table[i] == 0) return false;
  }
  return table[table.size() - 2] == 0 && table[table.size() - 1] == 0;
}

// The compressors' editors draw their controls themselves, so a control is
// known by the parameter it edits rather than by a window id.
struct ParameterHelp {
  std::uint32_t parameter;  // parameter id
  std::uint32_t topic;
};

enum class HelpCommand {
  kQuit,     // close the help file
  kControl,  // the control's topic
  kContents  // the page's own topic
};

struct HelpChoice {
  HelpCommand command;
  std::uint32_t topic;  // for kControl and kContents
};

// What a help request asks for. No request closes the help file; a request
// for a window whose control is in the table opens the control's topic;
// anything else (another control, a menu) opens the page's topic.
constexpr HelpChoice ChooseHelp(bool has_request, bool for_window, std::uint32_t control,
                                HelpTable table, std::uint32_t contents_topic) {
  if (!has_request) return {HelpCommand::kQuit, 0};
  if (for_window) {
    if (auto topic = HelpTopicForControl(table, control)) {
      return {HelpCommand::kControl, *topic};
    }
  }
  return {HelpCommand::kContents, contents_topic};
}

// Room for a path in the Win32 calls, the closing NUL included.
inline constexpr std::size_t kMaxHelpPath = 260;

// A file beside a module: the module's path with everything after its
// last ':', '\' or '/' replaced by the file name. Empty when the path would
// not fit in kMaxHelpPath. The help files and the preset folder lie there.
inline std::optional<std::string> FileBesideModule(std::string_view module_path,
                                                   std::string_view file_name) {
  const std::size_t cut = module_path.find_last_of(":\\/");
  const std::size_t keep = cut == std::string_view::npos ? 0 : cut + 1;
  if (keep + file_name.size() + 1 > kMaxHelpPath) return std::nullopt;
  std::string path(module_path.substr(0, keep));
  path += file_name;
  return path;
}

inline std::optional<std::string> HelpFilePath(std::string_view module_path,
                                               std::string_view file_name) {
  return FileBesideModule(module_path, file_name);
}

}  // namespace velmora
