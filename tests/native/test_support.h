// Observable stand-ins for the platform: windows that record what is posted
// to them, and media samples and an output pin held in memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "shell/format.h"
#include "shell/media_sample.h"
#include "shell/window_port.h"

namespace velmora::testing {

// One entry for each PostMessage call, kept with its arguments as given.
struct PostedMessage {
  WindowHandle window;
  std::uint32_t message;
  std::uintptr_t wParam;
  std::intptr_t lParam;
};

// A handle counts as an existing, visible window only while it is in alive. Posted messages are
// recorded in order and never dispatched.
class RecordingWindows final : public IWindowPort {
 public:
  std::set<WindowHandle> alive;
  std::vector<PostedMessage> posted;

  bool IsWindow(WindowHandle w) override { return alive.count(w) != 0; }
  bool IsWindowVisible(WindowHandle w) override { return alive.count(w) != 0; }
  void PostMessage(WindowHandle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override {
    posted.push_back({w, m, wp, lp});
  }
  // Counts the recorded posts that carry the given message, whatever the window.
  std::size_t Count(std::uint32_t message) const {
    std::size_t n = 0;
    for (const auto& p : posted) n += p.message == message;
    return n;
  }
};

// Its capacity is fixed at construction, and length, the used part, starts at 0. The times and
// flags are plain fields that a test can set or read directly.
class MemorySample final : public IMediaBuffer {
 public:
  explicit MemorySample(std::size_t size) : bytes(size) {}

  std::vector<std::uint8_t> bytes;
  std::int32_t length = 0;
  std::optional<std::pair<MediaTime, MediaTime>> times;
  std::optional<std::pair<MediaTime, MediaTime>> mediaTimes;
  bool syncPoint = false;
  bool discontinuity = false;

  // Unset times make GetTime fail with E_FAIL. Setting them with either pointer null clears them.
  HRESULT GetTime(MediaTime* s, MediaTime* e) override {
    if (!times) return E_FAIL;
    *s = times->first;
    *e = times->second;
    return S_OK;
  }
  HRESULT SetTime(const MediaTime* s, const MediaTime* e) override {
    if (s && e) times = std::make_pair(*s, *e); else times.reset();
    return S_OK;
  }
  HRESULT GetMediaTime(MediaTime* s, MediaTime* e) override {
    if (!mediaTimes) return E_FAIL;
    *s = mediaTimes->first;
    *e = mediaTimes->second;
    return S_OK;
  }
  HRESULT SetMediaTime(const MediaTime* s, const MediaTime* e) override {
    if (s && e) mediaTimes = std::make_pair(*s, *e); else mediaTimes.reset();
    return S_OK;
  }
  bool IsSyncPoint() override { return syncPoint; }
  HRESULT SetSyncPoint(bool v) override { syncPoint = v; return S_OK; }
  bool IsDiscontinuity() override { return discontinuity; }
  HRESULT SetDiscontinuity(bool v) override { discontinuity = v; return S_OK; }
  std::uint8_t* Data() override { return bytes.data(); }
  // Reports the capacity in bytes, cast to a 32-bit count.
  std::int32_t Size() override { return static_cast<std::int32_t>(bytes.size()); }
  std::int32_t ActualDataLength() override { return length; }
  HRESULT SetActualDataLength(std::int32_t n) override { length = n; return S_OK; }
};

// An output pin with buffers of a fixed size that keeps every delivered
// sample; it can be told to run out of buffers or to refuse deliveries.
class RecordingOutput final : public IOutputPort {
 public:
  // Every buffer this pin hands out has this many bytes.
  explicit RecordingOutput(std::size_t bufferSize) : bufferSize_(bufferSize) {}

  // Delivery stores a copy of the sample, so later writes to the buffer do not change what was
  // recorded.
  std::vector<MemorySample> delivered;
  int endOfStreams = 0;
  // The number of buffers handed out minus those released. A null release is ignored.
  int outstanding = 0;
  // Both start effectively unlimited. A test sets one low to make later calls fail with E_FAIL.
  // The counter drops even on a failing call, so it goes negative.
  int buffersLeft = 1 << 30;
  int deliveriesLeft = 1 << 30;

  HRESULT GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* s,
                            const MediaTime* e) override {
    if (buffersLeft-- <= 0) return E_FAIL;
    auto buffer = std::make_unique<MemorySample>(bufferSize_);
    // Times are set only when both pointers are given.
    if (s && e) buffer->times = std::make_pair(*s, *e);
    *sample = buffer.get();
    // live_ owns every buffer for the pin's lifetime, even after release, so pointers handed out
    // stay valid.
    live_.push_back(std::move(buffer));
    ++outstanding;
    return S_OK;
  }
  HRESULT Deliver(IMediaBuffer* sample) override {
    if (deliveriesLeft-- <= 0) return E_FAIL;
    delivered.push_back(*static_cast<MemorySample*>(sample));
    return S_OK;
  }
  void ReleaseBuffer(IMediaBuffer* sample) override {
    if (sample != nullptr) --outstanding;
  }
  HRESULT DeliverEndOfStream() override {
    ++endOfStreams;
    return S_OK;
  }

  // Joins the payload of every delivered sample as values of T, using each sample's length.
  // Trailing bytes short of a whole T are dropped.
  template <typename T>
  std::vector<T> Samples() const {
    std::vector<T> all;
    for (const auto& s : delivered) {
      const std::size_t n = static_cast<std::size_t>(s.length) / sizeof(T);
      const std::size_t at = all.size();
      all.resize(at + n);
      std::memcpy(all.data() + at, s.bytes.data(), n * sizeof(T));
    }
    return all;
  }

 private:
  std::size_t bufferSize_;
  std::vector<std::unique_ptr<MemorySample>> live_;
};

// Builds a 16-byte format block: tag in byte 0, channels in byte 2, rate in bytes 4 to 7 in host
// byte order, and bit depth in byte 14 (16 for PCM, otherwise 32). Only the low byte of tag and
// channels is stored, and every other byte stays zero.
inline ConnectedFormat Wave(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate) {
  std::uint8_t block[16] = {};
  const std::uint16_t bits = tag == kFormatTagPcm ? 16 : 32;
  block[0] = static_cast<std::uint8_t>(tag);
  block[2] = static_cast<std::uint8_t>(channels);
  std::memcpy(block + 4, &rate, 4);
  block[14] = static_cast<std::uint8_t>(bits);
  return MakeConnectedFormat(block);
}

}  // namespace velmora::testing
