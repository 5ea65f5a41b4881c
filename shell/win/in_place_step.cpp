/*
 * Wraps the incoming sample and the filter's output pin in a port. It then processes either the
 * sample's own buffer or a copy in a delivery buffer, depending on the input pin's read-only flag.
 */
#include "shell/win/in_place_step.h"

#include <algorithm>
#include <cstring>

#include "shell/transform_loop.h"
#include "shell/win/input_pin.h"
#include "shell/win/output_pin.h"
#include "shell/win/sample_adapter.h"

namespace velmora::win {

HRESULT ReceiveInPlaceOnPins(TransformFilter& filter, IMediaSample* sample, IEngineCall& engine,
                             const ConnectedFormat& format) {
  SampleBuffer input(sample);
  OutputPort port(*filter.Output(), filter);
  HRESULT hr = S_OK;
  if (!filter.Input()->IsReadOnly()) {
    port.AllowDelivery(input);
    hr = ReceiveInPlace(input, port, engine, format);
    return FAILED(hr) && filter.IsFlushing() ? S_FALSE : hr;
  }
  // Upstream keeps its samples for itself: work on a copy in an output sample.
  MediaTime start = 0;
  MediaTime stop = 0;
  // Times are passed to the port only when the input has them; otherwise both pointers are null.
  const bool timed = SUCCEEDED(input.GetTime(&start, &stop));
  IMediaBuffer* copy = nullptr;
  hr = port.GetDeliveryBuffer(&copy, timed ? &start : nullptr, timed ? &stop : nullptr);
  if (FAILED(hr)) return filter.IsFlushing() ? S_FALSE : hr;
  // A negative data length counts as 0, so an empty sample gives an empty copy and skips memcpy.
  const std::int32_t length = std::max(input.ActualDataLength(), 0);
  // A sample too large for the delivery buffer (4096 bytes into 2048, say), or one with a length
  // but no data, gives the buffer back and reports an overflow.
  if (length > copy->Size() || (length > 0 && input.Data() == nullptr)) {
    port.ReleaseBuffer(copy);
    return VFW_E_BUFFER_OVERFLOW;
  }
  if (length > 0) std::memcpy(copy->Data(), input.Data(), static_cast<std::size_t>(length));
  copy->SetActualDataLength(length);
  // The allocator takes times as a hint only; the sample carries them.
  if (timed) copy->SetTime(&start, &stop);
  copy->SetSyncPoint(input.IsSyncPoint());
  copy->SetDiscontinuity(input.IsDiscontinuity());
  MediaTime mediaStart = 0;
  MediaTime mediaStop = 0;
  if (SUCCEEDED(input.GetMediaTime(&mediaStart, &mediaStop))) {
    copy->SetMediaTime(&mediaStart, &mediaStop);
  }
  hr = ReceiveInPlace(*copy, port, engine, format);
  // The copy goes back to the port after ReceiveInPlace whatever it returned.
  port.ReleaseBuffer(copy);
  return FAILED(hr) && filter.IsFlushing() ? S_FALSE : hr;
}

}  // namespace velmora::win
