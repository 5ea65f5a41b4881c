// What the test process holds, for lifetime tests: private bytes, the bytes
// in use on every heap, kernel handles, GDI slots and top-level windows.
#pragma once

#include <cstddef>

namespace velmora::wine_test {

// The process's private bytes. Wine (8.0) reports PrivateUsage as 0 and does
// not track allocations in the other counters either; there the committed
// private pages stand in, which is what PrivateUsage counts on Windows.
std::size_t PrivateBytes();

// Bytes in use in every heap of the process: finer than private bytes, so
// that a small leak per cycle shows.
std::size_t HeapBytesInUse();

// Kernel handles open in the process. Wine (8.0) counts none through
// GetProcessHandleCount; there the handle values that answer
// GetHandleInformation are counted.
std::size_t OpenHandles();

// The highest GDI handle slot that many new objects take: GetGuiResources
// counts nothing under Wine, but a leaked object keeps its slot, so after
// leaks the same number of new objects reaches higher.
unsigned HighestSlotOfNewGdiObjects();

// Top-level windows of this process, the USER objects a leak would leave.
int TopLevelWindowsOfThisProcess();

}  // namespace velmora::wine_test
