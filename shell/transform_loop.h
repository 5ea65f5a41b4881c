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

HRESULT ReceiveSample(IMediaBuffer& input, IOutputPort& output, IEngineCall& engine,
                      const ConnectedFormat& inFormat, const ConnectedFormat& outFormat);

HRESULT DrainToEndOfStream(IOutputPort& output, IEngineCall& engine,
                           const ConnectedFormat& inFormat, const ConnectedFormat& outFormat);

}  // namespace velmora
