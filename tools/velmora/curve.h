// velmora curve: the equaliser curve its panel shows, as numbers and as a
// picture, for a program, a preset and single fields.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "options.h"

namespace velmora::cli {

// Prints one line per point of the panel's curve: index, frequency in Hz,
// level in dB (three decimals) and the column's top y; with a picture path
// also draws the strip, enlarged, with its axes. Throws CliError.
void RunCurve(const CurveOptions& options, std::ostream& out, std::ostream& notes);

}  // namespace velmora::cli
