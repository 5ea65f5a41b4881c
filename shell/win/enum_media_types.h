// The IEnumMediaTypes a pin hands out: it lists whatever the pin's
// GetMediaType gives at each position, at the time of each call.
#pragma once

#include <windows.h>
#include <dshow.h>

namespace velmora::win {

class BasePin;

HRESULT CreateMediaTypeEnumerator(BasePin& pin, int position, IEnumMediaTypes** out);

}  // namespace velmora::win
