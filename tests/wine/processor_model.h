// What a module's filter should deliver, computed by the plug-in's portable
// processor outside any graph: the same parameters and formats, the input
// samples cut at the same places, each output buffer of the same capacity.
// Float formats, so no sample conversion stands between the two, except
// where a test asks for the media-byte path explicitly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/effect_core.h"
#include "shell/effect_descriptor.h"
#include "shell/effect_processor.h"
#include "shell/format.h"
#include "shell/window_port.h"

namespace velmora::wine_test {

// A float format with the usual derived fields.
ConnectedFormat FloatFormat(std::uint16_t channels, std::uint32_t rate);

class ProcessorModel {
 public:
  using CreateFn = std::unique_ptr<IEffectProcessor> (*)(EffectCore&);

  // A core holding the block (all fields), the formats connected and
  // streaming started, as a filter is when the graph runs.
  ProcessorModel(const EffectDescriptor& descriptor, CreateFn create, const std::vector<int>& block,
                 const ConnectedFormat& input, const ConnectedFormat& output);

  HRESULT StartResult() const { return started_; }
  EffectCore& Core() { return core_; }
  const ConnectedFormat& Output() const { return output_; }
  // A new output format while streaming, as the filter records one.
  void SetOutput(const ConnectedFormat& output);

  // One input sample of interleaved floats into output buffers of the given
  // capacity: every engine call's output, in order, one vector per buffer.
  std::vector<std::vector<float>> Receive(const std::vector<float>& input, bool discontinuity,
                                          std::uint32_t capacityFrames);
  // The drain at end of stream, one vector per buffer; stops when the engine
  // reports the end of its tail (or after a bound, which a test then sees).
  std::vector<std::vector<float>> Drain(std::uint32_t capacityFrames);
  // In place: the engine over the sample's own values.
  HRESULT ProcessInPlace(std::vector<float>& samples, bool discontinuity);
  // In place over raw media bytes of the input format (the 16-bit path
  // converts through floats as the filter does).
  HRESULT ProcessBytesInPlace(std::vector<std::uint8_t>& bytes, bool discontinuity);

 private:
  NoWindows windows_;
  EffectCore core_;
  ConnectedFormat input_;
  ConnectedFormat output_;
  std::unique_ptr<IEffectProcessor> processor_;
  HRESULT started_ = E_FAIL;
};

// All buffers joined.
std::vector<float> Joined(const std::vector<std::vector<float>>& buffers);

}  // namespace velmora::wine_test
