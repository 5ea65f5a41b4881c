// How much memory the test process holds, for lifetime tests: private
// bytes, and the bytes in use on every heap.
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

}  // namespace velmora::wine_test
