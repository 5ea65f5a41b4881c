// Runs a parsed command line.
#pragma once

#include <ostream>

#include "options.h"

namespace velmora::cli {

// Output goes to out, notes to notes. Returns the exit status; failures are
// thrown as CliError.
int RunCommand(const CommandLine& line, std::ostream& out, std::ostream& notes);

}  // namespace velmora::cli
