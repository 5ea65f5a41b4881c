/*
 * Makes standard input seekable and copies a finished file to standard output, using POSIX
 * descriptors. Descriptor owns one descriptor and closes it when it goes, and only moves.
 * SeekableStandardInput duplicates stdin when it is a regular file; otherwise it copies all of it
 * into an unlinked temporary file from AnonymousFile and rewinds it. CopyToStandardOutput rewinds
 * a descriptor and copies it out. Reads and writes retry on EINTR and leave errno set on failure,
 * which LastSystemError turns into the thrown message.
 */
#include "standard_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "cli_error.h"
#include "error_words.h"

namespace velmora::cli {

namespace {

// 64 KiB moved per read.
constexpr std::size_t kCopyBytes = 1 << 16;

// Writes all of bytes to fd; false with errno set when that fails.
bool WriteAll(int fd, const char* bytes, std::size_t size) {
  // write may take fewer bytes than asked for, so the loop carries on from the first byte not yet
  // written.
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

enum class CopyFailure { kNone, kRead, kWrite };

// Copies from one descriptor to the other until the first ends; errno tells
// why a failure happened.
CopyFailure CopyAll(int from, int to) {
  std::vector<char> buffer(kCopyBytes);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return CopyFailure::kNone;
    if (n < 0) {
      if (errno == EINTR) continue;
      return CopyFailure::kRead;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) return CopyFailure::kWrite;
  }
}

}  // namespace

// The source is left at -1, so only one object closes the descriptor.
Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() {
  if (fd_ >= 0) ::close(fd_);
}

Descriptor AnonymousFile(const std::string& standsFor) {
  const char* folder = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkstemp replaces the XXXXXX in place, which is
  // why the string's own buffer is passed.
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                        "/velmora-XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    throw RuntimeError("cannot hold " + standsFor + " in a temporary file in " +
                       pattern.substr(0, pattern.rfind('/')) + ": " + LastSystemError());
  }
  ::unlink(pattern.c_str());
  return Descriptor(fd);
}

Descriptor SeekableStandardInput() {
  struct stat status {};
  // A regular file can already seek; it is duplicated so that closing the Descriptor leaves
  // STDIN_FILENO open.
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    const int fd = ::dup(STDIN_FILENO);
    if (fd >= 0) return Descriptor(fd);
  }
  Descriptor spool = AnonymousFile(kStandardInputName);
  switch (CopyAll(STDIN_FILENO, spool.Get())) {
    case CopyFailure::kRead:
      throw RuntimeError(CannotRead(kStandardInputName, LastSystemError()));
    case CopyFailure::kWrite:
      throw RuntimeError("cannot hold " + std::string(kStandardInputName) +
                         " in a temporary file: " + LastSystemError());
    case CopyFailure::kNone:
      break;
  }
  ::lseek(spool.Get(), 0, SEEK_SET);
  // Rewound above, so the reader starts at offset 0.
  return spool;
}

void CopyToStandardOutput(int fd) {
  // The descriptor is usually at its end after being written, so it is rewound to copy from the
  // start.
  if (::lseek(fd, 0, SEEK_SET) < 0) {
    throw RuntimeError(CannotWrite(kStandardOutputName, LastSystemError()));
  }
  if (CopyAll(fd, STDOUT_FILENO) != CopyFailure::kNone) {
    throw RuntimeError(CannotWrite(kStandardOutputName, LastSystemError()));
  }
}

}  // namespace velmora::cli
