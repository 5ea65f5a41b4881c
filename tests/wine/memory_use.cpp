/*
 * Measures what the test process holds through Win32 queries, falling back where a counter reads
 * zero: private bytes from GetProcessMemoryInfo or a VirtualQuery walk, heap bytes by walking
 * every process heap, handles from GetProcessHandleCount or by probing handle values. GDI slots
 * come from allocating and deleting brushes, and windows from EnumWindows. Each function stands
 * alone and keeps no state between calls.
 */
#include "memory_use.h"

// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace velmora::wine_test {

namespace {

// Committed private pages, walked with VirtualQuery.
std::size_t CommittedPrivateBytes() {
  // Walks the address space region by region from address zero; it ends when VirtualQuery stops
  // answering past the last region, or when `next` fails to advance because the size wrapped the
  // address.
  std::size_t total = 0;
  MEMORY_BASIC_INFORMATION region{};
  const BYTE* address = nullptr;
  while (VirtualQuery(address, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const BYTE* next = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
    if (next <= address) break;
    address = next;
  }
  return total;
}

}  // namespace

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  // A zero PrivateUsage is taken as unreported, and the committed private pages are counted
  // instead.
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : CommittedPrivateBytes();
}

std::size_t HeapBytesInUse() {
  // Sized with 16 spare slots in case heaps appear between the two calls; GetProcessHeaps returns
  // the total even when the buffer is too small, so the loop is also bounded by the vector's size.
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  const DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  std::size_t total = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    PROCESS_HEAP_ENTRY entry{};
    // The lock keeps other threads from changing the heap during the walk; a zeroed entry, with
    // lpData null, starts HeapWalk at the first entry.
    HeapLock(heaps[i]);
    while (HeapWalk(heaps[i], &entry)) {
      // Only busy entries count, so free blocks and the heap's own region records add nothing.
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
    }
    HeapUnlock(heaps[i]);
  }
  return total;
}

std::size_t OpenHandles() {
  DWORD counted = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &counted) && counted != 0) return counted;
  std::size_t open = 0;
  // Probes every multiple of 4 from 4 below 0x10000, 16383 values in all; handles at 0x10000 or
  // above are not counted.
  for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++open;
  }
  return open;
}

unsigned HighestSlotOfNewGdiObjects() {
  std::vector<HGDIOBJ> objects;
  unsigned highest = 0;
  for (int i = 0; i < 3000; ++i) {
    HGDIOBJ brush = CreateSolidBrush(RGB(i % 256, 0, 0));
    if (brush == nullptr) break;
    objects.push_back(brush);
    // The low 16 bits of each brush handle are taken as its slot; the highest over up to 3000
    // brushes is the result.
    highest = std::max(highest, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(brush) & 0xFFFF));
  }
  for (HGDIOBJ brush : objects) DeleteObject(brush);
  // Every brush must be gone after DeleteObject, so the probe itself leaves no slot taken.
  for (HGDIOBJ brush : objects) EXPECT_EQ(GetObjectType(brush), 0u);
  return highest;
}

int TopLevelWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM counted) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace velmora::wine_test
