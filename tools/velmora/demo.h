// The demonstration run: the test signal rendered through every program of
// every effect in the registry.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "options.h"

namespace velmora::cli {

// A program name as a file name part: lower case letters and digits, every
// other run of characters one '-', none at either end ("program" if nothing
// is left). "(Default)" gives "default", "1 second delay" "1-second-delay".
std::string ProgramSlug(std::string_view name);

// Writes OUTDIR/input.wav and OUTDIR/EFFECT-INDEX-SLUG.wav for each program,
// printing each render's summary unless quiet. Returns the number of
// renders. Throws CliError.
std::size_t RunDemo(const DemoOptions& options, std::ostream& out, std::ostream& notes);

}  // namespace velmora::cli
