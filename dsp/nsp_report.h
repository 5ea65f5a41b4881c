// The one way the primitives tell about a bad argument: the condition's
// fixed text goes to the installed handler.
#pragma once

namespace velmora {

void NspReport(const char* condition);

}  // namespace velmora
