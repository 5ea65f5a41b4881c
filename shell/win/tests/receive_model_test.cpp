// The effect filter's other receive models, through a small plug-in of the
// tests' own built on the same base classes: a gain with an in-place model,
// and one whose mono input may give a mono or a stereo output.
#include <memory>

#include "shell/win/class_factory.h"
#include "shell/win/effect_filter.h"
#include "shell/win/parameter_pairs.h"
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// Four methods come first, then the Gain and MonoOutput pairs for fields 0 and 1, declared by the
// macro.
struct IGainParameters : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParameters(int* block) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetParameters(const int* block) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) = 0;
  virtual HRESULT STDMETHODCALLTYPE RegisterWindow(HWND window, int id) = 0;
  VELMORA_DECLARE_PARAMETER_PAIR(0, Gain)
  VELMORA_DECLARE_PARAMETER_PAIR(1, MonoOutput)
};

// {9A3B54E2-0C61-4F0B-A1D4-6B1E22C0F7A1}
constexpr velmora::Guid kGainIid = {
    0x9a3b54e2, 0x0c61, 0x4f0b, {0xa1, 0xd4, 0x6b, 0x1e, 0x22, 0xc0, 0xf7, 0xa1}};
// {9A3B54E2-0C61-4F0B-A1D4-6B1E22C0F7A2}
constexpr GUID kGainFilterClsid = {
    0x9a3b54e2, 0x0c61, 0x4f0b, {0xa1, 0xd4, 0x6b, 0x1e, 0x22, 0xc0, 0xf7, 0xa2}};
// {9A3B54E2-0C61-4F0B-A1D4-6B1E22C0F7A3}
constexpr GUID kGainPageClsid = {
    0x9a3b54e2, 0x0c61, 0x4f0b, {0xa1, 0xd4, 0x6b, 0x1e, 0x22, 0xc0, 0xf7, 0xa3}};

constexpr FieldSpec kGainFields[] = {{"Gain", 0, 4, 1, "times", nullptr},
                                     {"MonoOutput", 1, 2, 2, "channels", nullptr}};
// The defaults are Gain 1 and MonoOutput 2; MonoOutputChannels reads the second as a channel
// count, so a mono input starts with stereo output.
constexpr std::int32_t kGainDefault[] = {1, 2};
constexpr Program kGainPrograms[] = {{"(Default)", kGainDefault}};
// 28 = 20 + 2 × 4, that is, two fields after a 20-byte header of the kind LoadRecord builds.
constexpr std::int32_t kGainRecordLengths[] = {28};

// The two descriptors differ only in the channel rule: one keeps the input's channel count, the
// other lets field 1 choose it.
const EffectDescriptor kSameChannels = {"gain",
                                        "Gain",
                                        kGainFields,
                                        kGainPrograms,
                                        kGainIid,
                                        ChannelRule::kSameAsInput,
                                        kGainRecordLengths,
                                        nullptr};
const EffectDescriptor kSelectableChannels = {"gain",
                                              "Gain",
                                              kGainFields,
                                              kGainPrograms,
                                              kGainIid,
                                              ChannelRule::kMonoSelectable,
                                              kGainRecordLengths,
                                              nullptr};

// Multiplies by the Gain field; a mono input fills every output channel.
class GainProcessor final : public IEffectProcessor {
 public:
  // The core is held by reference, so the processor must not outlive it.
  explicit GainProcessor(EffectCore& core) : core_(core) {}
  HRESULT StartStreaming() override { return S_OK; }
  void StopStreaming() override {}
  HRESULT ProcessFloat(ProcessMode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override {
    // With input, the frame count is the smaller of the two buffers. With a null input, the full
    // output is filled from silence.
    const std::uint32_t frames = in != nullptr ? std::min(*inFrames, *outFrames) : *outFrames;
    // The snapshot is taken once per call, so a changed Gain takes effect from the next buffer on.
    const float gain = static_cast<float>(core_.TakeSnapshot().values[0]);
    const std::uint32_t inChannels = core_.Format(0)->channels;
    const std::uint32_t outChannels = core_.Format(1)->channels;
    for (std::uint32_t f = 0; f < frames; ++f) {
      for (std::uint32_t c = 0; c < outChannels; ++c) {
        // min(c, inChannels − 1) maps every output channel to the last input channel at most. For
        // example, with a mono input and stereo output, both channels of frame f read in[f]; with
        // stereo to stereo, each channel reads itself.
        const float x = in != nullptr ? in[f * inChannels + std::min(c, inChannels - 1)] : 0.0f;
        out[f * outChannels + c] = x * gain;
      }
    }
    *outFrames = frames;
    // The frames consumed are reported only when input was given.
    if (in != nullptr) *inFrames = frames;
    return S_OK;
  }

 private:
  EffectCore& core_;
};

std::unique_ptr<IEffectProcessor> CreateGain(EffectCore& core) {
  return std::make_unique<GainProcessor>(core);
}

// The same gain is used in an in-place receive model.
const PluginRecord kInPlaceGain = {kSameChannels,          ToGuid(kGainFilterClsid),
                                   ToGuid(kGainPageClsid),  "Gain",
                                   "gain.HLP",              ReceiveModel::kInPlace,
                                   {},                      CreateGain,
                                   nullptr};
// Here the receive model is separate with no tail, combined with the selectable channel rule.
const PluginRecord kSelectableGain = {kSelectableChannels,         ToGuid(kGainFilterClsid),
                                      ToGuid(kGainPageClsid),      "Gain",
                                      "gain.HLP",                  ReceiveModel::kSeparateNoTail,
                                      {},                          CreateGain,
                                      nullptr};

class GainFilter final : public EffectFilter<IGainParameters> {
 public:
  explicit GainFilter(const PluginRecord& effect) : EffectFilter(effect) {}
  VELMORA_IMPLEMENT_PARAMETER_PAIR(0, Gain)
  VELMORA_IMPLEMENT_PARAMETER_PAIR(1, MonoOutput)

 protected:
  // The count starts at 2, so that value stands if GetField does not write.
  std::uint16_t MonoOutputChannels() override {
    int channels = 2;
    GetField(1, &channels);
    return static_cast<std::uint16_t>(channels);
  }

 private:
  // The destructor is private, so the object can only be destroyed through its reference count.
  ~GainFilter() override = default;
};

class ReceiveModelTest : public ::testing::Test {
 protected:
  // The filter is stopped and the allocator decommitted before the pins are disconnected. All
  // interface pointers are dropped so that the final Release can return 0. The recording pins must
  // end with only their own single reference.
  void TearDown() override {
    if (filter) {
      filter->Stop();
      if (upstreamAllocator) upstreamAllocator->Decommit();
      output->Disconnect();
      sink.Disconnect();
      input->Disconnect();
      input.Reset();
      output.Reset();
      memory.Reset();
      parameters.Reset();
      EXPECT_EQ(filter.Detach()->Release(), 0u);
    }
    upstreamAllocator.Reset();
    EXPECT_EQ(ObjectCount(), 0) << "objects of the base classes still alive";
    EXPECT_EQ(upstream.refs, 1u);
    EXPECT_EQ(sink.refs, 1u);
  }

  void Create(const PluginRecord& effect) {
    // The construction reference is dropped after the IBaseFilter query, leaving the fixture's
    // pointer as the one owner.
    auto* made = new GainFilter(effect);
    ASSERT_EQ(made->Initialize(), S_OK);
    ASSERT_EQ(made->QueryInterface(IID_IBaseFilter, filter.PutVoid()), S_OK);
    made->Release();
    ASSERT_EQ(filter->FindPin(L"Input", input.Put()), S_OK);
    ASSERT_EQ(filter->FindPin(L"Output", output.Put()), S_OK);
    ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);
    ASSERT_EQ(filter->QueryInterface(ToGUID(kGainIid), parameters.PutVoid()), S_OK);
    // The recording pin plays an upstream output pin, so ReceiveConnection sees the right
    // direction.
    upstream.direction = PINDIR_OUTPUT;
  }

  // Connects both sides; upstream's allocator has buffers of 8192 bytes.
  void Connect(AudioType& type, bool readOnly) {
    // The input is connected first. The upstream allocator is then set to 2 buffers of 8192 bytes
    // and handed to the input; the read-only flag decides whether the filter may write into
    // upstream's samples. The output is connected with no type, so the filter proposes one, and
    // commit comes last so buffers can be taken.
    ASSERT_EQ(input->ReceiveConnection(&upstream, type.Get()), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMemAllocator, upstreamAllocator.PutVoid()),
              S_OK);
    ALLOCATOR_PROPERTIES wanted{2, 8192, 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(upstreamAllocator->SetProperties(&wanted, &actual), S_OK);
    ASSERT_EQ(memory->NotifyAllocator(upstreamAllocator.Get(), readOnly ? TRUE : FALSE), S_OK);
    ASSERT_EQ(output->Connect(&sink, nullptr), S_OK);
    ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  }

  // A sample of frames x channels 16-bit values, all the same.
  ComPtr<IMediaSample> Samples(long values, std::int16_t value) {
    // values counts 16-bit values, not frames; 2048 values fill 4096 bytes, well within a buffer.
    ComPtr<IMediaSample> sample;
    EXPECT_EQ(upstreamAllocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    auto* samples = reinterpret_cast<std::int16_t*>(data);
    std::fill(samples, samples + values, value);
    sample->SetActualDataLength(values * 2);
    return sample;
  }

  RecordingPin upstream;
  RecordingPin sink;
  ComPtr<IBaseFilter> filter;
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  ComPtr<IMemInputPin> memory;
  ComPtr<IGainParameters> parameters;
  ComPtr<IMemAllocator> upstreamAllocator;
};

TEST_F(ReceiveModelTest, InPlaceDeliversTheInputSampleItselfAndNoTail) {
  Create(kInPlaceGain);
  AudioType stereo(WAVE_FORMAT_PCM, 2, 44100, 16);
  Connect(stereo, false);
  EXPECT_EQ(WaveOf(sink.connected.Get()).nChannels, 2) << "the output keeps the channels";
  ASSERT_EQ(parameters->PutGain(3), S_OK);
  ASSERT_EQ(filter->Pause(), S_OK);

  // 2048 values in stereo are 1024 frames; the in-place model hands on the same sample, scaled
  // 1000 × 3 = 3000.
  ComPtr<IMediaSample> sample = Samples(2048, 1000);
  EXPECT_EQ(memory->Receive(sample.Get()), S_OK);
  ASSERT_EQ(sink.deliveries.size(), 1u);
  EXPECT_EQ(sink.deliveries[0].sample, sample.Get());
  EXPECT_EQ(sink.deliveries[0].length, 4096);
  ASSERT_FALSE(sink.deliveries[0].head.empty());
  EXPECT_EQ(sink.deliveries[0].head[0], 3000);

  EXPECT_EQ(input->EndOfStream(), S_OK);
  EXPECT_EQ(sink.endOfStreams, 1);
  // EndOfStream passes on once and, with no tail, adds no delivery.
  EXPECT_EQ(sink.deliveries.size(), 1u) << "no tail";
}

TEST_F(ReceiveModelTest, InPlaceWorksOnACopyOfAReadOnlySample) {
  Create(kInPlaceGain);
  AudioType stereo(WAVE_FORMAT_PCM, 2, 44100, 16);
  Connect(stereo, true);
  ASSERT_EQ(parameters->PutGain(2), S_OK);
  ASSERT_EQ(filter->Pause(), S_OK);

  ComPtr<IMediaSample> sample = Samples(200, -1000);
  REFERENCE_TIME start = 500;
  REFERENCE_TIME stop = 900;
  sample->SetTime(&start, &stop);
  sample->SetDiscontinuity(TRUE);
  EXPECT_EQ(memory->Receive(sample.Get()), S_OK);
  ASSERT_EQ(sink.deliveries.size(), 1u);
  const auto& delivered = sink.deliveries[0];
  // A read-only sample forces a copy. Its 200 values keep a length of 400 bytes, and −1000 × 2 =
  // −2000. Times and length carry over, while upstream's buffer keeps −1000.
  EXPECT_NE(delivered.sample, sample.Get());
  EXPECT_EQ(delivered.length, 400);
  ASSERT_FALSE(delivered.head.empty());
  EXPECT_EQ(delivered.head[0], -2000);
  EXPECT_TRUE(delivered.timed);
  EXPECT_EQ(delivered.start, 500);
  EXPECT_EQ(delivered.stop, 900);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  EXPECT_EQ(reinterpret_cast<std::int16_t*>(data)[0], -1000) << "upstream's sample is untouched";
}

TEST_F(ReceiveModelTest, MonoOutputChoiceBecomesANewOutputTypeInStream) {
  Create(kSelectableGain);
  AudioType mono(WAVE_FORMAT_PCM, 1, 22050, 16);
  Connect(mono, false);
  EXPECT_EQ(WaveOf(sink.connected.Get()).nChannels, 2) << "the default choice is stereo";
  ASSERT_EQ(filter->Pause(), S_OK);

  // 1024 mono values are 1024 frames; at the default of two output channels that is 1024 × 2 × 2 =
  // 4096 bytes.
  EXPECT_EQ(memory->Receive(Samples(1024, 500).Get()), S_OK);
  ASSERT_EQ(parameters->PutMonoOutput(1), S_OK);
  EXPECT_EQ(memory->Receive(Samples(1024, 500).Get()), S_OK);
  EXPECT_EQ(memory->Receive(Samples(1024, 500).Get()), S_OK);

  ASSERT_EQ(sink.deliveries.size(), 3u);
  EXPECT_FALSE(sink.deliveries[0].typed);
  EXPECT_EQ(sink.deliveries[0].length, 4096);
  // Only the first sample after the change carries the new type: one channel, 1024 × 2 = 2048
  // bytes. Later samples come untyped at the new size.
  EXPECT_TRUE(sink.deliveries[1].typed);
  EXPECT_EQ(sink.deliveries[1].channels, 1);
  EXPECT_EQ(sink.deliveries[1].length, 2048);
  EXPECT_FALSE(sink.deliveries[2].typed);
  EXPECT_EQ(sink.deliveries[2].length, 2048);
  BYTE record[20] = {};
  // GetFormat(1) reports the output format, which now has one channel.
  ASSERT_EQ(parameters->GetFormat(1, reinterpret_cast<WAVEFORMATEX*>(record)), S_OK);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(record)->nChannels, 1);

  // Refused downstream: the output keeps its layout.
  sink.acceptChanges = false;
  // With the sink refusing changes, asking for stereo again leaves the mono layout, so the next
  // sample stays untyped at 2048 bytes.
  ASSERT_EQ(parameters->PutMonoOutput(2), S_OK);
  EXPECT_EQ(memory->Receive(Samples(1024, 500).Get()), S_OK);
  ASSERT_EQ(sink.deliveries.size(), 4u);
  EXPECT_FALSE(sink.deliveries[3].typed);
  EXPECT_EQ(sink.deliveries[3].length, 2048);

  EXPECT_EQ(input->EndOfStream(), S_OK);
  EXPECT_EQ(sink.endOfStreams, 1);
  EXPECT_EQ(sink.deliveries.size(), 4u) << "no tail";
}

}  // namespace
}  // namespace velmora::win::test
