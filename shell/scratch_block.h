// A float block the streaming thread sizes on first need and then reuses: it
// grows only when a larger block than any before arrives, which for a
// connection (fixed buffer sizes) is once. Failing to grow leaves what it
// had and reports no memory, so the caller fails the call with E_OUTOFMEMORY.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

namespace velmora {

class ScratchBlock {
 public:
  // Room for at least count floats, zero where it was newly made; null when
  // the room cannot be had.
  float* Reserve(std::size_t count) {
    if (count > capacity_ || !data_) {
      const std::size_t size = count > 0 ? count : 1;
      std::unique_ptr<float[]> grown(new (std::nothrow) float[size]());
      if (!grown) return nullptr;
      data_ = std::move(grown);
      capacity_ = size;
    }
    return data_.get();
  }
  void Free() {
    data_.reset();
    capacity_ = 0;
  }

 private:
  std::unique_ptr<float[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace velmora
