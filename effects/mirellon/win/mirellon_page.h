// Mirellon's property page: the shared dialog page over Mirellon's layout,
// with its curve display and its clip lamp's notifications and timer.
#pragma once

#include <windows.h>

namespace velmora::mirellon {

// The class table's creation function.
HRESULT CreateMirellonPage(REFIID iid, void** object);

}  // namespace velmora::mirellon
