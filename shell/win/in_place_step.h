// The in-place receive step shared by every filter that processes the input
// sample itself.
#pragma once

#include <dshow.h>

#include "shell/engine_call.h"
#include "shell/format.h"
#include "shell/win/transform_filter.h"

namespace velmora::win {

// The in-place receive step on a filter's pins: the engine works on the input
// sample's own buffer (16-bit samples through float scratch blocks), which is
// then delivered. When upstream marked its samples read-only the work is
// done on a copy in an output sample, which carries the input's times and
// flags. A flush that cut the sample short is reported as S_FALSE.
HRESULT ReceiveInPlaceOnPins(TransformFilter& filter, IMediaSample* sample, IEngineCall& engine,
                             const ConnectedFormat& format);

}  // namespace velmora::win
