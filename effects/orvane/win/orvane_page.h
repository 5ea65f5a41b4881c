// Orvane's property page: the editor's page over Orvane's panel.
#pragma once

#include <windows.h>

namespace velmora::orvane {

// The class table's creation function.
HRESULT CreateOrvanePage(REFIID iid, void** object);

}  // namespace velmora::orvane
