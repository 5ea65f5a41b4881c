#include "tavelin_processor.h"

#include <algorithm>
#include <cstring>

namespace velmora::tavelin {

namespace {

// The engine counts frames in 32-bit signed integers.
constexpr std::uint32_t kMaxChunk = 1u << 30;

}  // namespace

void TavelinProcessor::SetInputFormat(const ConnectedFormat& format) {
  channels_.store(format.channels, std::memory_order_relaxed);
  engine_.SetSampleRate(static_cast<float>(format.sampleRate));
  engine_.Restart();
}

HRESULT TavelinProcessor::StartStreaming() {
  return engine_.Start() ? S_OK : kStartNotPrepared;
}

void TavelinProcessor::StopStreaming() { engine_.ResetMeter(); }

HRESULT TavelinProcessor::ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames,
                                       float* out, std::uint32_t* outFrames) {
  if (out == nullptr || outFrames == nullptr) return E_POINTER;
  if (in == nullptr || inFrames == nullptr) {
    *outFrames = 0;
    return kEngineTailEnded;
  }
  const std::int32_t channels = channels_.load(std::memory_order_relaxed);
  if (channels != 1 && channels != 2) return VFW_E_NOT_CONNECTED;

  const std::uint32_t frames = std::min(*inFrames, *outFrames);
  const auto width = static_cast<std::size_t>(channels);
  if (in != out) std::memmove(out, in, sizeof(float) * width * frames);

  std::uint32_t done = 0;
  bool reset = mode == kProcessFirst;
  while (done < frames) {
    const auto chunk = static_cast<std::int32_t>(std::min(frames - done, kMaxChunk));
    float* block = out + width * done;
    const std::int32_t processed =
        channels == 2 ? engine_.ProcessStereo(block, block + 1, chunk, 2, reset, false)
                      : engine_.ProcessMono(block, chunk, reset, false);
    done += static_cast<std::uint32_t>(processed);
    if (processed < chunk) break;
    reset = false;
  }
  *inFrames = done;
  *outFrames = done;
  return kEngineDone;
}

std::unique_ptr<TavelinProcessor> CreateProcessor() {
  return std::make_unique<TavelinProcessor>();
}

}  // namespace velmora::tavelin
