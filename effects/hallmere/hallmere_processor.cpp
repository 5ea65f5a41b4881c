#include "effects/hallmere/hallmere_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/hallmere/hallmere_fields.h"
#include "shell/silent_input.h"

namespace velmora::hallmere {

namespace {

// Copies the input into stereo output (a mono sample goes to both channels).
void CopyToStereo(const float* in, float* out, std::uint32_t frames, std::uint32_t channels) {
  if (channels == 2) {
    std::memcpy(out, in, sizeof(float) * 2 * frames);
    return;
  }
  for (std::uint32_t i = 0; i < frames; ++i) out[2 * i] = out[2 * i + 1] = in[i];
}

// Peak of the input times the input gain, each product rounded to a float.
float ScaledPeak(const float* in, std::size_t count, double gain) {
  float maximum = 0;
  float minimum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<float>(static_cast<double>(in[i]) * gain);
    maximum = v > maximum ? v : maximum;
    minimum = v < minimum ? v : minimum;
  }
  const float extremes[2] = {maximum, minimum};
  return MeasurePeak(extremes, 2);
}

// Zero for the gate: anything that is neither below nor above 0.
bool AllZero(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (values[i] < 0.0f || values[i] > 0.0f) return false;
  }
  return true;
}

bool AllBelowSilence(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!(values[i] > -kSilenceLevel && values[i] < kSilenceLevel)) return false;
  }
  return true;
}

bool TailEnded(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const double v = values[i];
    if (std::isfinite(v) && std::fabs(v) > kTailLevel) return false;
  }
  return true;
}

}  // namespace

std::uint32_t HallmereProcessor::SampleRate() const {
  const ConnectedFormat* input = core_.Format(0);
  return input != nullptr ? input->sampleRate : 0;
}

std::uint32_t HallmereProcessor::InputChannels() const {
  const ConnectedFormat* input = core_.Format(0);
  return input != nullptr && input->channels == 1 ? 1 : 2;
}

HRESULT HallmereProcessor::ApplyParameters(const std::int32_t* block, ProcessMode mode) {
  const std::uint32_t rate = SampleRate();
  const std::uint32_t channels = InputChannels();
  bypass_ = block[kBypass] != 0;
  engine_.SetParameters(block);

  if (mode == kProcessFirst) predelay_.MarkStale();
  const std::int64_t predelay = static_cast<std::int64_t>(block[kPredelay]) * rate / 1000;
  HRESULT hr = predelay_.SetLength(predelay, channels);
  if (SUCCEEDED(hr)) hr = engine_.RebuildNetwork(block[kBits], block[kRoomSize], mode, rate);
  ready_ = SUCCEEDED(hr);
  preparedRate_ = rate;
  preparedChannels_ = channels;
  return hr;
}

HRESULT HallmereProcessor::StartStreaming() {
  silent_ = false;
  if (reserve_) {
    // Without the room, a change of setting allocates as it always has.
    const EffectDescriptor& d = core_.Descriptor();
    engine_.Reserve(d.fields[kRoomSize].maximum, SampleRate());
    predelay_.Reserve(static_cast<std::int64_t>(d.fields[kPredelay].maximum) * SampleRate() / 1000,
                      InputChannels());
  }
  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  const HRESULT hr = ApplyParameters(snapshot.values.data(), kProcessFirst);
  predelay_.Clear();
  core_.NotifyWindows(kStreamNotification);
  meter_.Start(SampleRate());
  return hr;
}

void HallmereProcessor::StopStreaming() {
  core_.NotifyWindows(kStreamNotification);
  engine_.FreeNetwork();
}

HRESULT HallmereProcessor::RunBlock(const float* source, float* out, std::uint32_t frames,
                                    std::uint32_t channels) {
  const bool stereo = channels == 2;
  const auto delay = static_cast<std::uint32_t>(predelay_.Length());
  if (delay == 0) return engine_.RunNetwork(source, out, frames, stereo);

  // The oldest stored frames come out first, then the front of this block;
  // the dry signal is always this block's own input.
  const std::uint32_t fromStore = std::min(delay, frames);
  HRESULT hr = engine_.RunNetworkDelayed(predelay_.Oldest(), source, out, fromStore, stereo);
  if (FAILED(hr)) return hr;
  hr = engine_.RunNetworkDelayed(source, source + std::size_t{fromStore} * channels,
                                 out + 2 * std::size_t{fromStore}, frames - fromStore, stereo);
  if (FAILED(hr)) return hr;
  predelay_.Push(source, frames);
  return S_OK;
}

HRESULT HallmereProcessor::ProcessReverbBlock(ProcessMode mode, const float* in,
                                              std::uint32_t* inFrames, float* out,
                                              std::uint32_t* outFrames) {
  if (out == nullptr || outFrames == nullptr) return E_POINTER;

  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  if (snapshot.changed || !ready_ || !engine_.Built() || SampleRate() != preparedRate_ ||
      InputChannels() != preparedChannels_) {
    const HRESULT hr = ApplyParameters(snapshot.values.data(), mode);
    if (FAILED(hr)) return hr;
  }

  const bool hasInput = in != nullptr && inFrames != nullptr;
  const std::uint32_t frames = hasInput ? std::min(*inFrames, *outFrames) : *outFrames;
  const std::uint32_t channels = InputChannels();
  const std::size_t inValues = std::size_t{frames} * channels;
  const std::size_t outValues = 2 * std::size_t{frames};

  if (bypass_) {
    // No tail in bypass, and nothing but the copy is touched.
    if (mode == kProcessDrain) {
      *outFrames = 0;
      if (inFrames != nullptr) *inFrames = 0;
      return kEngineTailEnded;
    }
    if (hasInput) {
      CopyToStereo(in, out, frames, channels);
    } else {
      std::fill_n(out, outValues, 0.0f);
    }
    *outFrames = frames;
    if (hasInput) *inFrames = frames;
    return kEngineDone;
  }

  // Draining reads silence, a chunk of the constant block at a time.
  const float* source = hasInput ? in : kSilentInput;
  const std::size_t sourceValues =
      hasInput ? inValues : std::min(std::size_t{frames}, std::size_t{kSilentFrames}) * channels;

  // Meters run only for a visible panel: the one in the highest slot that
  // still holds a window. A source other than In or Out measures nothing.
  WindowHandle window = core_.LiveMeterWindow(snapshot);
  if (window != 0 && !core_.Port().IsWindowVisible(window)) window = 0;
  const std::int32_t meterSource = window != 0 ? core_.MeterSource() : -1;
  const bool post = window != 0 && meter_.Count(frames);
  if (meterSource == kMeterIn) {
    meter_.HoldAndPost(ScaledPeak(source, sourceValues, engine_.InputGain()), post, core_.Port(),
                       window);
  }

  // Silence in, a dead tail and an empty pre-delay: the network is held
  // cleared and the output is exact zeros. A silent output alone does not
  // prove the tail dead: a sound that has just entered the network takes a
  // while to reach the taps, so the network itself must have died away too.
  const bool gated = silent_ && mode != kProcessDrain && hasInput && AllZero(in, inValues) &&
                     predelay_.IsSilent() && engine_.Quiet(kSilenceLevel);
  if (gated) {
    predelay_.Clear();
    engine_.ClearNetwork();
    std::fill_n(out, outValues, 0.0f);
  } else {
    const HRESULT hr =
        hasInput ? RunBlock(in, out, frames, channels)
                 : ForSilentChunks(frames, [&](std::uint32_t first, std::uint32_t count) {
                     return RunBlock(kSilentInput, out + 2 * std::size_t{first}, count, channels);
                   });
    if (FAILED(hr)) return hr;
  }

  if (meterSource == kMeterOut) {
    meter_.HoldAndPost(MeasurePeak(out, outValues), post, core_.Port(), window);
  }

  HRESULT result = kEngineDone;
  if (mode == kProcessDrain && TailEnded(out, outValues)) result = kEngineTailEnded;

  silent_ = gated || AllBelowSilence(out, outValues);

  *outFrames = frames;
  if (hasInput) *inFrames = frames;
  return result;
}

std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core) {
  return std::make_unique<HallmereProcessor>(core);
}

}  // namespace velmora::hallmere
