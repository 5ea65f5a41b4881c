// Saving a file so that its name never holds half of it: the bytes go to a
// temporary file in the target's folder, which replaces the target only once
// it is complete. Presets, stored records and rendered sound files all are
// saved this way.
//
// What the target is decides how it is saved:
//   - a new name or an existing file: the temporary "TARGET.partial-PID" is
//     written, flushed to disk and renamed over the target, which keeps its
//     permission bits;
//   - a symbolic link: the file it names is replaced as above, with the
//     temporary beside that file, and the link stays a link;
//   - a character device or FIFO: written straight through, since it can
//     neither be replaced nor be left half-written;
//   - a directory: refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace velmora {

// How bytes reach the file: as they are, or as a C runtime's text-mode file
// writes them, every 0x0A as 0x0D 0x0A.
enum class LineEnds { kAsIs, kText };

// The bytes as a text-mode file holds them.
std::vector<std::uint8_t> TextModeBytes(std::span<const std::uint8_t> bytes);

class FileSave {
 public:
  // Looks at the target and opens what the bytes go to; Ok() tells whether
  // that worked and Error() why not.
  explicit FileSave(const std::filesystem::path& target, LineEnds lineEnds = LineEnds::kAsIs);
  // Without a commit the temporary file is removed; the target is untouched.
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // The system's reason for the failure, when it gave one.
  const std::error_code& ErrorCode() const { return errorCode_; }

  // The file being written: the temporary file (or the device). A writer of
  // its own, such as a sound-file library, may open and write it there
  // instead of calling Write, and must close it before Commit.
  const std::filesystem::path& WritePath() const { return writePath_; }
  // True when the file written replaces the target on Commit.
  bool Replaces() const { return replaces_; }

  bool Write(std::span<const std::uint8_t> bytes);
  // Flushes the file to disk and renames it over the target. False, with
  // the temporary removed and the target as it was, when that fails.
  bool Commit();

 private:
  bool Fail(const std::string& what, const std::error_code& error);
  void Abandon();

  std::filesystem::path target_;     // the file that is replaced
  std::filesystem::path writePath_;  // the temporary, or the target itself
  LineEnds lineEnds_;
  bool replaces_ = true;
  bool committed_ = false;
  std::intptr_t file_ = -1;          // the platform's handle of writePath_
  std::string error_;
  std::error_code errorCode_;
};

// The whole save in one call: true when the target holds exactly the bytes
// (in the line-end form asked for); otherwise false, error (when given)
// says why, and the target is as it was.
bool SaveFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
              LineEnds lineEnds, std::string* error = nullptr);

}  // namespace velmora
