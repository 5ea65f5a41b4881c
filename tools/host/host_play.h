// Streaming a WAV file through a live filter while a person watches its
// page: over and over, in real time, into the platform's audio renderer
// where there is one, else into a silent renderer at the same pace.
#pragma once

#include <dshow.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "wav_file.h"

namespace velmora::host {

class Player {
 public:
  // Opens the file at once, so a bad one fails before anything is shown
  // (throws HostError).
  Player(IBaseFilter* effect, std::wstring effectName, const std::wstring& input);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Builds the graph and starts streaming on a thread of its own; returns
  // once the graph runs. Throws HostError when it cannot.
  void Start();
  // Ends the stream and takes the filter out of the graph.
  void Stop();

  // Frames handed to the filter so far.
  std::uint64_t FramesPlayed() const { return played_.load(); }
  std::uint32_t Rate() const { return format_.rate; }
  bool Audible() const { return audible_; }
  // Why the stream ended early; empty while it runs.
  std::string Error() const;

 private:
  void Run();
  void Fail(std::string error);

  IBaseFilter* effect_;
  std::wstring effectName_;
  std::wstring input_;
  WavFormat format_{};
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> played_{0};
  bool audible_ = false;
  mutable std::mutex lock_;
  std::string error_;
  // Start waits for the thread's first word: running, or why not.
  std::mutex startLock_;
  std::condition_variable started_;
  bool startDone_ = false;
};

}  // namespace velmora::host
