// Sound read from standard input and written to standard output, as "-"
// names them on the command line. A sound file's header may need the end
// of the data (its length, a FLAC stream's seek table), so a pipe is held
// in a temporary file that has no name: what comes in is read to its end
// before the render starts, and what goes out is passed on once complete,
// with a header that is right.
#pragma once

#include <string>

namespace velmora::cli {

// The names messages use for the two.
inline constexpr const char* kStandardInputName = "standard input";
inline constexpr const char* kStandardOutputName = "standard output";

// A file descriptor closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int Get() const { return fd_; }

 private:
  int fd_;
};

// A temporary file that is already unlinked: nothing is left behind however
// the program ends. Throws RuntimeError naming what it stands for.
Descriptor AnonymousFile(const std::string& standsFor);

// Standard input, seekable: itself when it is a file, else all of it in an
// anonymous file, from the start. Throws RuntimeError.
Descriptor SeekableStandardInput();

// Copies the whole of fd, from its start, to standard output. Throws
// RuntimeError when standard output does not take it.
void CopyToStandardOutput(int fd);

}  // namespace velmora::cli
