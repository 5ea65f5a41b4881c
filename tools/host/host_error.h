// What velmora-host reports: a usage error (exit 2, with the usage hint) or
// a failure of the work itself (exit 1), each as one line.
#pragma once

#include <stdexcept>
#include <string>

namespace velmora::host {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct UsageError : HostError {
  using HostError::HostError;
};

}  // namespace velmora::host
