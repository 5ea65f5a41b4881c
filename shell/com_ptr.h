// The one owning pointer for reference-counted interfaces (COM's AddRef and
// Release), used by the modules, the hosts and the tests alike. It names no
// platform type, so it lives with the portable core.
#pragma once

#include <cstddef>
#include <utility>

namespace velmora {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference of its own to p.
  explicit ComPtr(T* p) : pointer_(p) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  // Takes over a reference the caller already owns.
  static ComPtr Adopt(T* p) {
    ComPtr result;
    result.pointer_ = p;
    return result;
  }
  // Adds a reference of its own.
  static ComPtr Share(T* p) { return ComPtr(p); }

  ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  void Reset() {
    if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
  }
  // For out-parameters: drops what is held and hands out the slot.
  T** Put() {
    Reset();
    return &pointer_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  T* Get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // Hands the reference to the caller.
  T* Detach() { return std::exchange(pointer_, nullptr); }

  // Another interface of the same object, or null.
  template <class U, class Iid>
  ComPtr<U> As(const Iid& iid) const {
    ComPtr<U> result;
    if (pointer_ != nullptr) pointer_->QueryInterface(iid, result.PutVoid());
    return result;
  }

 private:
  T* pointer_ = nullptr;
};

}  // namespace velmora
