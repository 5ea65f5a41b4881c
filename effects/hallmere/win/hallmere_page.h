// Hallmere's property page: the shared dialog page over Hallmere's layout.
#pragma once

#include <windows.h>

namespace velmora::hallmere {

// The class table's creation function.
HRESULT CreateHallmerePage(REFIID iid, void** object);

}  // namespace velmora::hallmere
