// Tavelin's property page: the compressors' page over Tavelin's panel.
#pragma once

#include <windows.h>

namespace velmora::tavelin {

// The class table's creation function.
HRESULT CreateTavelinPage(REFIID iid, void** object);

}  // namespace velmora::tavelin
