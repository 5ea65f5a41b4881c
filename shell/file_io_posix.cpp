// The save's file operations on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "file_io.h"

namespace velmora::file_io {

namespace {

std::error_code LastError() { return std::error_code(errno, std::generic_category()); }

}  // namespace

std::intptr_t CreateNew(const std::filesystem::path& path, std::error_code& error) {
  // O_EXCL fails the call when the path exists, which AlreadyExists recognises as file_exists; the
  // 0666 mode is narrowed further by the process umask.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) error = LastError();
  return fd < 0 ? kNoFile : fd;
}

std::intptr_t OpenForWriting(const std::filesystem::path& path, std::error_code& error) {
  // Without O_CREAT or O_TRUNC the target must already exist and keeps its contents until written
  // over.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) error = LastError();
  return fd < 0 ? kNoFile : fd;
}

bool WriteAll(std::intptr_t file, const void* data, std::size_t size, std::error_code& error) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file), p, size);
    if (written < 0) {
      // A write interrupted by a signal is retried, and a partial write advances the pointer and
      // loops for the rest.
      if (errno == EINTR) continue;
      error = LastError();
      return false;
    }
    p += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool Close(std::intptr_t file, bool sync, std::error_code& error) {
  const int fd = static_cast<int>(file);
  bool ok = true;
  if (sync && ::fsync(fd) != 0) {
    error = LastError();
    ok = false;
  }
  // close runs even after a failed fsync, so the descriptor is released, but the first error is
  // the one kept.
  if (::close(fd) != 0 && ok) {
    error = LastError();
    ok = false;
  }
  return ok;
}

bool ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to,
                 std::error_code& error) {
  // On POSIX, rename replaces an existing target in one step.
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = LastError();
  return false;
}

void CopyPermissions(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat existing {};
  // Only the permission, setuid, setgid and sticky bits are copied; a failed stat or chmod is
  // ignored.
  if (::stat(from.c_str(), &existing) == 0) ::chmod(to.c_str(), existing.st_mode & 07777);
}

unsigned long ProcessId() { return static_cast<unsigned long>(::getpid()); }

bool AlreadyExists(const std::error_code& error) {
  return error == std::errc::file_exists;
}

}  // namespace velmora::file_io
