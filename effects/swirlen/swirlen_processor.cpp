/*
 * Runs Swirlen behind the shell's processor interface. On start it turns off an open panel's clip
 * lamp, resets the output-type follower and the engine, prepares the band analyser and applies a
 * parameter snapshot. Each block reads the connected formats again, reapplies the parameters when
 * the snapshot changed or the engine is not ready, and runs either the phaser or a plain copy. It
 * then analyses the output bands and posts the clip and level messages to a visible panel.
 * BeginInputSample runs before each input sample's output, so a channel change lands in the core's
 * output format, which CurrentLayout reads on every block.
 */
#include "effects/swirlen/swirlen_processor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "effects/swirlen/swirlen_fields.h"

namespace velmora::swirlen {

namespace {

bool UsableChannels(std::uint32_t channels) { return channels == 1 || channels == 2; }

// Bypass: the input as it is, a mono value to both channels of a stereo
// output (and a stereo frame to a mono output as its mean).
void CopyThrough(const float* in, float* out, std::uint32_t frames, bool stereoIn,
                 bool stereoOut) {
  if (stereoIn == stereoOut) {
    // memmove, because the output buffer may be the input buffer.
    std::memmove(out, in, sizeof(float) * frames * (stereoIn ? 2 : 1));
  } else if (stereoOut) {
    // Backwards, so a buffer shared with the input is read before it is
    // overwritten.
    for (std::uint32_t i = frames; i-- > 0;) out[2 * i] = out[2 * i + 1] = in[i];
  } else {
    // Forwards order works here: out[i] is written only after in[2i] and in[2i+1] have been read,
    // and later frames read from higher indices. The mean is taken in double: 0.5 and -0.25 give
    // 0.125.
    for (std::uint32_t i = 0; i < frames; ++i) {
      out[i] = static_cast<float>((static_cast<double>(in[2 * i]) + in[2 * i + 1]) * 0.5);
    }
  }
}

std::array<WindowHandle, 2> Windows(const std::array<WindowSlot, 2>& slots) {
  return {slots[0].window, slots[1].window};
}

}  // namespace

SwirlenProcessor::~SwirlenProcessor() {
  if (const WindowHandle panel = OpenPanel()) {
    core_.Port().PostMessage(panel, kStreamNotification, 0, 0);
  }
}

// Slot 1 is tried first. A live but hidden window there gives 0 without slot 0 being looked at.
WindowHandle SwirlenProcessor::OpenPanel(const std::array<WindowHandle, 2>& windows) {
  IWindowPort& port = core_.Port();
  for (int i = 1; i >= 0; --i) {
    const WindowHandle w = windows[i];
    if (w != 0 && port.IsWindow(w)) return port.IsWindowVisible(w) ? w : 0;
  }
  return 0;
}

WindowHandle SwirlenProcessor::OpenPanel() { return OpenPanel(Windows(core_.WindowSlots())); }

// On failure the layout is left untouched. The rate check keeps the cast to int32 from
// overflowing.
HRESULT SwirlenProcessor::CurrentLayout(Layout* layout) const {
  const ConnectedFormat* input = core_.Format(0);
  const ConnectedFormat* output = core_.Format(1);
  if (input == nullptr || output == nullptr) return VFW_E_NOT_CONNECTED;
  // The output format in force now: a host that changes the output type
  // while streaming records the new one there before the block.
  const std::uint32_t outChannels = output->channels;
  const auto maxRate = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
  if (!UsableChannels(input->channels) || !UsableChannels(outChannels) ||
      input->sampleRate == 0 || input->sampleRate > maxRate) {
    return E_UNEXPECTED;
  }
  *layout = {input->channels, outChannels, static_cast<std::int32_t>(input->sampleRate)};
  return S_OK;
}

// The follower is stopped and the engine started before the format check, so a failed start still
// leaves both reset.
HRESULT SwirlenProcessor::StartStreaming() {
  if (const WindowHandle panel = OpenPanel()) {
    core_.Port().PostMessage(panel, kClipOffNotification, 0, 0);
  }
  follower_.Stop();
  engine_.Start();
  Layout layout{};
  const HRESULT hr = CurrentLayout(&layout);
  if (FAILED(hr)) return hr;
  follower_.Start(*core_.Format(0), *core_.Format(1));
  analyser_.SetSampleRate(layout.sampleRate);
  BandAnalyser::PrepareTransform();

  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  // The first block thus starts from the current settings at the input's rate.
  engine_.ApplyPhaserParameters(snapshot.values.data(), kProcessFirst, layout.sampleRate);
  return S_OK;
}

void SwirlenProcessor::StopStreaming() {
  if (const WindowHandle panel = OpenPanel()) {
    core_.Port().PostMessage(panel, kStreamNotification, 0, 0);
  }
  follower_.Stop();
}

OutputTypeDecision SwirlenProcessor::BeginInputSample() {
  // Starts at 1, the Stereo field's default.
  std::int32_t stereo = 1;
  core_.Get(kStereo, &stereo);
  const OutputTypeDecision decision = follower_.Decide(stereo);
  // The new layout is the output format from here on, for the engine too.
  if (decision.attachType && decision.format.channels != 0) core_.SetFormat(1, decision.format);
  return decision;
}

HRESULT SwirlenProcessor::ProcessFloat(ProcessMode mode, const float* in,
                                       std::uint32_t* inFrames, float* out,
                                       std::uint32_t* outFrames) {
  if (out == nullptr || outFrames == nullptr) return E_POINTER;
  if (mode == kProcessDrain) {
    *outFrames = 0;
    if (inFrames != nullptr) *inFrames = 0;
    return kEngineTailEnded;
  }
  // The input is needed only outside a drain.
  if (in == nullptr || inFrames == nullptr) return E_POINTER;
  Layout layout{};
  const HRESULT hr = CurrentLayout(&layout);
  if (FAILED(hr)) return hr;
  return ProcessPhaserBlock(mode, layout, in, inFrames, out, outFrames);
}

HRESULT SwirlenProcessor::ProcessPhaserBlock(ProcessMode mode, const Layout& layout,
                                             const float* in, std::uint32_t* inFrames,
                                             float* out, std::uint32_t* outFrames) {
  // The snapshot is taken on every block, and parameters are applied only when it changed or when
  // the engine is not ready.
  const ParameterSnapshot snapshot = core_.TakeSnapshot();
  if (snapshot.changed || !engine_.Ready()) {
    engine_.ApplyPhaserParameters(snapshot.values.data(), mode, layout.sampleRate);
  }
  if (analyser_.SampleRate() != layout.sampleRate) analyser_.SetSampleRate(layout.sampleRate);

  // 512 input frames with room for 256 output frames process 256, and both counts report 256.
  const std::uint32_t frames = std::min(*inFrames, *outFrames);
  const bool stereoIn = layout.inChannels == 2;
  const bool stereoOut = layout.outChannels == 2;
  // The panel is looked up in the windows captured with this snapshot.
  const WindowHandle panel = OpenPanel(snapshot.windows);

  // Bypass copies without clipping checks, so no clip is reported.
  if (engine_.Bypass()) {
    CopyThrough(in, out, frames, stereoIn, stereoOut);
  } else if (engine_.RunPhaser(out, in, frames, stereoIn, stereoOut) && panel != 0) {
    core_.Port().PostMessage(panel, kClipNotification, 0, 0);
  }

  // The output is analysed after the phaser or the copy, so the rings show what leaves the effect.
  analyser_.Analyse(out, frames, layout.outChannels);
  if (panel != 0) {
    // The message carries the address of the analyser's band levels as its last argument.
    const auto levels = reinterpret_cast<std::intptr_t>(analyser_.BandLevels().data());
    core_.Port().PostMessage(panel, kPeakNotification, 0, levels);
  }

  *inFrames = frames;
  *outFrames = frames;
  return S_OK;
}

// The processor keeps a reference to core, so the core must outlive it.
std::unique_ptr<IEffectProcessor> CreateProcessor(EffectCore& core) {
  return std::make_unique<SwirlenProcessor>(core);
}

}  // namespace velmora::swirlen
