// A filter's property pages as a host sees them: the first page's size as
// the page reports it, and the page's own window inside a frame.
#pragma once

#include <ocidl.h>
#include <windows.h>

namespace velmora::win_ui {

// The first page's size, as the page itself reports it; zero when the
// object names no page or the page cannot be made.
SIZE PageSizeOf(IUnknown* object);
// The page's window inside a frame or host window: the outermost child
// whose client area has the page's size; null when there is none.
HWND FindPageWindow(HWND frame, SIZE pageSize);

}  // namespace velmora::win_ui
