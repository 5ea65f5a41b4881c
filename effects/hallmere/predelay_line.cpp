#include "effects/hallmere/predelay_line.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "shell/sample_buffer.h"

namespace velmora::hallmere {

HRESULT PredelayLine::SetLength(std::int64_t requested, std::uint32_t channels) {
  // A length past 32 bits is no real rate's: it cannot be had.
  if (requested > std::numeric_limits<std::int32_t>::max()) {
    Drop();
    length_ = -1;
    channels_ = channels;
    return E_OUTOFMEMORY;
  }
  const auto frames = static_cast<std::int32_t>(std::max<std::int64_t>(requested, 0));
  if (frames == length_ && channels == channels_) return S_OK;
  store_ = nullptr;
  length_ = frames;
  channels_ = channels;
  if (frames == 0) return S_OK;
  const std::uint64_t values = static_cast<std::uint64_t>(frames) * channels;
  // Reserved memory holds any shorter store; otherwise a store is as long
  // as its length, so that a long pre-delay once set is not held for good.
  if (memory_ && (reserved_ ? held_ >= values : held_ == values)) {
    std::fill_n(memory_.get(), values, 0.0f);
  } else {
    Drop();
    memory_ = NewZeroedSamples<float>(values);
    if (!memory_) {
      length_ = -1;
      return E_OUTOFMEMORY;
    }
    held_ = values;
  }
  store_ = memory_.get();
  return S_OK;
}

bool PredelayLine::Reserve(std::int64_t frames, std::uint32_t channels) {
  length_ = -1;
  store_ = nullptr;
  const std::uint64_t values = static_cast<std::uint64_t>(std::max<std::int64_t>(frames, 1)) * channels;
  if (memory_ && held_ >= values) return reserved_ = true;
  Drop();
  memory_ = NewZeroedSamples<float>(values);
  held_ = memory_ ? values : 0;
  reserved_ = memory_ != nullptr;
  return reserved_;
}

void PredelayLine::Drop() {
  store_ = nullptr;
  memory_.reset();
  held_ = 0;
}

bool PredelayLine::IsSilent() const {
  const float* values = store_;
  const std::size_t count = static_cast<std::size_t>(Length()) * channels_;
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] < 0.0f || values[i] > 0.0f) return false;
  }
  return true;
}

void PredelayLine::Clear() {
  if (store_) std::fill_n(store_, static_cast<std::size_t>(Length()) * channels_, 0.0f);
}

void PredelayLine::Push(const float* in, std::uint32_t frames) {
  if (!store_) return;
  const auto length = static_cast<std::size_t>(length_);
  const std::size_t stride = channels_;
  if (frames < length) {
    // Shift the older frames to the front, then append the whole input.
    const std::size_t keep = length - frames;
    std::memmove(store_, store_ + frames * stride, keep * stride * sizeof(float));
    std::memcpy(store_ + keep * stride, in, frames * stride * sizeof(float));
  } else {
    std::memcpy(store_, in + (frames - length) * stride, length * stride * sizeof(float));
  }
}

}  // namespace velmora::hallmere
