/*
 * Runs the delay engine for the host one block at a time. StartStreaming can reserve line room for
 * the longest time any range allows, then prepares the engine from a first snapshot, resets the
 * tone states and starts the meter; StopStreaming frees the engine. Each ProcessFloat call takes a
 * snapshot and prepares the engine again when it changed or the engine is not ready. It then
 * passes input through in bypass, or has the engine write stereo output, reading silence when no
 * input is given. linesCleared_ makes bypass clear the lines once per bypassed stretch, and the
 * chosen meter reads the scaled input, the delay taps or the output.
 */
#include "echorin_processor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "echorin_fields.h"
#include "shell/silent_input.h"

namespace velmora::echorin {

namespace {

// Only a count of 1 or 2 is taken from the format; a missing format or any other count gives the
// fallback.
std::uint32_t Channels(const ConnectedFormat* format, std::uint32_t fallback) {
  return format != nullptr && (format->channels == 1 || format->channels == 2) ? format->channels
                                                                               : fallback;
}

// Copies the input into stereo output (a mono sample goes to both channels).
void CopyToStereo(const float* in, float* out, std::uint32_t frames, std::uint32_t inChannels) {
  if (inChannels == 2) {
    std::memcpy(out, in, sizeof(float) * 2 * frames);
    return;
  }
  for (std::uint32_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Peak of the input times the direct gain, as the stereo block it feeds.
float ScaledPeak(const float* in, std::size_t count, double gain) {
  // Both start at 0, so the pair always spans 0. Each product is rounded to float before it is
  // compared.
  float maximum = 0;
  float minimum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<float>(in[i] * gain);
    maximum = v > maximum ? v : maximum;
    minimum = v < minimum ? v : minimum;
  }
  const float pair[2] = {maximum, minimum};
  return MeasurePeak(pair, 2);
}

}  // namespace

HRESULT EchorinProcessor::Prepare(const std::int32_t* block, ProcessMode mode) {
  const ConnectedFormat* input = core_.Format(0);
  return engine_.Prepare(block, mode, input != nullptr ? input->sampleRate : 0);
}

HRESULT EchorinProcessor::StartStreaming() {
  if (reserve_) {
    const ConnectedFormat* format = core_.Format(0);
    const EffectDescriptor& d = core_.Descriptor();
    std::int32_t longest = 0;
    for (const int time : {kLeftTime, kRightTime}) {
      const int range = time == kLeftTime ? kLeftRange : kRightRange;
      // This keeps the largest EffectiveTime of the time field's maximum over every range from the
      // range field's minimum to its maximum.
      for (std::int32_t r = d.fields[range].minimum; r <= d.fields[range].maximum; ++r) {
        longest = std::max(longest, EffectiveTime(d.fields[time].maximum, r));
      }
    }
    // Without the room, a change of time allocates as it always has.
    engine_.Reserve(longest, format != nullptr ? format->sampleRate : 0);
  }
  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  const HRESULT hr = Prepare(snapshot.values.data(), kProcessFirst);
  core_.NotifyWindows(kStreamNotification);
  engine_.ResetToneStates();
  const ConnectedFormat* input = core_.Format(0);
  meter_.Start(input != nullptr ? input->sampleRate : 0);
  linesCleared_ = false;
  return hr;
}

void EchorinProcessor::StopStreaming() {
  core_.NotifyWindows(kStreamNotification);
  engine_.Free();
}

HRESULT EchorinProcessor::ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames,
                                       float* out, std::uint32_t* outFrames) {
  if (out == nullptr || outFrames == nullptr) return E_POINTER;
  // A first block drops an earlier clear, so a bypass from the stream's start clears the lines
  // again.
  if (mode == kProcessFirst) linesCleared_ = false;

  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  if (snapshot.changed || !engine_.Ready()) {
    const HRESULT hr = Prepare(snapshot.values.data(), mode);
    if (FAILED(hr)) return hr;
  }

  const bool bypass = engine_.Bypass();
  // In bypass, a drain ends at once with no frames.
  if (bypass && mode == kProcessDrain) {
    *outFrames = 0;
    return kEngineTailEnded;
  }

  const bool hasInput = in != nullptr && inFrames != nullptr;
  // With input, the block is limited by both counts; without input, the whole output is filled.
  const std::uint32_t frames = hasInput ? std::min(*inFrames, *outFrames) : *outFrames;
  const std::uint32_t inChannels = Channels(core_.Format(0), 2);

  // Draining reads silence, a chunk of the constant block at a time.
  const float* source = hasInput ? in : kSilentInput;
  const std::size_t sourceValues =
      hasInput ? std::size_t{frames} * inChannels
               : std::min(std::size_t{frames}, std::size_t{kSilentFrames}) * inChannels;

  // Meters run only while a panel window is alive to see them.
  const WindowHandle window = core_.LiveMeterWindow(snapshot);
  // -1 matches no meter source, so without a window no meter is fed and taps stays null.
  const std::int32_t meterSource = window != 0 ? core_.MeterSource() : -1;
  bool post = false;
  float* taps = nullptr;
  if (window != 0) {
    post = meter_.Count(frames);
    if (meterSource == kMeterIn) {
      const float peak =
          ScaledPeak(source, sourceValues, engine_.DirectGain());
      meter_.HoldAndPost(peak, post, core_.Port(), window);
    } else if (meterSource == kMeterDelay) {
      taps = taps_.Reserve(std::size_t{frames} * 2);
      // This returns before any output is written.
      if (taps == nullptr) return E_OUTOFMEMORY;
    }
  }

  if (bypass) {
    if (hasInput) {
      CopyToStereo(in, out, frames, inChannels);
    } else {
      std::fill_n(out, std::size_t{frames} * 2, 0.0f);
    }
    // The lines are not read: the Delay meter measures silence.
    if (taps != nullptr) std::fill(taps, taps + std::size_t{frames} * 2, 0.0f);
    // Only the first bypassed block clears the lines; leaving bypass resets the mark, so a later
    // bypass clears them again.
    if (!linesCleared_) {
      engine_.Clear();
      linesCleared_ = true;
    }
  } else {
    linesCleared_ = false;
    if (hasInput) {
      engine_.Process(source, out, frames, inChannels, taps);
    } else {
      // Each chunk's first frame offsets its output and taps, while every chunk reads from the
      // start of kSilentInput.
      ForSilentChunks(frames, [&](std::uint32_t first, std::uint32_t count) {
        engine_.Process(kSilentInput, out + 2 * std::size_t{first}, count, inChannels,
                        taps != nullptr ? taps + 2 * std::size_t{first} : nullptr);
        return S_OK;
      });
    }
  }

  // taps is non-null here: kMeterDelay is chosen only with a live window, and a failed reservation
  // has already returned.
  if (meterSource == kMeterDelay) {
    meter_.HoldAndPost(MeasurePeak(taps, std::size_t{frames} * 2), post, core_.Port(), window);
  }

  HRESULT result = kEngineDone;
  // Outside draining, the result is always kEngineDone.
  if (mode == kProcessDrain && engine_.TailFinished()) result = kEngineTailEnded;

  if (meterSource == kMeterOut) {
    meter_.HoldAndPost(MeasurePeak(out, std::size_t{frames} * 2), post, core_.Port(), window);
  }

  *outFrames = frames;
  if (hasInput) *inFrames = frames;
  return result;
}

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core) {
  return std::make_unique<EchorinProcessor>(core);
}

}  // namespace velmora::echorin
