/*
 * Builds the test graph in steps, and each step stops the constructor at the first failure. Fail
 * keeps only the first error, so Error() names the real cause. EffectGraph adds its own check
 * after this constructor. Connect, run and push calls dereference the members unchecked, so they
 * are only sound on an Ok() graph. The destructor stops the graph and then removes whichever
 * filters were created.
 */
#include "filter_graph.h"

#include <cstring>

namespace velmora::wine_test {

FilterGraph::FilterGraph(const ModuleUnderTest& module, GraphSetup setup) {
  const std::string key = module.Details().key;
  if (!module.Loaded()) {
    Fail(key + " module not loaded: " + module.LoadError());
    return;
  }
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.PutVoid());
  if (FAILED(hr)) {
    Fail("no filter graph manager: " + Hex(hr));
    return;
  }
  control = graph.As<IMediaControl>(IID_IMediaControl);
  hr = module.CreateFilter(filter.Put());
  if (FAILED(hr)) {
    Fail("creating the " + key + " filter failed: " + Hex(hr));
    return;
  }
  SourceConfig sourceConfig;
  // The setup was taken by value, so its media type and sink config can be moved out.
  sourceConfig.type = std::move(setup.input);
  sourceConfig.buffers = setup.inputBuffers;
  sourceConfig.bufferBytes = setup.inputBufferBytes;
  source = TestSource::Create(std::move(sourceConfig));
  sink = TestSink::Create(std::move(setup.sink));

  // The || chain stops at the first failing AddFilter, and hr keeps that failure's code for the
  // message.
  if (FAILED(hr = graph->AddFilter(source.Get(), L"Source")) ||
      FAILED(hr = graph->AddFilter(filter.Get(), module.Details().filterName)) ||
      FAILED(hr = graph->AddFilter(sink.Get(), L"Sink"))) {
    Fail("AddFilter failed: " + Hex(hr));
    return;
  }
  hr = FindFilterPins(filter.Get(), input.Put(), output.Put());
  if (FAILED(hr)) Fail("the filter lacks an input or an output pin");
}

FilterGraph::~FilterGraph() {
  // Stopping first keeps streaming from running while the filters leave the graph.
  if (control) control->Stop();
  if (graph) {
    if (source) graph->RemoveFilter(source.Get());
    if (filter) graph->RemoveFilter(filter.Get());
    if (sink) graph->RemoveFilter(sink.Get());
  }
}

HRESULT FilterGraph::ConnectInput(const AM_MEDIA_TYPE* type) {
  // A null type lets the pins negotiate the type themselves.
  return graph->ConnectDirect(source->OutputPin(), input.Get(), type);
}

HRESULT FilterGraph::ConnectOutput(const AM_MEDIA_TYPE* type) {
  return graph->ConnectDirect(output.Get(), sink->InputPin(), type);
}

HRESULT FilterGraph::ConnectAll() {
  HRESULT hr = ConnectInput();
  if (FAILED(hr)) return hr;
  return ConnectOutput();
}

HRESULT FilterGraph::DisconnectInput() {
  // Both ends are disconnected, source pin first; the first failure is returned.
  HRESULT hr = graph->Disconnect(source->OutputPin());
  if (FAILED(hr)) return hr;
  return graph->Disconnect(input.Get());
}

HRESULT FilterGraph::Run() {
  return control->Run();
}
HRESULT FilterGraph::Pause() {
  return control->Pause();
}
HRESULT FilterGraph::Stop() {
  return control->Stop();
}

HRESULT FilterGraph::Push16(const std::vector<std::int16_t>& samples, const SampleSpec& details) {
  // The length is in bytes: 1024 stereo 16-bit frames are 2048 samples, or 4096 bytes.
  return source->Deliver(samples.data(), static_cast<long>(samples.size() * sizeof(std::int16_t)),
                         details);
}

HRESULT FilterGraph::PushFloat(const std::vector<float>& samples, const SampleSpec& details) {
  return source->Deliver(samples.data(), static_cast<long>(samples.size() * sizeof(float)), details);
}

HRESULT FilterGraph::PushBytes(const std::vector<BYTE>& bytes, const SampleSpec& details) {
  return source->Deliver(bytes.data(), static_cast<long>(bytes.size()), details);
}

HRESULT FilterGraph::EndOfStream() {
  return source->DeliverEndOfStream();
}

std::vector<std::int16_t> FilterGraph::Output16() const {
  const std::vector<BYTE> bytes = sink->AllBytes();
  // A trailing partial sample is dropped: 5 bytes give 2 samples.
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
  return samples;
}

std::vector<float> FilterGraph::OutputFloat() const {
  const std::vector<BYTE> bytes = sink->AllBytes();
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

long FilterGraph::OutputBufferBytes() const {
  const std::optional<ALLOCATOR_PROPERTIES> notified = sink->NotifiedAllocator();
  // Zero when the sink was never told of an allocator.
  return notified ? notified->cbBuffer : 0;
}

SampleSpec TimedSpec(std::int64_t firstFrame, std::int64_t frames, std::uint32_t rate,
                     bool discontinuity) {
  SampleSpec details;
  details.hasTimes = true;
  // Times are in 100-nanosecond units, rounded down: frames 44100 to 44541 at 44100 Hz give start
  // 10000000 and stop 10100000.
  details.start = firstFrame * 10'000'000LL / rate;
  details.stop = (firstFrame + frames) * 10'000'000LL / rate;
  details.discontinuity = discontinuity;
  details.syncPoint = true;
  return details;
}

namespace {

std::uint32_t NextRandom(std::uint32_t& state) {
  // A linear congruential step that wraps modulo 2 to the 32nd; the low 8 bits are dropped,
  // leaving 24 bits.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

}  // namespace

std::vector<std::int16_t> Noise16(std::size_t count, std::uint32_t seed, int amplitude) {
  std::vector<std::int16_t> samples(count);
  std::uint32_t state = seed;
  for (std::int16_t& sample : samples) {
    // Amplitude 100 gives span 201 and values from -100 to 100; the same seed always gives the
    // same samples.
    const int span = 2 * amplitude + 1;
    sample = static_cast<std::int16_t>(static_cast<int>(NextRandom(state) % span) - amplitude);
  }
  return samples;
}

std::vector<float> NoiseFloat(std::size_t count, std::uint32_t seed, float amplitude) {
  std::vector<float> samples(count);
  std::uint32_t state = seed;
  for (float& sample : samples) {
    // 2000001 steps of one millionth cover -1 to 1 inclusive, which are then scaled by amplitude.
    const float unit = static_cast<float>(NextRandom(state) % 2000001u) / 1000000.0f - 1.0f;
    sample = unit * amplitude;
  }
  return samples;
}

}  // namespace velmora::wine_test
