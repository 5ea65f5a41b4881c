// An output file written under a temporary name next to its final place and
// renamed there only when complete, so no half-written file ever carries the
// final name. The temporary file is removed when the object goes without a
// commit, and also when SIGINT or SIGTERM ends the program meanwhile.
#pragma once

#include <signal.h>

#include <filesystem>

#include "shell/file_save.h"

namespace velmora::cli {

class PartialOutput {
 public:
  // Throws RuntimeError when the output cannot be begun (a directory, a
  // folder that does not exist).
  explicit PartialOutput(std::filesystem::path finalPath);
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;
  ~PartialOutput();

  // "OUTPUT.partial-PID" in OUTPUT's directory (a device or FIFO is
  // written directly).
  const std::filesystem::path& TemporaryPath() const { return save_.WritePath(); }
  const std::filesystem::path& FinalPath() const { return final_; }

  // Renames the temporary file to the final name; throws RuntimeError.
  void Commit();

 private:
  // Holds SIGINT and SIGTERM back from before the temporary file exists
  // until the handler knows its name, and forgets that name only once the
  // file is gone or committed: a signal at any moment removes it.
  class SignalGuard {
   public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
    // Names the file a signal must remove (none when null), then lets
    // signals through again.
    void Arm(const std::filesystem::path* temporary);
    void Disarm();

   private:
    sigset_t previous_;
    bool holding_ = false;
  };

  std::filesystem::path final_;
  SignalGuard guard_;  // before save_: gone only after the temporary is
  FileSave save_;
};

}  // namespace velmora::cli
