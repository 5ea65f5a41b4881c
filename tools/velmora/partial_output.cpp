#include "partial_output.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "cli_error.h"
#include "error_words.h"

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

// The signals that end a render: interrupted, terminated, or the terminal
// hung up.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

void InstallHandlersOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RemovePendingAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kEndingSignals) {
      // A signal the caller ignores (nohup, a shell's background job) stays
      // ignored: the render goes on as it was asked to.
      struct sigaction inherited {};
      if (sigaction(signalNumber, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
        continue;
      }
      sigaction(signalNumber, &action, nullptr);
    }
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

PartialOutput::SignalGuard::SignalGuard() {
  InstallHandlersOnce();
  sigset_t held;
  sigemptyset(&held);
  for (const int signalNumber : kEndingSignals) sigaddset(&held, signalNumber);
  holding_ = sigprocmask(SIG_BLOCK, &held, &previous_) == 0;
}

PartialOutput::SignalGuard::~SignalGuard() {
  Disarm();
  Arm(nullptr);
}

void PartialOutput::SignalGuard::Arm(const std::filesystem::path* temporary) {
  if (temporary != nullptr) SetPending(*temporary);
  if (holding_) {
    holding_ = false;
    // A signal that came meanwhile is delivered here.
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
}

void PartialOutput::SignalGuard::Disarm() { ClearPending(); }

PartialOutput::PartialOutput(std::filesystem::path finalPath)
    : final_(std::move(finalPath)), save_(final_) {
  if (!save_.Ok()) {
    guard_.Arm(nullptr);
    throw RuntimeError(CannotWrite(final_, SaveFailure(final_, save_)));
  }
  guard_.Arm(save_.Replaces() ? &save_.WritePath() : nullptr);
}

// The temporary file, when still there, is removed by save_'s destructor
// while a signal would still remove it too; the guard forgets it after.
PartialOutput::~PartialOutput() = default;

void PartialOutput::Commit() {
  // Still armed during the rename: before it a signal removes the temporary
  // and leaves the target as it was; after it the name is gone.
  const bool committed = save_.Commit();
  guard_.Disarm();
  if (!committed) throw RuntimeError(CannotWrite(final_, SaveFailure(final_, save_)));
}

}  // namespace velmora::cli
