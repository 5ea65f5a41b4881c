#include "host_render.h"

#include <mmreg.h>

#include <vector>

#include "host_error.h"
#include "host_module.h"
#include "shell/com_ptr.h"
#include "tools/dshow_kit/graph.h"
#include "tools/dshow_kit/media_type.h"
#include "tools/dshow_kit/sink.h"
#include "tools/dshow_kit/source.h"

namespace velmora::host {

namespace {

using dshow_kit::Hex;

// The wave parser's class: not in every SDK's uuids.
constexpr CLSID kWaveParser = {
    0xd51bd5a1, 0x7548, 0x11cf, {0xa5, 0x20, 0x00, 0x80, 0xc7, 0x7e, 0xf5, 0x8a}};

// Media samples of our own source when none is asked for: as many frames as
// the command-line renderer's default.
constexpr std::uint32_t kFramesPerSample = 4096;
// Ten minutes of waiting are more than any render needs.
constexpr DWORD kTimeoutMilliseconds = 10 * 60 * 1000;

void Check(HRESULT hr, const std::string& what) {
  if (FAILED(hr)) throw HostError(what + " failed (" + Hex(hr) + ")");
}

WavFormat FormatOf(const AM_MEDIA_TYPE& type) {
  if (type.pbFormat == nullptr || type.cbFormat < 16) return {};
  const auto* w = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  WORD tag = w->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE && type.cbFormat >= sizeof(WAVEFORMATEXTENSIBLE)) {
    tag = static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(w)->SubFormat.Data1);
  }
  return WavFormat{tag, w->nChannels, w->nSamplesPerSec, w->wBitsPerSample};
}

// The platform's file source and wave parser connected to the filter's
// input; false when the filter refuses what the parser offers.
bool ConnectThroughWaveParser(IGraphBuilder* graph, const std::wstring& input,
                              IBaseFilter* effect) {
  ComPtr<IBaseFilter> source;
  Check(graph->AddSourceFilter(input.c_str(), L"Source", source.Put()),
        "opening " + Narrow(input) + " with the file source");
  ComPtr<IBaseFilter> parser;
  Check(CoCreateInstance(kWaveParser, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                         parser.PutVoid()),
        "creating the wave parser");
  Check(graph->AddFilter(parser.Get(), L"Wave Parser"), "adding the wave parser");
  Check(dshow_kit::ConnectFilters(graph, source.Get(), parser.Get()),
        "connecting the file to the wave parser");
  // Wine's parser frees its output pin when its input is disconnected,
  // whatever references are held: the pins are let go inside the call.
  const HRESULT hr = dshow_kit::ConnectFilters(graph, parser.Get(), effect);
  if (SUCCEEDED(hr)) return true;
  if (hr != VFW_E_NO_ACCEPTABLE_TYPES && hr != VFW_E_TYPE_NOT_ACCEPTED && hr != E_INVALIDARG) {
    Check(hr, "connecting the wave parser to the filter");
  }
  graph->RemoveFilter(parser.Get());
  graph->RemoveFilter(source.Get());
  return false;
}

// Feeds the whole file to our source while the graph runs, then ends the
// stream; the graph's completion is awaited by the caller.
HRESULT Feed(dshow_kit::TestSource& source, WavReader& reader, std::uint32_t framesPerSample) {
  const WavFormat& f = reader.Format();
  std::vector<std::uint8_t> block(std::size_t{framesPerSample} * f.BlockAlign());
  std::uint64_t done = 0;
  for (;;) {
    const std::uint32_t frames = reader.Read(block.data(), framesPerSample);
    if (frames == 0) break;
    dshow_kit::SampleSpec spec;
    spec.start = static_cast<REFERENCE_TIME>(done * 10'000'000 / f.rate);
    spec.stop = static_cast<REFERENCE_TIME>((done + frames) * 10'000'000 / f.rate);
    spec.discontinuity = done == 0;
    const HRESULT hr =
        source.Deliver(block.data(), static_cast<long>(frames * f.BlockAlign()), spec);
    if (hr != S_OK) return hr;
    done += frames;
  }
  return source.DeliverEndOfStream();
}

}  // namespace

ComPtr<dshow_kit::TestSource> MakeOwnSource(const WavFormat& f, std::uint32_t framesPerSample) {
  dshow_kit::WaveSpec wave;
  wave.tag = f.tag;
  wave.channels = f.channels;
  wave.rate = f.rate;
  wave.bits = f.bits;
  dshow_kit::SourceConfig config;
  config.type = dshow_kit::MakeWaveType(wave);
  config.buffers = 4;
  config.bufferBytes = static_cast<long>(framesPerSample * f.BlockAlign());
  return dshow_kit::TestSource::Create(std::move(config));
}

RenderReport RenderThroughGraph(IBaseFilter* effect, const std::wstring& effectName,
                                const std::wstring& input, WavReader& reader, WavWriter& writer,
                                std::uint32_t blockFrames) {
  ComPtr<IGraphBuilder> graph;
  Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         graph.PutVoid()),
        "creating the filter graph");
  Check(graph->AddFilter(effect, effectName.c_str()), "adding the filter");

  RenderReport report;
  ComPtr<dshow_kit::TestSource> own;
  const std::uint32_t framesPerSample = blockFrames != 0 ? blockFrames : kFramesPerSample;
  if (blockFrames != 0 || !ConnectThroughWaveParser(graph.Get(), input, effect)) {
    // Some wave parsers (Wine's, for float files) describe the samples with
    // the extensible format, which the filters do not take by rule.
    report.ownSource = blockFrames == 0;
    own = MakeOwnSource(reader.Format(), framesPerSample);
    Check(graph->AddFilter(own.Get(), L"velmora-host source"), "adding the file source");
    Check(dshow_kit::ConnectFilters(graph.Get(), own.Get(), effect),
          "connecting the file source to the filter");
  }

  // What reaches the sink goes to the writer, in the type it arrives in.
  WavFormat current{};
  dshow_kit::SinkConfig sinkConfig;
  sinkConfig.onData = [&](const BYTE* data, long length, const AM_MEDIA_TYPE* change) -> HRESULT {
    if (change != nullptr) current = FormatOf(*change);
    return writer.Append(current, data, static_cast<std::size_t>(length)) ? S_OK : E_FAIL;
  };
  ComPtr<dshow_kit::TestSink> sink = dshow_kit::TestSink::Create(std::move(sinkConfig));
  Check(graph->AddFilter(sink.Get(), L"velmora-host writer"), "adding the writer");
  Check(dshow_kit::ConnectFilters(graph.Get(), effect, sink.Get()),
        "connecting the filter to the writer");
  current = FormatOf(sink->Pin().ConnectedType().Get());

  long code = 0;
  HRESULT hr = S_OK;
  if (own) {
    ComPtr<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    ComPtr<IMediaEvent> events = graph.As<IMediaEvent>(IID_IMediaEvent);
    Check(control->Run(), "running the graph");
    const HRESULT fed = Feed(*own, reader, framesPerSample);
    hr = FAILED(fed) ? fed : events->WaitForCompletion(kTimeoutMilliseconds, &code);
    control->Stop();
    if (SUCCEEDED(hr) && code != EC_COMPLETE) hr = E_FAIL;
  } else {
    hr = dshow_kit::RunToCompletion(graph.Get(), kTimeoutMilliseconds, &code);
  }
  graph->RemoveFilter(sink.Get());
  if (own) graph->RemoveFilter(own.Get());
  graph->RemoveFilter(effect);
  if (!writer.Error().empty()) throw HostError(writer.Error());
  if (hr == E_ABORT) throw HostError("the graph did not finish within ten minutes");
  if (FAILED(hr)) throw HostError("the graph stopped (" + Hex(hr) + ", event " +
                                  std::to_string(code) + ")");
  return report;
}

}  // namespace velmora::host
