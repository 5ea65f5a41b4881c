// The graph most tests build: the platform's filter graph manager holding
// our test source, one filter made from a module under test, and our test
// sink, connected with ConnectDirect and driven through IMediaControl.
// EffectGraph<> adds the filter's parameter interface.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit.h"
#include "module_under_test.h"

namespace velmora::wine_test {

struct GraphSetup {
  MediaType input = Pcm16(2, 44100);
  long inputBuffers = 2;
  long inputBufferBytes = 1 << 16;
  SinkConfig sink;
};

class FilterGraph {
 public:
  // Creates the three filters and adds them to a new graph; Ok() tells
  // whether that worked and Error() what failed.
  explicit FilterGraph(const ModuleUnderTest& module, GraphSetup setup = {});
  ~FilterGraph();
  FilterGraph(const FilterGraph&) = delete;
  FilterGraph& operator=(const FilterGraph&) = delete;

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
  HRESULT Push16(const std::vector<std::int16_t>& samples, const SampleSpec& details);
  HRESULT PushFloat(const std::vector<float>& samples, const SampleSpec& details);
  HRESULT PushBytes(const std::vector<BYTE>& bytes, const SampleSpec& details);
  HRESULT EndOfStream();

  // The sink's output as 16-bit or float samples.
  std::vector<std::int16_t> Output16() const;
  std::vector<float> OutputFloat() const;
  // Output buffer size in bytes, from the sink's allocator record.
  long OutputBufferBytes() const;

  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<IBaseFilter> filter;
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  ComPtr<TestSource> source;
  ComPtr<TestSink> sink;

 protected:
  void Fail(std::string error) {
    if (error_.empty()) error_ = std::move(error);
  }

 private:
  std::string error_;
};

// A graph whose filter also answers the plug-in's parameter interface.
template <class Parameters>
class EffectGraph : public FilterGraph {
 public:
  explicit EffectGraph(const ModuleUnderTest& module, GraphSetup setup = {})
      : FilterGraph(module, std::move(setup)) {
    if (!filter) return;
    parameters = filter.As<Parameters>(*module.Details().parametersIid);
    if (!parameters) Fail("the filter does not answer its parameter interface");
  }

  ComPtr<Parameters> parameters;
};

// A sample details with times for frames [first, first + count) at rate.
SampleSpec TimedSpec(std::int64_t firstFrame, std::int64_t frames, std::uint32_t rate,
                     bool discontinuity = false);

// Deterministic test signals.
std::vector<std::int16_t> Noise16(std::size_t count, std::uint32_t seed, int amplitude);
std::vector<float> NoiseFloat(std::size_t count, std::uint32_t seed, float amplitude);

}  // namespace velmora::wine_test
