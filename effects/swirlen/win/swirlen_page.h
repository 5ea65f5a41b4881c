// Swirlen's property page: the shared dialog page over Swirlen's layout.
#pragma once

#include <windows.h>

namespace velmora::swirlen {

// The class table's creation function.
HRESULT CreateSwirlenPage(REFIID iid, void** object);

}  // namespace velmora::swirlen
