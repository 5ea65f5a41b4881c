// The graph most tests build: the platform's filter graph manager holding
// our test source, an Echorin filter made from the module, and our test
// sink, connected with ConnectDirect and driven through IMediaControl.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "com_ptr.h"
#include "effects/echorin/win/echorin_parameters.h"
#include "media_type.h"
#include "reference_echorin.h"
#include "shell/win/factory_presets.h"
#include "test_sink.h"
#include "test_source.h"

namespace velmora::wine_test {

struct GraphSetup {
  MediaType input = Pcm16(2, 44100);
  long inputBuffers = 2;
  long inputBufferBytes = 1 << 16;
  SinkConfig sink;
};

class EchorinGraph {
 public:
  // Creates the three filters and adds them to a new graph; Ok() tells
  // whether that worked and Error() what failed.
  explicit EchorinGraph(GraphSetup setup = {});
  ~EchorinGraph();
  EchorinGraph(const EchorinGraph&) = delete;
  EchorinGraph& operator=(const EchorinGraph&) = delete;

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  HRESULT ConnectInput(const AM_MEDIA_TYPE* type = nullptr);
  HRESULT ConnectOutput(const AM_MEDIA_TYPE* type = nullptr);
  // Both, input first; S_OK or the first failure.
  HRESULT ConnectAll();
  HRESULT DisconnectInput();

  HRESULT Run();
  HRESULT Pause();
  HRESULT Stop();

  // Delivers interleaved samples of the source's type as one media sample.
  HRESULT Push16(const std::vector<std::int16_t>& samples, const SampleSpec& spec);
  HRESULT PushFloat(const std::vector<float>& samples, const SampleSpec& spec);
  HRESULT PushBytes(const std::vector<BYTE>& bytes, const SampleSpec& spec);
  HRESULT EndOfStream();

  // The sink's output as 16-bit or float samples.
  std::vector<std::int16_t> Output16() const;
  std::vector<float> OutputFloat() const;
  // Output capacity in frames per buffer, from the sink's allocator record.
  long OutputBufferBytes() const;

  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IBaseFilter> filter;
  ComPtr<IEchorinParameters> parameters;
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  ComPtr<TestSource> source;
  ComPtr<TestSink> sink;

 private:
  std::string error_;
};

// The Echorin filter's pins, input and output, found by direction.
HRESULT FindEchorinPins(IBaseFilter* filter, IPin** input, IPin** output);

// A sample spec with times for frames [first, first + count) at rate.
SampleSpec TimedSpec(std::int64_t firstFrame, std::int64_t frames, std::uint32_t rate,
                     bool discontinuity = false);

// Deterministic test signals.
std::vector<std::int16_t> Noise16(std::size_t count, std::uint32_t seed, int amplitude);
std::vector<float> NoiseFloat(std::size_t count, std::uint32_t seed, float amplitude);

// The model's float output turned into the 16-bit samples the filter delivers.
std::vector<std::int16_t> ToPcm(const std::vector<float>& values);
std::vector<float> FromPcm(const std::vector<std::int16_t>& values);

std::string Hex(HRESULT hr);

}  // namespace velmora::wine_test
