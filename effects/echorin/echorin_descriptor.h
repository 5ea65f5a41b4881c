// Echorin's fields, programs, identifiers and record versions.
#pragma once

#include <string>

#include "shell/effect_descriptor.h"

namespace velmora::echorin {

const EffectDescriptor& Descriptor();

// The panel's text forms.
std::string LevelText(std::int32_t tenthsDb, std::int32_t threshold);
std::string TimeText(std::int32_t rawTime, std::int32_t range);

// Converts an old absolute time (tenths of a millisecond) into a raw time and
// the range that shows it.
void SplitOldTime(std::int32_t effective, std::int32_t* rawTime, std::int32_t* range);

}  // namespace velmora::echorin
