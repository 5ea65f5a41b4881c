// Each effect streamed through the portable layer as its filter streams it
// (the in-place step or the separate-output step, the tail drained at each
// end of stream, the formats set while stopped), for a stretch of hostile
// audio while a second thread writes its parameters and loads records
// through the control seam, which takes the filter's own lock. The run ends
// with every output sound, and no more heap, resident memory or open
// descriptors than at a checkpoint taken once every format had been seen.
// VELMORA_SOAK_MINUTES=10 makes it the long run.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own allocator count (their runtime has it; the header may
// not be installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define VELMORA_SOAK_SANITIZER_HEAP 1
#endif

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/transform_loop.h"
#include "soak_plan.h"
#include "test_support.h"

namespace velmora::soak {
namespace {

// The short run's audio per effect, in seconds.
constexpr double kShortSeconds = 20.0;
// A drained tail longer than this is cut, as a filter stopped meanwhile
// would cut it. Hallmere's longest rooms at full decay and Echorin at full
// spin ring longer (the renderer cuts them at the same length), so cut
// tails are counted, not failed.
constexpr double kMaxTailSeconds = 30.0;
// What may come and go between the checkpoint and the end without being a
// leak: the allocator's own caches (glibc counts the chunks each thread
// keeps for reuse as in use; the sanitizers' count is exact, but the thread
// sanitizer's build takes 16 KiB once, during the first effect's run).
#ifdef VELMORA_SOAK_SANITIZER_HEAP
constexpr std::size_t kHeapSlack = 32 * 1024;
#else
constexpr std::size_t kHeapSlack = 64 * 1024;
#endif
constexpr std::size_t kResidentSlack = 8 * 1024 * 1024;

Usage MeasureUsage() {
  Usage u;
#ifdef VELMORA_SOAK_SANITIZER_HEAP
  u.heap = __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  u.heap = m.uordblks + m.hblkhd;
#endif
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  u.resident = resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++u.handles;
  }
  return u;
}

std::size_t PeakResident() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

// A media sample over memory of its own, taken once; its size can be made
// smaller, as a host's buffers may be smaller than the input's.
class SoakBuffer final : public IMediaBuffer {
 public:
  explicit SoakBuffer(std::size_t bytes) : bytes_(bytes) {}
  void SetSize(std::size_t bytes) { size_ = static_cast<std::int32_t>(std::min(bytes, bytes_.size())); }
  HRESULT GetTime(MediaTime*, MediaTime*) override { return E_FAIL; }
  HRESULT SetTime(const MediaTime*, const MediaTime*) override { return S_OK; }
  HRESULT GetMediaTime(MediaTime*, MediaTime*) override { return E_FAIL; }
  HRESULT SetMediaTime(const MediaTime*, const MediaTime*) override { return S_OK; }
  bool IsSyncPoint() override { return true; }
  HRESULT SetSyncPoint(bool) override { return S_OK; }
  bool IsDiscontinuity() override { return discontinuity_; }
  HRESULT SetDiscontinuity(bool d) override { discontinuity_ = d; return S_OK; }
  std::uint8_t* Data() override { return bytes_.data(); }
  std::int32_t Size() override { return size_; }
  std::int32_t ActualDataLength() override { return length_; }
  HRESULT SetActualDataLength(std::int32_t n) override { length_ = n; return S_OK; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int32_t size_ = 0;
  std::int32_t length_ = 0;
  bool discontinuity_ = false;
};

constexpr std::size_t kMaxBlockBytes = std::size_t{kMaxBlockFrames} * 2 * sizeof(float);

// The output pin: one buffer handed out again and again; every delivery is
// checked against the input it came from and then forgotten.
class SoakOutput final : public IOutputPort {
 public:
  SoakOutput(EffectCore& core, OutputCheck& check, Figures& figures, Plan& plan)
      : core_(core), check_(check), figures_(figures), plan_(plan), buffer_(kMaxBlockBytes) {}

  // The block about to be received, as it was before the effect saw it.
  void BeginBlock(const float* input, std::uint16_t inChannels, std::uint32_t frames) {
    input_ = input;
    inChannels_ = inChannels;
    offset_ = 0;
    blockFrames_ = frames;
  }
  void BeginDrain(std::uint32_t rate) {
    input_ = nullptr;
    drainLeft_ = static_cast<std::uint64_t>(kMaxTailSeconds * rate);
    tailCut_ = false;
  }
  bool TailCut() const { return tailCut_; }

  HRESULT GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime*, const MediaTime*) override {
    const ConnectedFormat* out = core_.Format(1);
    if (input_ == nullptr && drainLeft_ == 0) {
      tailCut_ = true;
      return E_FAIL;
    }
    // Now and then smaller than the block, so one input spreads over several.
    std::uint32_t frames = input_ != nullptr ? blockFrames_ : kMaxBlockFrames / 4;
    if (plan_.Chance(0.2)) frames = 1 + static_cast<std::uint32_t>(plan_.Pick(frames));
    // Frames of two channels, so that a buffer still holds one frame after
    // a mono input's output turns stereo before its first delivery (a real
    // allocator's buffers are far larger than a frame).
    buffer_.SetSize(std::size_t{frames} * 2 * (out->bitsPerSample / 8));
    buffer_.SetActualDataLength(0);
    *sample = &buffer_;
    return S_OK;
  }
  HRESULT Deliver(IMediaBuffer* sample) override {
    const ConnectedFormat* out = core_.Format(1);
    const std::uint32_t frames = static_cast<std::uint32_t>(sample->ActualDataLength()) / out->blockAlign;
    ++figures_.deliveries;
    if (out->formatTag == kFormatTagFloat) {
      const float* from = input_ != nullptr ? input_ + std::size_t{offset_} * inChannels_ : nullptr;
      check_.Float(from, inChannels_, reinterpret_cast<const float*>(sample->Data()), out->channels,
                   frames);
    }
    offset_ += frames;
    if (input_ == nullptr) drainLeft_ -= std::min<std::uint64_t>(drainLeft_, frames);
    return S_OK;
  }
  void ReleaseBuffer(IMediaBuffer*) override {}
  HRESULT DeliverEndOfStream() override { return S_OK; }

 private:
  EffectCore& core_;
  OutputCheck& check_;
  Figures& figures_;
  Plan& plan_;
  SoakBuffer buffer_;
  const float* input_ = nullptr;
  std::uint16_t inChannels_ = 1;
  std::uint32_t offset_ = 0;
  std::uint32_t blockFrames_ = 0;
  std::uint64_t drainLeft_ = 0;
  bool tailCut_ = false;
};

// What the filter does with a plug-in whose output for a mono input follows
// a setting: before each input sample's first output, the output takes the
// layout the setting asks for now.
class LayoutFollower final : public IFirstOutputHook {
 public:
  explicit LayoutFollower(EffectInstance& instance) : instance_(instance) {}
  std::uint64_t changes = 0;

  HRESULT OnFirstOutput(IMediaBuffer&) override {
    if (instance_.Plugin().descriptor.channelRule != ChannelRule::kMonoSelectable) return S_OK;
    const ConnectedFormat* in = instance_.Core().Format(0);
    const ConnectedFormat* out = instance_.Core().Format(1);
    if (in == nullptr || out == nullptr || in->channels != 1) return S_OK;
    const std::uint16_t wanted = instance_.MonoOutputChannels();
    if (out->channels == wanted) return S_OK;
    instance_.SetFormat(1, testing::Wave(out->formatTag, wanted, out->sampleRate));
    ++changes;
    return S_OK;
  }

 private:
  EffectInstance& instance_;
};

class Soak {
 public:
  Soak(const PluginRecord& plugin, double bound, std::uint32_t seed)
      : plugin_(plugin),
        instance_(EffectInstance::Create(plugin, windows_)),
        plan_(seed),
        check_(bound, figures_),
        output_(instance_->Core(), check_, figures_, plan_),
        input_(kMaxBlockBytes),
        copy_(std::size_t{kMaxBlockFrames} * 2),
        follower_(*instance_) {}

  EffectInstance& Instance() { return *instance_; }
  Figures& Results() { return figures_; }
  std::uint64_t LayoutChanges() const { return follower_.changes; }
  std::uint64_t tailsCut = 0;

  // One stretch of a format: set while stopped, streamed, drained, stopped.
  void Segment(const StreamFormat& f, std::uint64_t frames, bool largestFirst) {
    const ConnectedFormat in = testing::Wave(f.tag, f.channels, f.rate);
    const ChannelRule rule = plugin_.descriptor.channelRule;
    const std::uint16_t outChannels = rule == ChannelRule::kAlwaysStereo ? 2
                                      : rule == ChannelRule::kMonoSelectable && f.channels == 1
                                          ? instance_->MonoOutputChannels()
                                          : f.channels;
    instance_->SetFormat(0, in);
    instance_->SetFormat(1, testing::Wave(f.tag, outChannels, f.rate));
    ++figures_.formatChanges;
    IEffectProcessor& processor = instance_->Processor();
    if (FAILED(processor.StartStreaming())) {
      Error("streaming did not start in " + Describe(f));
      return;
    }
    bool first = true;
    while (frames > 0) {
      std::uint32_t block = largestFirst && first ? kMaxBlockFrames : plan_.BlockFrames();
      block = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, frames));
      Block(in, block, first || plan_.Discontinuity());
      frames -= block;
      first = false;
    }
    if (plugin_.receiveModel == ReceiveModel::kSeparateWithTail) {
      output_.BeginDrain(f.rate);
      const HRESULT hr = DrainToEndOfStream(output_, processor, in, *instance_->Core().Format(1));
      if (output_.TailCut()) {
        ++tailsCut;
      } else if (FAILED(hr)) {
        Error("the tail's drain failed in " + Describe(f));
      }
    }
    processor.StopStreaming();
  }

 private:
  void Block(const ConnectedFormat& in, std::uint32_t frames, bool discontinuity) {
    const Signal signal = plan_.NextSignal();
    const std::size_t count = std::size_t{frames} * in.channels;
    if (in.formatTag == kFormatTagFloat) {
      float* samples = reinterpret_cast<float*>(input_.Data());
      figures_.nonFiniteIn += plan_.Fill(signal, samples, frames, in.channels);
      std::memcpy(copy_.data(), samples, count * sizeof(float));
    } else {
      plan_.Fill16(signal, reinterpret_cast<std::int16_t*>(input_.Data()), frames, in.channels);
    }
    input_.SetSize(count * (in.formatTag == kFormatTagFloat ? 4 : 2));
    input_.SetActualDataLength(static_cast<std::int32_t>(count * (in.formatTag == kFormatTagFloat ? 4 : 2)));
    input_.SetDiscontinuity(discontinuity);
    figures_.discontinuities += discontinuity;
    output_.BeginBlock(copy_.data(), in.channels, frames);
    IEffectProcessor& processor = instance_->Processor();
    const HRESULT hr =
        plugin_.receiveModel == ReceiveModel::kInPlace
            ? ReceiveInPlace(input_, output_, processor, in)
            : ReceiveSample(input_, output_, processor, in, *instance_->Core().Format(1), &follower_);
    if (FAILED(hr)) Error("a block of " + std::to_string(frames) + " frames failed");
    ++figures_.blocks;
    figures_.frames += frames;
    figures_.seconds += static_cast<double>(frames) / in.sampleRate;
  }

  void Error(const std::string& what) {
    if (figures_.streamErrors++ == 0 && figures_.firstFault.empty()) figures_.firstFault = what;
  }

  const PluginRecord& plugin_;
  NoWindows windows_;
  std::unique_ptr<EffectInstance> instance_;
  Figures figures_;
  Plan plan_;
  OutputCheck check_;
  SoakOutput output_;
  SoakBuffer input_;
  std::vector<float> copy_;
  LayoutFollower follower_;
};

class SoakTest : public ::testing::TestWithParam<const PluginRecord*> {};

TEST_P(SoakTest, StaysSoundAndKeepsNoMemory) {
  const PluginRecord& plugin = *GetParam();
  const std::string name = plugin.descriptor.name;
  const std::span<const PluginRecord* const> all = AllEffects();
  // Another effect's record, for the foreign loads.
  const PluginRecord* other = all[0] == &plugin ? all[1] : all[0];
  NoWindows otherWindows;
  std::vector<std::uint8_t> foreign;
  {
    std::unique_ptr<EffectInstance> o = EffectInstance::Create(*other, otherWindows);
    ASSERT_NE(o, nullptr);
    foreign = SavedRecord(o->Control());
  }
  const OutputBound bound = BoundFor(name);
  const double seconds = AudioSecondsPerEffect(kShortSeconds);

  Soak soak(plugin, bound.bound, SeedFor(name, 0));
  ParameterStorm storm(soak.Instance().Control(), foreign, SeedFor(name, 0x5A5A5A5Au));
  const Driver driver{
      [&](const StreamFormat& f, std::uint64_t frames, bool largestFirst) {
        soak.Segment(f, frames, largestFirst);
      },
      [&]() -> const Figures& { return soak.Results(); }, nullptr, MeasureUsage};
  const auto [start, end] =
      RunSoak(driver, storm, soak.Instance().Control(), seconds, SeedFor(name, 1));

  const Figures& f = soak.Results();
  PrintFigures(name, f, storm, start, end, PeakResident(), bound.bound);
  std::printf("soak %s: output bound %g: %s\n", name.c_str(), bound.bound, bound.reason);
  std::printf("soak %s: %" PRIu64 " tails cut at %.0f s, %" PRIu64
              " output layouts changed while streaming\n",
              name.c_str(), soak.tailsCut, kMaxTailSeconds, soak.LayoutChanges());
  ExpectSoundRun(f, storm);
  EXPECT_LE(end.heap, start.heap + kHeapSlack);
#ifndef VELMORA_SOAK_SANITIZER_HEAP
  // The address sanitizer holds freed memory back for a while, so resident
  // memory tells nothing there; its own count of the heap does.
  EXPECT_LE(end.resident, start.resident + kResidentSlack);
#endif
  EXPECT_LE(end.handles, start.handles);
}

std::string EffectName(const ::testing::TestParamInfo<const PluginRecord*>& effect) {
  return effect.param->descriptor.name;
}

INSTANTIATE_TEST_SUITE_P(Effects, SoakTest,
                         ::testing::ValuesIn(AllEffects().begin(), AllEffects().end()), EffectName);

}  // namespace
}  // namespace velmora::soak
