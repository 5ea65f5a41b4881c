// Reference counting and the module's counts of live objects and server
// locks, which DllCanUnloadNow reads. Each module links its own copy, so the
// counts are per module.
#pragma once

#include <windows.h>

#include <atomic>

namespace velmora::win {

long ObjectCount();
long LockCount();
void LockModule(bool lock);

// Counts itself among the module's live objects from construction to
// destruction. Every separately allocated COM object of the module derives
// from it; parts that share an owner's lifetime (pins) do not.
class ModuleObject {
 protected:
  ModuleObject();
  ~ModuleObject();

 public:
  ModuleObject(const ModuleObject&) = delete;
  ModuleObject& operator=(const ModuleObject&) = delete;
};

// A COM reference count that starts at one: the creator's reference.
class RefCount {
 public:
  ULONG Increment() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Release order: the last decrement must see every write made before the
  // other references went away.
  ULONG Decrement() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

 private:
  std::atomic<ULONG> count_{1};
};

}  // namespace velmora::win
