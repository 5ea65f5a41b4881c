// Playing a WAV file through a module's filter in a real graph: the
// platform's file source and wave parser where the filter takes what the
// parser offers, the DirectShow kit's source fed from the file otherwise,
// the filter, and the kit's sink writing the output.
#pragma once

#include <dshow.h>

#include <cstdint>
#include <string>

#include "shell/com_ptr.h"
#include "tools/dshow_kit/source.h"
#include "wav_file.h"

namespace velmora::host {

struct RenderReport {
  bool ownSource = false;  // the wave parser's format was refused, so ours fed the filter
};

// velmora-host's own source for a file of this format, in samples of
// framesPerSample frames.
ComPtr<dshow_kit::TestSource> MakeOwnSource(const WavFormat& format,
                                            std::uint32_t framesPerSample);

// Runs the graph to its end: from the platform's wave parser when
// blockFrames is 0, else from velmora-host's own source in samples of
// blockFrames frames. The output's writer is committed by the caller.
// Throws HostError when the graph cannot be built or fails.
RenderReport RenderThroughGraph(IBaseFilter* effect, const std::wstring& effectName,
                                const std::wstring& input, WavReader& reader, WavWriter& writer,
                                std::uint32_t blockFrames);

}  // namespace velmora::host
