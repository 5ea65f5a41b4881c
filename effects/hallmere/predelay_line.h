// The pre-delay store: the last frames of raw input (interleaved, before any
// gain), so that the network can be fed from the past while the dry signal
// stays current.
#pragma once

#include <cstdint>
#include <memory>

#include "shell/platform_types.h"

namespace velmora::hallmere {

class PredelayLine {
 public:
  // Makes the store hold length frames of the given channel count. A new
  // length or channel count (or a store marked stale) gets a fresh store of
  // zeros; an unchanged one keeps its contents. E_OUTOFMEMORY (also for a
  // length past 32 bits or one buffer's bound) leaves the store stale, so
  // the next call tries again.
  HRESULT SetLength(std::int64_t frames, std::uint32_t channels);
  // Forces the next SetLength to start from zeros.
  void MarkStale() { length_ = -1; }
  // Memory for up to frames frames of the given channels, kept from now on,
  // so that no SetLength within it allocates; marks the store stale. False
  // when it cannot be had.
  bool Reserve(std::int64_t frames, std::uint32_t channels);

  std::int32_t Length() const { return length_ > 0 ? length_ : 0; }
  std::uint32_t Channels() const { return channels_; }
  // The stored frames, oldest first; null when the length is 0.
  const float* Oldest() const { return store_; }

  // True when no stored value is below or above 0.
  bool IsSilent() const;
  void Clear();
  // Appends frames of input, keeping only the newest Length() frames.
  void Push(const float* in, std::uint32_t frames);

 private:
  void Drop();

  std::int32_t length_ = 0;
  std::uint32_t channels_ = 0;
  // The store is the start of memory_ while the length is not 0.
  float* store_ = nullptr;
  std::unique_ptr<float[]> memory_;
  std::uint64_t held_ = 0;  // values memory_ holds
  bool reserved_ = false;   // memory_ was reserved and is kept for any shorter store
};

}  // namespace velmora::hallmere
