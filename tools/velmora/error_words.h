// Failures told in words, one line each: "cannot write out.wav: no space
// left on device". Reasons from the system and from the sound library are
// brought into one form: lower case, no library prefix, no closing stop.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace velmora {
class FileSave;
}

namespace velmora::cli {

// A reason as the sound library or the system words it ("System error : No
// space left on device.") as the renderer words it ("no space left on
// device").
std::string InWords(std::string_view reason);
// The system's reason for an error code, in words.
std::string InWords(const std::error_code& error);
// The reason errno gives now, in words.
std::string LastSystemError();

std::string CannotWrite(const std::filesystem::path& path, std::string_view reason);
std::string CannotRead(const std::filesystem::path& path, std::string_view reason);

// Why a save to target failed: the folder that is missing, a directory in
// the way, or the system's reason.
std::string SaveFailure(const std::filesystem::path& target, const FileSave& save);
// Why path cannot be opened for reading, found by trying; nothing when it
// can be.
std::optional<std::string> OpenForReadingFailure(const std::filesystem::path& path);

}  // namespace velmora::cli
