#include "com_object.h"

namespace velmora::win {

namespace {
std::atomic<long> objects{0};
std::atomic<long> locks{0};
}  // namespace

ModuleObject::ModuleObject() {
  objects.fetch_add(1, std::memory_order_relaxed);
}
ModuleObject::~ModuleObject() {
  objects.fetch_sub(1, std::memory_order_release);
}

long ObjectCount() {
  return objects.load(std::memory_order_acquire);
}
long LockCount() {
  return locks.load(std::memory_order_acquire);
}

void LockModule(bool lock) {
  if (lock) {
    locks.fetch_add(1, std::memory_order_relaxed);
  } else {
    locks.fetch_sub(1, std::memory_order_release);
  }
}

}  // namespace velmora::win
