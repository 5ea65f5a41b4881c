// velmora: renders audio files through the Velmora effects from the command
// line. Every failure is one line on stderr and a non-zero exit status.
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "commands.h"
#include "options.h"

namespace {

// Messages from libraries may carry line breaks; a failure is one line.
std::string OneLine(std::string_view text) {
  std::string line;
  for (const char c : text) line += (c == '\n' || c == '\r') ? ' ' : c;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velmora::cli;
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const CommandLine line = ParseCommandLine(args);
    const int status = RunCommand(line, std::cout, std::cerr);
    std::cout.flush();
    return status;
  } catch (const CliError& e) {
    std::cout.flush();
    std::cerr << "velmora: " << OneLine(e.what()) << '\n';
    return e.ExitCode();
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora: out of memory\n";
    return kExitRuntimeError;
  } catch (const std::exception& e) {
    std::cerr << "velmora: " << OneLine(e.what()) << '\n';
    return kExitRuntimeError;
  }
}
