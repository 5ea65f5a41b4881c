// An output file written under a temporary name next to its final place and
// renamed there only when complete, so no half-written file ever carries the
// final name. The temporary file is removed when the object goes without a
// commit, and also when SIGINT or SIGTERM ends the program meanwhile.
#pragma once

#include <filesystem>

namespace velmora::cli {

class PartialOutput {
 public:
  explicit PartialOutput(std::filesystem::path finalPath);
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;
  ~PartialOutput();

  // "OUTPUT.partial-PID" in OUTPUT's directory.
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  const std::filesystem::path& FinalPath() const { return final_; }

  // Renames the temporary file to the final name; throws RuntimeError.
  void Commit();

 private:
  std::filesystem::path final_;
  std::filesystem::path temporary_;
  bool committed_ = false;
};

}  // namespace velmora::cli
