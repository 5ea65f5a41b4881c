/*
 * Runs a plug-in's processor directly on a core set up like a running filter's, so tests can
 * compare a filter's buffers with what the engine alone yields. The constructor fills the core's
 * parameters and both formats before creating the processor and starting streaming. Receive, Drain
 * and the in-place calls all use that one processor and size buffers from the stored formats, so
 * SetOutput must come before any call meant to use a new output layout.
 */
#include "processor_model.h"

#include "shell/engine_call.h"

namespace velmora::wine_test {

ConnectedFormat FloatFormat(std::uint16_t channels, std::uint32_t rate) {
  ConnectedFormat format;
  format.formatTag = kFormatTagFloat;
  format.channels = channels;
  format.sampleRate = rate;
  format.bitsPerSample = 32;
  // Four bytes per float per channel; e.g. 2 channels at 48000 Hz give blockAlign 8 and 384000
  // bytes per second.
  format.blockAlign = static_cast<std::uint16_t>(4 * channels);
  format.avgBytesPerSecond = rate * format.blockAlign;
  return format;
}

ProcessorModel::ProcessorModel(const EffectDescriptor& descriptor, CreateFn create,
                               const std::vector<int>& block, const ConnectedFormat& input,
                               const ConnectedFormat& output)
    : core_(descriptor, windows_), input_(input), output_(output) {
  // Block entries beyond the descriptor's field count are dropped, and missing ones stay 0.
  std::vector<std::int32_t> values(descriptor.FieldCount(), 0);
  for (std::size_t i = 0; i < values.size() && i < block.size(); ++i) values[i] = block[i];
  core_.SetParameters(values.data());
  // Slot 0 is the input format and slot 1 the output; both are set before create, so the processor
  // sees them.
  core_.SetFormat(0, input);
  core_.SetFormat(1, output);
  processor_ = create(core_);
  // A null processor leaves StartResult at E_OUTOFMEMORY.
  started_ = processor_ ? processor_->StartStreaming() : E_OUTOFMEMORY;
}

void ProcessorModel::SetOutput(const ConnectedFormat& output) {
  output_ = output;
  core_.SetFormat(1, output);
}

std::vector<std::vector<float>> ProcessorModel::Receive(const std::vector<float>& input,
                                                        bool discontinuity,
                                                        std::uint32_t capacityFrames) {
  std::vector<std::vector<float>> buffers;
  const std::uint32_t inChannels = input_.channels;
  std::uint32_t remaining = static_cast<std::uint32_t>(input.size() / inChannels);
  const float* in = input.data();
  // Only the first engine call for the sample carries the discontinuity; the do-while makes that
  // call even for empty input.
  ProcessMode mode = discontinuity ? kProcessFirst : kProcessContinue;
  do {
    std::vector<float> out(std::size_t{capacityFrames} * output_.channels);
    std::uint32_t inFrames = remaining;
    std::uint32_t outFrames = capacityFrames;
    // Stops when the engine fails or consumes nothing while frames remain, which would otherwise
    // loop forever; that call's buffer is dropped.
    if (FAILED(processor_->ProcessFloat(mode, in, &inFrames, out.data(), &outFrames)) ||
        (inFrames == 0 && remaining > 0)) {
      break;
    }
    out.resize(std::size_t{outFrames} * output_.channels);
    buffers.push_back(std::move(out));
    in += std::size_t{inFrames} * inChannels;
    remaining -= inFrames;
    mode = kProcessContinue;
  } while (remaining > 0);
  return buffers;
}

std::vector<std::vector<float>> ProcessorModel::Drain(std::uint32_t capacityFrames) {
  std::vector<std::vector<float>> buffers;
  // Far more than any tail of these plug-ins at the rates the tests use.
  constexpr int kMostBuffers = 100000;
  // The bound keeps an engine that never reports its tail ended from hanging the test; empty
  // buffers are not kept.
  for (int i = 0; i < kMostBuffers; ++i) {
    std::vector<float> out(std::size_t{capacityFrames} * output_.channels);
    std::uint32_t outFrames = capacityFrames;
    const HRESULT hr =
        processor_->ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &outFrames);
    if (FAILED(hr)) break;
    out.resize(std::size_t{outFrames} * output_.channels);
    if (outFrames > 0) buffers.push_back(std::move(out));
    // This is checked after keeping the call's output, so the last partial buffer is included.
    if (hr == kEngineTailEnded) break;
  }
  return buffers;
}

HRESULT ProcessorModel::ProcessInPlace(std::vector<float>& samples, bool discontinuity) {
  std::uint32_t frames = static_cast<std::uint32_t>(samples.size() / input_.channels);
  std::uint32_t outFrames = frames;
  // Input and output share storage, and outFrames equals frames.
  return processor_->ProcessFloat(discontinuity ? kProcessFirst : kProcessContinue, samples.data(),
                                  &frames, samples.data(), &outFrames);
}

HRESULT ProcessorModel::ProcessBytesInPlace(std::vector<std::uint8_t>& bytes, bool discontinuity) {
  // Frames are counted by the input block size; e.g. 1024 bytes of 16-bit stereo with blockAlign 4
  // are 256 frames.
  std::uint32_t frames = static_cast<std::uint32_t>(bytes.size() / input_.blockAlign);
  std::uint32_t outFrames = frames;
  return ProcessMediaBytes(*processor_, discontinuity ? kProcessFirst : kProcessContinue,
                           bytes.data(), &frames, bytes.data(), &outFrames, input_, output_);
}

std::vector<float> Joined(const std::vector<std::vector<float>>& buffers) {
  std::vector<float> all;
  // Appends in buffer order, giving the stream as the buffers carried it.
  for (const auto& buffer : buffers) all.insert(all.end(), buffer.begin(), buffer.end());
  return all;
}

}  // namespace velmora::wine_test
