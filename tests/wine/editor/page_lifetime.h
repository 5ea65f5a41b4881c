// A property page opened and closed many times, as a host's frame does:
// afterwards no window, GDI object or heap memory of its may be left, and
// the module can unload.
#pragma once

#include <windows.h>

#include "module_under_test.h"

namespace velmora::wine_test {

// Runs five warm-up cycles, then two hundred (every tenth activates twice),
// each with a paint and a timer tick, and checks what they left.
void ExpectPageCyclesLeaveNothing(const ModuleUnderTest& module, HMODULE handle,
                                  REFCLSID pageClass);

}  // namespace velmora::wine_test
