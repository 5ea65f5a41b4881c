/*
 * Turns failure reasons from the system and the sound library into short lower-case phrases, and
 * builds the one-line "cannot read PATH: reason" and "cannot write PATH: reason" messages from
 * them. SaveFailure takes its reason from a FileSave's recorded error, while OpenForReadingFailure
 * finds one by actually opening the file.
 */
#include "error_words.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "shell/file_save.h"

namespace velmora::cli {

namespace fs = std::filesystem;

std::string InWords(std::string_view reason) {
  // The sound library's own prefixes say nothing to a user.
  for (const std::string_view prefix : {"System error : ", "System error: ", "Error : "}) {
    if (reason.starts_with(prefix)) reason.remove_prefix(prefix.size());
  }
  // Strips every trailing stop and whitespace: "No space left on device.\n" ends at "device".
  while (!reason.empty() &&
         (reason.back() == '.' || std::isspace(static_cast<unsigned char>(reason.back())))) {
    reason.remove_suffix(1);
  }
  std::string text(reason);
  // "No space left" becomes "no space left"; "WAV files ..." keeps its capitals.
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text.empty() ? std::string("an unknown error") : text;
}

std::string InWords(const std::error_code& error) { return InWords(error.message()); }

std::string LastSystemError() { return InWords(std::strerror(errno)); }

std::string CannotWrite(const fs::path& path, std::string_view reason) {
  return "cannot write " + path.string() + ": " + std::string(reason);
}

std::string CannotRead(const fs::path& path, std::string_view reason) {
  return "cannot read " + path.string() + ": " + std::string(reason);
}

std::string SaveFailure(const fs::path& target, const FileSave& save) {
  const std::error_code& error = save.ErrorCode();
  if (error == std::errc::is_a_directory) return "it is a directory";
  // When the target's parent folder does not exist, it is named instead of the system's generic
  // message; the error_code overload of exists returns false rather than throwing, and the generic
  // message is then used.
  if (error == std::errc::no_such_file_or_directory) {
    const fs::path folder = target.parent_path();
    std::error_code ignored;
    if (!folder.empty() && !fs::exists(folder, ignored)) {
      return "there is no folder " + folder.string();
    }
  }
  // A stored error code comes first; only without one is the save's own text used.
  if (error) return InWords(error);
  return InWords(save.Error());
}

std::optional<std::string> OpenForReadingFailure(const fs::path& path) {
  // LastSystemError reads errno straight after the failed open, before anything else can change
  // it.
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return LastSystemError();
  ::close(fd);
  return std::nullopt;
}

}  // namespace velmora::cli
