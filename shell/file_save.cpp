/*
 * Implements FileSave. The constructor follows any symbolic links to the final target. It refuses
 * a directory, opens a character device or FIFO directly, and otherwise creates a new temporary
 * file in the resolved target's folder. Write appends bytes, adding 0x0D before each 0x0A when
 * asked to. Commit closes the handle and, for a temporary, moves it over the target. Only the
 * first error is recorded, and after a failure or a missing commit the temporary is removed.
 * SaveFile runs the constructor, one Write and Commit in turn.
 */
#include "file_save.h"

#include <vector>

#include "file_io.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The path a save replaces: a symbolic link's final target, else the path.
fs::path Resolve(const fs::path& target, std::error_code& error) {
  fs::path resolved = target;
  // A chain of links ends somewhere; forty steps are more than any system allows.
  for (int hops = 0; hops < 40; ++hops) {
    // symlink_status inspects the link itself, not what it names; any error from the check is
    // dropped, so a missing path resolves to itself as a new name.
    if (!fs::is_symlink(fs::symlink_status(resolved, error))) {
      error.clear();
      return resolved;
    }
    const fs::path next = fs::read_symlink(resolved, error);
    if (error) return {};
    // A relative link is read from the link's own folder: a link dir/a holding b/c resolves to
    // dir/b/c.
    resolved = next.is_absolute() ? next : resolved.parent_path() / next;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

}  // namespace

FileSave::FileSave(const fs::path& target, LineEnds lineEnds) : lineEnds_(lineEnds) {
  std::error_code ec;
  target_ = Resolve(target, ec);
  if (ec) {
    Fail("cannot follow the link", ec);
    return;
  }
  // A status that cannot be read counts as not existing, so no permissions are copied later.
  const fs::file_status status = fs::status(target_, ec);
  if (fs::is_directory(status)) {
    error_ = "is a directory";
    errorCode_ = std::make_error_code(std::errc::is_a_directory);
    return;
  }
  if (fs::is_character_file(status) || fs::is_fifo(status)) {
    replaces_ = false;
    writePath_ = target_;
    file_ = file_io::OpenForWriting(writePath_, ec);
    if (file_ == file_io::kNoFile) Fail("cannot open", ec);
    return;
  }

  // For song.wav in process 1234 the names tried are song.wav.partial-1234, then
  // song.wav.partial-1234-1, and so on.
  const std::string base = target_.filename().string() + ".partial-" +
                           std::to_string(file_io::ProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    writePath_ = target_.parent_path() /
                 (attempt == 0 ? base : base + "-" + std::to_string(attempt));
    file_ = file_io::CreateNew(writePath_, ec);
    // Only a name clash moves on to the next name; any other failure, or 100 clashes, ends the
    // search with no file.
    if (file_ != file_io::kNoFile || !file_io::AlreadyExists(ec)) break;
  }
  if (file_ == file_io::kNoFile) {
    // Cleared so that Abandon cannot remove a file that this save did not create.
    writePath_.clear();
    Fail("cannot write in its folder", ec);
    return;
  }
  if (fs::exists(status)) file_io::CopyPermissions(target_, writePath_);
}

FileSave::~FileSave() {
  if (!committed_) Abandon();
}

bool FileSave::Fail(const std::string& what, const std::error_code& error) {
  // The first failure wins, so the cleanup that follows a failed Commit keeps the original reason.
  if (error_.empty()) {
    error_ = error ? what + ": " + error.message() : what;
    errorCode_ = error;
  }
  return false;
}

void FileSave::Abandon() {
  std::error_code ignored;
  if (file_ != file_io::kNoFile) file_io::Close(file_, false, ignored);
  file_ = file_io::kNoFile;
  // A device or FIFO is written in place and is never removed.
  if (replaces_ && !writePath_.empty()) fs::remove(writePath_, ignored);
}

bool FileSave::Write(std::span<const std::uint8_t> bytes) {
  if (!Ok() || committed_) return false;
  std::error_code ec;
  if (lineEnds_ == LineEnds::kAsIs) {
    return file_io::WriteAll(file_, bytes.data(), bytes.size(), ec) || Fail("cannot write", ec);
  }
  const std::vector<std::uint8_t> text = TextModeBytes(bytes);
  return file_io::WriteAll(file_, text.data(), text.size(), ec) || Fail("cannot write", ec);
}

bool FileSave::Commit() {
  if (!Ok() || committed_) return false;
  std::error_code ec;
  const std::intptr_t file = file_;
  // The handle is dropped before Close, so Abandon cannot close it a second time when Close fails.
  file_ = file_io::kNoFile;
  if (!file_io::Close(file, replaces_, ec)) {
    Fail("cannot write", ec);
    Abandon();
    return false;
  }
  if (replaces_ && !file_io::ReplaceWith(writePath_, target_, ec)) {
    Fail("cannot move the finished file into place", ec);
    Abandon();
    return false;
  }
  committed_ = true;
  return true;
}

std::vector<std::uint8_t> TextModeBytes(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(bytes.size() + 8);
  for (const std::uint8_t b : bytes) {
    // 0x41 0x0A becomes 0x41 0x0D 0x0A.
    if (b == 0x0A) out.push_back(0x0D);
    out.push_back(b);
  }
  return out;
}

bool SaveFile(const fs::path& target, std::span<const std::uint8_t> bytes, LineEnds lineEnds,
              std::string* error) {
  FileSave save(target, lineEnds);
  // Commit runs only after a successful Write; otherwise the destructor removes the temporary.
  const bool ok = save.Write(bytes) && save.Commit();
  if (!ok && error != nullptr) *error = save.Error();
  return ok;
}

}  // namespace velmora
