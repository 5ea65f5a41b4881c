// The few file operations a save needs from the platform, one implementation
// per platform (file_io_posix.cpp, file_io_win.cpp): files created only when
// new, written, flushed to disk, and renamed over an existing target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velmora::file_io {

inline constexpr std::intptr_t kNoFile = -1;

// Creates a file that must not exist yet (EEXIST-style failure otherwise).
std::intptr_t CreateNew(const std::filesystem::path& path, std::error_code& error);
// Opens an existing file, device or FIFO for writing without truncating it.
std::intptr_t OpenForWriting(const std::filesystem::path& path, std::error_code& error);
bool WriteAll(std::intptr_t file, const void* data, std::size_t size, std::error_code& error);
// Closes the file, flushing it to disk first when sync is set.
bool Close(std::intptr_t file, bool sync, std::error_code& error);
// Renames from over to, replacing a file already there.
bool ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error);
// Gives to the permission bits of from, where the platform has them.
void CopyPermissions(const std::filesystem::path& from, const std::filesystem::path& to);
unsigned long ProcessId();
// True for an error that says the file already exists.
bool AlreadyExists(const std::error_code& error);

}  // namespace velmora::file_io
