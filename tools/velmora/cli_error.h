// The renderer's failures: one line of text for stderr and the exit status.
// Usage errors (a command line that cannot mean anything) exit with 2,
// everything that goes wrong while working exits with 1.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::cli {

inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitUsageError = 2;

class CliError : public std::runtime_error {
 public:
  CliError(const std::string& message, int exitCode)
      : std::runtime_error(message), exitCode_(exitCode) {}
  int ExitCode() const { return exitCode_; }

 private:
  int exitCode_;
};

class UsageError : public CliError {
 public:
  explicit UsageError(const std::string& message) : CliError(message, kExitUsageError) {}
};

class RuntimeError : public CliError {
 public:
  explicit RuntimeError(const std::string& message) : CliError(message, kExitRuntimeError) {}
};

}  // namespace velmora::cli
