// The help texts of the renderer and its commands.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::cli {

inline constexpr std::string_view kVersionText = "velmora 0.1.0";

// The usage of one command, or of the whole tool for an empty topic; none for
// a topic that is not a command.
std::optional<std::string_view> UsageText(std::string_view topic);

}  // namespace velmora::cli
