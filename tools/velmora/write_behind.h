// Frames on their way into an output file, written by a thread of their own
// while the effects work on what follows: the render waits on the file only
// when it runs a whole set of buffers ahead of it. The frames are copied
// into the next free buffer as they are delivered, and a full buffer goes
// to the writing thread; the two sides hand buffers over through two
// counters and wait on them, with no lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "audio_file.h"

namespace velmora::cli {

class WriteBehind {
 public:
  // Frames of frameBytes bytes each, 16-bit integers when integers is set,
  // else 32-bit floats, as AudioFile::WriteFrames takes them. bufferBytes
  // is the size of each of the buffers (at least one frame is held).
  WriteBehind(AudioFile& file, bool integers, std::size_t frameBytes,
              std::size_t bufferBytes = kBufferBytes);
  // Without Finish, what was not yet written is dropped (the output is
  // being abandoned), and the thread is waited for.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Takes count frames; false once any write has failed, when nothing more
  // is written.
  bool Write(const void* frames, std::size_t count);
  // Writes what is held and waits until the file has everything; false
  // when any write failed. The file may be used again once this returns.
  bool Finish();
  // Why the first failed write failed, in the file's or the system's
  // words, once Write or Finish has said so.
  const std::string& Error() const { return error_; }

  static constexpr int kBuffers = 4;
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 18;

 private:
  // Waits until the buffer to fill next is free; the count handed over.
  std::uint64_t AwaitFree();
  void Hand();  // the buffer being filled, to the writing thread
  void Run();   // the writing thread

  AudioFile& file_;
  bool integers_;
  std::size_t frameBytes_;
  std::size_t capacity_;  // frames a buffer holds
  std::unique_ptr<std::uint8_t[]> memory_;
  std::size_t held_[kBuffers] = {};  // frames in each buffer handed over
  std::size_t filling_ = 0;          // frames in the buffer being filled
  // Buffers handed over and buffers written, counted from the start; kDone
  // added to handed_ tells the thread that nothing more comes.
  static constexpr std::uint64_t kDone = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> handed_{0};
  std::atomic<std::uint64_t> written_{0};
  std::atomic<bool> failed_{false};
  std::string error_;  // set by the thread before failed_
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace velmora::cli
