#include "partial_output.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <system_error>

#include "cli_error.h"

namespace velmora::cli {

namespace {

// The one temporary file a signal must remove; outputs are written one at a
// time. The handler only reads these.
char g_pendingPath[4096];
volatile std::sig_atomic_t g_pendingActive = 0;

extern "C" void RemovePendingAndDie(int signalNumber) {
  if (g_pendingActive != 0) unlink(g_pendingPath);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void InstallHandlersOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return true;
  }();
  (void)installed;
}

void SetPending(const std::filesystem::path& path) {
  g_pendingActive = 0;
  const std::string& text = path.native();
  if (text.size() >= sizeof g_pendingPath) return;  // too long to guard; still removed normally
  std::memcpy(g_pendingPath, text.c_str(), text.size() + 1);
  g_pendingActive = 1;
}

void ClearPending() {
  g_pendingActive = 0;
}

}  // namespace

PartialOutput::PartialOutput(std::filesystem::path finalPath) : final_(std::move(finalPath)) {
  temporary_ = final_;
  temporary_ += ".partial-" + std::to_string(static_cast<long>(getpid()));
  InstallHandlersOnce();
  SetPending(temporary_);
}

PartialOutput::~PartialOutput() {
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
  }
  ClearPending();
}

void PartialOutput::Commit() {
  std::error_code ec;
  std::filesystem::rename(temporary_, final_, ec);
  if (ec)
    throw RuntimeError(final_.string() +
                       ": cannot move the finished file into place: " + ec.message());
  committed_ = true;
  ClearPending();
}

}  // namespace velmora::cli
