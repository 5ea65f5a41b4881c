// The IEnumPins a filter hands out over its pins, by index.
#pragma once

#include <windows.h>
#include <dshow.h>

namespace velmora::win {

class TransformFilter;

HRESULT CreatePinEnumerator(TransformFilter& filter, int position, IEnumPins** out);

}  // namespace velmora::win
