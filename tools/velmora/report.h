// What the renderer prints on stdout: the summary of a render and the tables
// of the effects, their fields and their programs.
#pragma once

#include <ostream>
#include <string>

#include "render.h"
#include "shell/effect_descriptor.h"

namespace velmora::cli {

// "-6.02 dBFS", or "-inf dBFS" for silence.
std::string PeakText(double peak);

void PrintSummary(std::ostream& out, const RenderSummary& summary);
// The same as one JSON object on one line, for programs to read.
void PrintJsonSummary(std::ostream& out, const RenderSummary& summary);
void PrintEffects(std::ostream& out);
void PrintFields(std::ostream& out, const EffectDescriptor& effect);
void PrintPrograms(std::ostream& out, const EffectDescriptor& effect, bool withValues);

}  // namespace velmora::cli
