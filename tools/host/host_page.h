// A filter's property page in the platform's property frame, the way a
// host application shows it, on the calling thread (which must be in a
// single-threaded apartment): until the person closes the frame, or, for a
// screenshot, until the picture is taken.
#pragma once

#include <dshow.h>

#include <string>

#include "host_module.h"

namespace velmora::host {

class Player;

struct PageShow {
  std::wstring caption;      // the frame's title
  std::wstring screenshot;   // a PNG path, or empty to stay open
  double atSeconds = -1;     // into the player's stream, for the picture
};

// Throws HostError when the filter names no page, the frame cannot be
// shown, or the picture cannot be taken or saved.
void ShowPage(const LoadedFilter& loaded, const PageShow& show, const Player* player);

}  // namespace velmora::host
