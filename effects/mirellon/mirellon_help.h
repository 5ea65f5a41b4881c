// Mirellon's help: the file beside the module and the page's topic. The
// panel has no table of its own, so F1 anywhere opens the contents, which
// leads to every control's topic (map numbers of help/mirellon.help.md).
#pragma once

#include <cstdint>

namespace velmora::mirellon {

inline constexpr char kHelpFile[] = "mirellon.HLP";
inline constexpr std::uint32_t kHelpContents = 10;

inline constexpr std::uint32_t kHelpTable[] = {0, 0};

}  // namespace velmora::mirellon
