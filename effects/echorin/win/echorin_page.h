// Echorin's property page: the shared dialog page over Echorin's layout.
#pragma once

#include <windows.h>

namespace velmora::echorin {

// The class table's creation function.
HRESULT CreateEchorinPage(REFIID iid, void** object);

}  // namespace velmora::echorin
