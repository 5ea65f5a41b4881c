#include "partial_output.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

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

PartialOutput::PartialOutput(std::filesystem::path finalPath)
    : final_(std::move(finalPath)), save_(final_) {
  if (!save_.Ok()) throw RuntimeError(final_.string() + ": " + save_.Error());
  InstallHandlersOnce();
  if (save_.Replaces()) SetPending(save_.WritePath());
}

PartialOutput::~PartialOutput() { ClearPending(); }

void PartialOutput::Commit() {
  ClearPending();
  if (!save_.Commit()) throw RuntimeError(final_.string() + ": " + save_.Error());
}

}  // namespace velmora::cli
