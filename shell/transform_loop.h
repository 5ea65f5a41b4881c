// The streaming steps of the plug-ins that write into output samples of
// their own: one input sample spread over as many output samples as needed,
// and the drain of the tail at end of stream.
#pragma once

#include "engine_call.h"
#include "format.h"
#include "media_sample.h"

namespace velmora {

// A drain gives up after this many engine errors in a row, so an error that
// repeats for ever cannot hold the streaming thread.
inline constexpr int kMaxDrainFailures = 8;

// Called once per input sample with its first output sample, before that is
// filled: a plug-in whose output layout can change while streaming marks the
// sample with its new type here.
class IFirstOutputHook {
 public:
  virtual HRESULT OnFirstOutput(IMediaBuffer& output) = 0;

 protected:
  ~IFirstOutputHook() = default;
};

HRESULT ReceiveSample(IMediaBuffer& input, IOutputPort& output, IEngineCall& engine,
                      const ConnectedFormat& inFormat, const ConnectedFormat& outFormat,
                      IFirstOutputHook* firstOutputHook = nullptr);

// The in-place step: the engine works on the input sample's own buffer, which
// is then delivered as the output sample. No tail.
HRESULT ReceiveInPlace(IMediaBuffer& sample, IOutputPort& output, IEngineCall& engine,
                       const ConnectedFormat& format);

HRESULT DrainToEndOfStream(IOutputPort& output, IEngineCall& engine,
                           const ConnectedFormat& inFormat, const ConnectedFormat& outFormat);

}  // namespace velmora
