// Each module's filter in a real graph (the kit's source, the filter, the
// kit's sink), for a stretch of hostile audio while a second thread writes
// its parameters and loads records through its own COM interfaces, as a
// panel or a host would. Formats change as a host changes them: stopped,
// disconnected, reconnected with the new type. The run ends with every
// delivered sample sound, and no more heap in use, private bytes, kernel
// handles or GDI and USER objects than at a checkpoint taken once every
// format had been seen. VELMORA_SOAK_MINUTES sets the audio per module.
#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>
// After windows.h.
#include <psapi.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effects/registry.h"
#include "filter_graph.h"
#include "memory_use.h"
#include "tests/native/soak_plan.h"
#include "tools/host/host_module.h"

namespace velmora::wine_test {
namespace {

using soak::Figures;
using soak::kMaxBlockFrames;
using soak::OutputCheck;
using soak::ParameterStorm;
using soak::Plan;
using soak::StreamFormat;
using soak::Usage;

constexpr double kShortSeconds = 10.0;
// A drained tail longer than this is cut: the sink refuses what follows,
// as a graph stopped meanwhile would. Hallmere's longest rooms at full
// decay ring longer (the renderer cuts them at the same length), so cut
// tails are counted, not failed.
constexpr double kMaxTailSeconds = 30.0;
// What the process heap may move by on its own between checkpoint and end.
constexpr std::size_t kHeapSlack = 64 * 1024;
constexpr std::size_t kPrivateSlack = 8 * 1024 * 1024;

Usage MeasureUsage() {
  Usage u;
  u.heap = HeapBytesInUse();
  u.resident = PrivateBytes();
  u.handles = OpenHandles();
  // GetGuiResources counts nothing under Wine; where it does, its counts,
  // else the GDI slot new objects reach and the top-level windows.
  u.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (u.gdi == 0) u.gdi = HighestSlotOfNewGdiObjects();
  u.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (u.user == 0) u.user = static_cast<std::size_t>(TopLevelWindowsOfThisProcess());
  return u;
}

MediaType TypeOf(const StreamFormat& f) {
  return f.tag == kFormatTagPcm ? Pcm16(f.channels, f.rate) : Float32(f.channels, f.rate);
}

// What the sink is handed, checked against the block it came from.
class Receiver {
 public:
  // The copy of a delivery is taken at its largest once, so that it does
  // not grow between checkpoint and end.
  Receiver(OutputCheck& check, Figures& figures)
      : check_(check), figures_(figures), scratch_(std::size_t{kMaxBlockFrames} * 2) {}

  void Connected(const WAVEFORMATEX& out) {
    outChannels_ = out.nChannels;
    outFloat_ = out.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  }
  void BeginBlock(const float* input, std::uint16_t inChannels) {
    input_ = input;
    inChannels_ = inChannels;
    offset_ = 0;
  }
  void BeginDrain(std::uint32_t rate) {
    input_ = nullptr;
    drainLeft_ = static_cast<std::uint64_t>(kMaxTailSeconds * rate);
    tailCut_ = false;
  }
  bool TailCut() const { return tailCut_; }

  HRESULT OnData(const BYTE* data, long length, const AM_MEDIA_TYPE* change) {
    if (change != nullptr && change->pbFormat != nullptr) {
      Connected(*reinterpret_cast<const WAVEFORMATEX*>(change->pbFormat));
    }
    ++figures_.deliveries;
    const std::size_t frameBytes = std::size_t{outChannels_} * (outFloat_ ? 4 : 2);
    const std::size_t frames = static_cast<std::size_t>(length) / frameBytes;
    if (input_ == nullptr) {
      if (drainLeft_ == 0) {
        tailCut_ = true;
        return S_FALSE;
      }
      drainLeft_ -= std::min<std::uint64_t>(drainLeft_, frames);
    }
    if (outFloat_ && frames > 0) {
      // Checked in pieces no larger than the copy (a delivery may exceed a
      // block when the output is wider than the input).
      const std::size_t piece = scratch_.size() / outChannels_;
      for (std::size_t done = 0; done < frames; done += piece) {
        const std::size_t n = std::min(piece, frames - done);
        std::memcpy(scratch_.data(), data + done * frameBytes, n * frameBytes);
        const float* from =
            input_ != nullptr ? input_ + (offset_ + done) * inChannels_ : nullptr;
        check_.Float(from, inChannels_, scratch_.data(), outChannels_, n);
      }
    }
    offset_ += frames;
    return S_OK;
  }

 private:
  OutputCheck& check_;
  Figures& figures_;
  std::vector<float> scratch_;
  const float* input_ = nullptr;
  std::uint16_t inChannels_ = 1;
  std::uint16_t outChannels_ = 2;
  bool outFloat_ = false;
  std::size_t offset_ = 0;
  std::uint64_t drainLeft_ = 0;
  bool tailCut_ = false;
};

class WineSoak {
 public:
  WineSoak(const ModuleUnderTest& module, double bound, std::uint32_t seed)
      : plan_(seed), check_(bound, figures_), receiver_(check_, figures_),
        block_(std::size_t{kMaxBlockFrames} * 2), samples16_(std::size_t{kMaxBlockFrames} * 2) {
    GraphSetup setup;
    setup.input = TypeOf(soak::Formats().front());
    setup.inputBuffers = 2;
    setup.inputBufferBytes = static_cast<long>(std::size_t{kMaxBlockFrames} * 2 * sizeof(float));
    setup.sink.onData = [this](const BYTE* data, long length, const AM_MEDIA_TYPE* change) {
      return receiver_.OnData(data, length, change);
    };
    graph_ = std::make_unique<FilterGraph>(module, std::move(setup));
  }

  FilterGraph& Graph() { return *graph_; }
  Figures& Results() { return figures_; }
  std::uint64_t tailsCut = 0;

  void Segment(const StreamFormat& f, std::uint64_t frames, bool largestFirst) {
    FilterGraph& g = *graph_;
    if (FAILED(Stop())) return Error("the graph did not stop");
    // As a host changes the format: both connections dropped, the source's
    // new type, both made again.
    g.graph->Disconnect(g.output.Get());
    g.graph->Disconnect(g.sink->InputPin());
    if (FAILED(g.DisconnectInput())) return Error("the input did not disconnect");
    g.source->SetType(TypeOf(f));
    if (FAILED(g.ConnectAll())) return Error("no connection in " + soak::Describe(f));
    AM_MEDIA_TYPE out{};
    if (FAILED(g.output->ConnectionMediaType(&out))) return Error("no output type");
    receiver_.Connected(*reinterpret_cast<const WAVEFORMATEX*>(out.pbFormat));
    FreeMediaTypeFields(&out);
    ++figures_.formatChanges;
    if (FAILED(Run())) return Error("the graph did not run in " + soak::Describe(f));

    bool first = true;
    while (frames > 0) {
      std::uint32_t block = largestFirst && first ? kMaxBlockFrames : plan_.BlockFrames();
      block = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, frames));
      Block(f, block, first || plan_.Discontinuity());
      frames -= block;
      first = false;
    }
    receiver_.BeginDrain(f.rate);
    const HRESULT hr = g.EndOfStream();
    if (receiver_.TailCut()) ++tailsCut;
    else if (FAILED(hr)) Error("the end of stream failed in " + soak::Describe(f));
    // What the kit's sink keeps of each connection and stream would grow
    // with the run; the soak measures the filter, not the sink.
    g.sink->ClearStreamRecords();
    g.sink->ClearConnectionRecords();
    // A host reads the graph's events (the completion of each stream);
    // left unread they pile up in the graph manager.
    if (const ComPtr<IMediaEvent> events = g.graph.As<IMediaEvent>(IID_IMediaEvent)) {
      long code = 0;
      LONG_PTR param1 = 0;
      LONG_PTR param2 = 0;
      while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
        events->FreeEventParams(code, param1, param2);
      }
    }
  }

  void Finish() { Stop(); }

 private:
  // The three filters' states set as the graph manager sets them, renderer
  // first. Not through IMediaControl: Wine's graph manager (8.0) keeps some
  // 50 bytes more heap for every run and stop of any graph, ours or not,
  // which would hide what the filter itself keeps.
  std::vector<IBaseFilter*> DownstreamFirst() {
    FilterGraph& g = *graph_;
    return {static_cast<IBaseFilter*>(g.sink.Get()), g.filter.Get(),
            static_cast<IBaseFilter*>(g.source.Get())};
  }
  HRESULT Run() {
    for (IBaseFilter* filter : DownstreamFirst()) {
      const HRESULT hr = filter->Pause();
      if (FAILED(hr)) return hr;
    }
    for (IBaseFilter* filter : DownstreamFirst()) {
      const HRESULT hr = filter->Run(0);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  HRESULT Stop() {
    HRESULT result = S_OK;
    for (IBaseFilter* filter : DownstreamFirst()) {
      const HRESULT hr = filter->Stop();
      if (FAILED(hr)) result = hr;
    }
    return result;
  }

  void Block(const StreamFormat& f, std::uint32_t frames, bool discontinuity) {
    const soak::Signal signal = plan_.NextSignal();
    const std::size_t count = std::size_t{frames} * f.channels;
    const void* data = nullptr;
    long bytes = 0;
    if (f.tag == kFormatTagFloat) {
      figures_.nonFiniteIn += plan_.Fill(signal, block_.data(), frames, f.channels);
      data = block_.data();
      bytes = static_cast<long>(count * sizeof(float));
    } else {
      plan_.Fill16(signal, samples16_.data(), frames, f.channels);
      data = samples16_.data();
      bytes = static_cast<long>(count * sizeof(std::int16_t));
    }
    figures_.discontinuities += discontinuity;
    receiver_.BeginBlock(block_.data(), f.channels);
    const HRESULT hr =
        graph_->source->Deliver(data, bytes, TimedSpec(position_, frames, f.rate, discontinuity));
    position_ += frames;
    if (FAILED(hr)) Error("a block of " + std::to_string(frames) + " frames failed");
    ++figures_.blocks;
    figures_.frames += frames;
    figures_.seconds += static_cast<double>(frames) / f.rate;
  }

  void Error(const std::string& what) {
    if (figures_.streamErrors++ == 0 && figures_.firstFault.empty()) figures_.firstFault = what;
  }

  Figures figures_;
  Plan plan_;
  OutputCheck check_;
  Receiver receiver_;
  std::vector<float> block_;
  std::vector<std::int16_t> samples16_;
  std::unique_ptr<FilterGraph> graph_;
  std::int64_t position_ = 0;
};

class WineSoakTest : public ::testing::TestWithParam<const PluginRecord*> {};

TEST_P(WineSoakTest, StaysSoundAndKeepsNoMemoryOrHandles) {
  const PluginRecord& plugin = *GetParam();
  const std::string name = plugin.descriptor.name;
  const ModuleSpec* spec = FindModuleSpec(name);
  ASSERT_NE(spec, nullptr);
  const ModuleUnderTest& module = ModuleUnderTest::For(*spec);
  ASSERT_TRUE(module.Loaded()) << module.LoadError();

  // Another module's record, for the foreign loads.
  const std::span<const PluginRecord* const> all = AllEffects();
  const PluginRecord& other = all[0] == &plugin ? *all[1] : *all[0];
  std::vector<std::uint8_t> foreign;
  {
    ComPtr<IBaseFilter> filter;
    ASSERT_HRESULT_SUCCEEDED(ModuleUnderTest::For(*FindModuleSpec(other.descriptor.name)).CreateFilter(filter.Put()));
    std::unique_ptr<IEffectControl> control = host::ControlFor(other, filter.Get());
    ASSERT_NE(control, nullptr);
    foreign = SavedRecord(*control);
  }

  const soak::OutputBound bound = soak::BoundFor(name);
  const double seconds = soak::AudioSecondsPerEffect(kShortSeconds);
  auto soak = std::make_unique<WineSoak>(module, bound.bound, soak::SeedFor(name, 2));
  ASSERT_TRUE(soak->Graph().Ok()) << soak->Graph().Error();
  std::unique_ptr<IEffectControl> control = host::ControlFor(plugin, soak->Graph().filter.Get());
  ASSERT_NE(control, nullptr);
  ParameterStorm storm(*control, foreign, soak::SeedFor(name, 0x77696E65u));
  storm.threadBegins = [] { CoInitializeEx(nullptr, COINIT_MULTITHREADED); };
  storm.threadEnds = [] { CoUninitialize(); };
  // Measured stopped, so that no allocator holds buffers sized by chance.
  const soak::Driver driver{
      [&](const StreamFormat& f, std::uint64_t frames, bool largestFirst) {
        soak->Segment(f, frames, largestFirst);
      },
      [&]() -> const Figures& { return soak->Results(); }, [&] { soak->Finish(); },
      MeasureUsage};
  const auto [start, end] = soak::RunSoak(driver, storm, *control, seconds, soak::SeedFor(name, 3));

  const Figures& f = soak->Results();
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  soak::PrintFigures(name + " (Wine)", f, storm, start, end, counters.PeakWorkingSetSize,
                     bound.bound);
  std::printf("soak %s (Wine): %" PRIu64 " tails cut at %.0f s\n", name.c_str(), soak->tailsCut,
              kMaxTailSeconds);
  std::fflush(stdout);
  soak::ExpectSoundRun(f, storm);
  EXPECT_LE(end.heap, start.heap + kHeapSlack);
  EXPECT_LE(end.resident, start.resident + kPrivateSlack);
  EXPECT_LE(end.handles, start.handles);
  // Under Wine the GDI figure is the slot new objects reach, which may move
  // a little on its own (the page lifetime tests allow the same).
  EXPECT_LT(end.gdi, start.gdi + 10);
  EXPECT_LE(end.user, start.user);
}

std::string EffectName(const ::testing::TestParamInfo<const PluginRecord*>& effect) {
  return effect.param->descriptor.name;
}

INSTANTIATE_TEST_SUITE_P(Modules, WineSoakTest,
                         ::testing::ValuesIn(AllEffects().begin(), AllEffects().end()), EffectName);

}  // namespace
}  // namespace velmora::wine_test
