/*
 * Streams a WAV file through a filter in a graph of its own, on a worker thread. The constructor
 * only checks the file and takes its format. Start launches Run and blocks until Run signals
 * through startDone_, either once the graph runs or, through Fail, when it cannot. Run builds the
 * chain: velmora-host's own source, then the filter, then the audio renderer or a silent sink. It
 * then loops over the file until Stop sets stop_, and the destructor calls Stop.
 */
#include "host_play.h"

#include <objbase.h>

#include <chrono>
#include <optional>
#include <vector>

#include "host_error.h"
#include "host_module.h"
#include "host_render.h"
#include "shell/com_ptr.h"
#include "tools/dshow_kit/graph.h"
#include "tools/dshow_kit/sink.h"
#include "tools/dshow_kit/source.h"

namespace velmora::host {

namespace {

// Small samples keep the meters lively; the lead keeps the renderer fed.
constexpr std::uint32_t kFramesPerSample = 1024;
// Roughly how far ahead of real time samples may go: at 48000 Hz a 1024-frame sample lasts about
// 21 ms, so 0.15 s is about seven samples queued.
constexpr double kLeadSeconds = 0.15;

}  // namespace

Player::Player(IBaseFilter* effect, std::wstring effectName, const std::wstring& input)
    : effect_(effect), effectName_(std::move(effectName)), input_(input) {
  // This reader only proves the file has frames and gives the format; Run opens its own, once per
  // pass.
  const WavReader reader{std::filesystem::path(input)};
  if (reader.Frames() == 0) throw HostError(Narrow(input) + ": the file holds no samples");
  format_ = reader.Format();
}

Player::~Player() { Stop(); }

std::string Player::Error() const {
  std::lock_guard<std::mutex> hold(lock_);
  return error_;
}

void Player::Fail(std::string error) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The first error wins; later ones, often caused by the first, are dropped.
    if (error_.empty()) error_ = std::move(error);
  }
  // Releases Start as well, so a failure before the graph runs cannot leave Start waiting forever.
  std::lock_guard<std::mutex> hold(startLock_);
  startDone_ = true;
  started_.notify_all();
}

void Player::Start() {
  thread_ = std::thread([this] { Run(); });
  std::unique_lock<std::mutex> hold(startLock_);
  started_.wait(hold, [this] { return startDone_; });
  hold.unlock();
  const std::string error = Error();
  if (!error.empty()) {
    // Run has already left its loop by now, so Stop only joins the thread.
    Stop();
    throw HostError(error);
  }
}

void Player::Stop() {
  // Calling Stop twice is harmless: after the first join the thread is no longer joinable.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void Player::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  try {
    ComPtr<IGraphBuilder> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IGraphBuilder, graph.PutVoid())) ||
        FAILED(graph->AddFilter(effect_, effectName_.c_str()))) {
      throw HostError("the filter graph cannot be made");
    }
    ComPtr<dshow_kit::TestSource> source = MakeOwnSource(format_, kFramesPerSample);
    if (FAILED(graph->AddFilter(source.Get(), L"velmora-host player")) ||
        FAILED(dshow_kit::ConnectFilters(graph.Get(), source.Get(), effect_))) {
      throw HostError("the filter does not take " + Narrow(input_) + "'s format");
    }
    // The platform's audio renderer where it can take the filter's output,
    // so the changes made on the page are heard.
    ComPtr<IBaseFilter> renderer;
    if (SUCCEEDED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, renderer.PutVoid())) &&
        SUCCEEDED(graph->AddFilter(renderer.Get(), L"Audio Renderer"))) {
      if (SUCCEEDED(dshow_kit::ConnectFilters(graph.Get(), effect_, renderer.Get()))) {
        // Written before Start is released, so callers of Audible after Start see the final value.
        audible_ = true;
      } else {
        // The unconnected renderer is taken out so the silent sink can stand in its place.
        graph->RemoveFilter(renderer.Get());
      }
    }
    ComPtr<dshow_kit::TestSink> silent;
    if (!audible_) {
      dshow_kit::SinkConfig quiet;
      // Discards the data but accepts it, so the filter keeps being paced and its meters keep
      // moving.
      quiet.onData = [](const BYTE*, long, const AM_MEDIA_TYPE*) -> HRESULT { return S_OK; };
      silent = dshow_kit::TestSink::Create(std::move(quiet));
      if (FAILED(graph->AddFilter(silent.Get(), L"velmora-host silent renderer")) ||
          FAILED(dshow_kit::ConnectFilters(graph.Get(), effect_, silent.Get()))) {
        throw HostError("the filter's output cannot be connected");
      }
    }
    ComPtr<IMediaControl> control = graph.As<IMediaControl>(IID_IMediaControl);
    if (!control || FAILED(control->Run())) throw HostError("the graph does not run");
    {
      // Start is released only after control->Run succeeds; any earlier throw reaches it through
      // Fail.
      std::lock_guard<std::mutex> hold(startLock_);
      startDone_ = true;
      started_.notify_all();
    }

    std::vector<std::uint8_t> block(std::size_t{kFramesPerSample} * format_.BlockAlign());
    const auto begin = std::chrono::steady_clock::now();
    std::uint64_t done = 0;
    std::optional<WavReader> reader;
    while (!stop_) {
      if (!reader) reader.emplace(std::filesystem::path(input_));
      const std::uint32_t frames = reader->Read(block.data(), kFramesPerSample);
      if (frames == 0) {
        reader.reset();  // round again from the start
        continue;
      }
      // Real time: no more than the lead ahead of the wall clock.
      const auto due = begin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double>(
                                       static_cast<double>(done) / format_.rate - kLeadSeconds));
      while (!stop_ && std::chrono::steady_clock::now() < due) Sleep(5);
      if (stop_) break;
      // Stamps are in 100 ns units: done=48000 at 48000 Hz gives a start of 10,000,000, and that
      // sample was held until 0.85 s after begin.
      dshow_kit::SampleSpec spec;
      spec.start = static_cast<REFERENCE_TIME>(done * 10'000'000 / format_.rate);
      spec.stop = static_cast<REFERENCE_TIME>((done + frames) * 10'000'000 / format_.rate);
      // Only the very first sample is marked; done keeps growing across passes, so a rewind is not
      // flagged.
      spec.discontinuity = done == 0;
      const HRESULT hr =
          source->Deliver(block.data(), static_cast<long>(frames * format_.BlockAlign()), spec);
      if (FAILED(hr)) throw HostError("the filter stopped taking samples (" + dshow_kit::Hex(hr) + ")");
      done += frames;
      // Atomic because FramesPlayed is read from other threads while this loop runs.
      played_ = done;
    }
    control->Stop();
    graph->RemoveFilter(source.Get());
    if (renderer) graph->RemoveFilter(renderer.Get());
    if (silent) graph->RemoveFilter(silent.Get());
    graph->RemoveFilter(effect_);
  } catch (const std::exception& e) {
    // Records the message for Error and wakes Start if it is still waiting.
    Fail(e.what());
  }
  CoUninitialize();
}

}  // namespace velmora::host
