/*
 * Copies delivered frames into a ring of kBuffers buffers and lets a thread of its own write each
 * full one to the file, so Write blocks only while every buffer is handed over and still
 * unwritten. The caller's side counts buffers handed over in handed_, the thread counts buffers
 * written in written_, and each waits on the other's counter; a buffer's slot is its count modulo
 * kBuffers. Finish hands over a partly filled buffer and then adds kDone, after which the thread
 * returns once it has caught up. After a failed write the thread skips the remaining buffers but
 * still counts them written, so the caller never waits for ever.
 */
#include "write_behind.h"

#include <signal.h>

#include <algorithm>
#include <cstring>

namespace velmora::cli {

WriteBehind::WriteBehind(AudioFile& file, bool integers, std::size_t frameBytes,
                         std::size_t bufferBytes)
    : file_(file),
      integers_(integers),
      frameBytes_(frameBytes),
      capacity_(std::max<std::size_t>(1, bufferBytes / frameBytes)),
      memory_(new std::uint8_t[kBuffers * capacity_ * frameBytes]) {
  // The signals that end a render go to the main thread, whose handler
  // removes the temporary output: this thread holds them back from its
  // start.
  struct HeldBack {
    sigset_t previous;
    HeldBack() {
      sigset_t ending;
      sigemptyset(&ending);
      sigaddset(&ending, SIGINT);
      sigaddset(&ending, SIGTERM);
      sigaddset(&ending, SIGHUP);
      pthread_sigmask(SIG_BLOCK, &ending, &previous);
    }
    ~HeldBack() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  } held;
  // Started while held is alive, so the thread inherits the blocked signals; the constructing
  // thread gets its previous mask back when held is destroyed.
  thread_ = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind() {
  if (!finished_) {
    // Nothing more is to be written: the thread skips what it has not yet
    // begun.
    failed_.store(true, std::memory_order_relaxed);
    // kDone wakes the thread; with failed_ set it counts the remaining buffers written without
    // writing them, then returns.
    handed_.fetch_add(kDone, std::memory_order_release);
    handed_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

bool WriteBehind::Write(const void* frames, std::size_t count) {
  const auto* bytes = static_cast<const std::uint8_t*>(frames);
  while (count > 0) {
    if (failed_.load(std::memory_order_acquire)) return false;
    const std::uint64_t handed = AwaitFree();
    // The buffer being filled is the next one to hand over: after 5 handed over, slot 1.
    const std::size_t slot = handed % kBuffers;
    // Fills up to the buffer's end: with capacity 100, 70 already held and 50 delivered, 30 go
    // here, the buffer is handed over, and the other 20 start the next one.
    const std::size_t take = std::min(count, capacity_ - filling_);
    std::memcpy(memory_.get() + (slot * capacity_ + filling_) * frameBytes_, bytes,
                take * frameBytes_);
    filling_ += take;
    bytes += take * frameBytes_;
    count -= take;
    if (filling_ == capacity_) Hand();
  }
  return !failed_.load(std::memory_order_acquire);
}

std::uint64_t WriteBehind::AwaitFree() {
  const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
  // The buffer to fill must have been written: wait while every buffer is
  // handed over and unwritten.
  for (std::uint64_t written = written_.load(std::memory_order_acquire);
       handed - written == kBuffers; written = written_.load(std::memory_order_acquire)) {
    // Returns once written_ differs from the value seen, or spuriously; the loop checks again.
    written_.wait(written, std::memory_order_acquire);
  }
  return handed;
}

void WriteBehind::Hand() {
  const std::uint64_t handed = handed_.load(std::memory_order_relaxed);
  // The frame count is stored before the release store below, so the thread's acquire load sees it
  // and the copied frames.
  held_[handed % kBuffers] = filling_;
  filling_ = 0;
  handed_.store(handed + 1, std::memory_order_release);
  handed_.notify_one();
}

bool WriteBehind::Finish() {
  if (!finished_) {
    if (filling_ > 0) {
      AwaitFree();
      Hand();
    }
    finished_ = true;
    // Added after the last buffer is handed over, so the thread writes everything before it
    // returns; joining here leaves nothing for the destructor to do.
    handed_.fetch_add(kDone, std::memory_order_release);
    handed_.notify_one();
    thread_.join();
  }
  return !failed_.load(std::memory_order_acquire);
}

void WriteBehind::Run() {
  std::uint64_t next = 0;  // the next buffer to write
  for (;;) {
    std::uint64_t handed = handed_.load(std::memory_order_acquire);
    // Nothing new while the handed count, kDone masked off, equals next; the thread returns only
    // when it has caught up and kDone is set.
    while ((handed & ~kDone) == next) {
      if ((handed & kDone) != 0) return;
      handed_.wait(handed, std::memory_order_acquire);
      handed = handed_.load(std::memory_order_acquire);
    }
    if (!failed_.load(std::memory_order_relaxed)) {
      const std::size_t slot = next % kBuffers;
      const std::uint8_t* data = memory_.get() + slot * capacity_ * frameBytes_;
      const bool ok = integers_
                          ? file_.WriteFrames(reinterpret_cast<const std::int16_t*>(data),
                                              held_[slot])
                          : file_.WriteFrames(reinterpret_cast<const float*>(data), held_[slot]);
      if (ok) {
        file_.StartWriteback();
      } else {
        // Here, where the system's reason is still this thread's.
        error_ = file_.WriteError();
        failed_.store(true, std::memory_order_release);
      }
    }
    ++next;
    // Counted even when the buffer was skipped after a failure, so a caller waiting in AwaitFree
    // still moves on and then sees failed_.
    written_.store(next, std::memory_order_release);
    written_.notify_one();
  }
}

}  // namespace velmora::cli
