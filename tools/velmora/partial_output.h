// An output file written under a temporary name next to its final place and
// renamed there only when complete, so no half-written file ever carries the
// final name. The temporary file is removed when the object goes without a
// commit, and also when SIGINT or SIGTERM ends the program meanwhile.
#pragma once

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
  std::filesystem::path final_;
  FileSave save_;
};

}  // namespace velmora::cli
