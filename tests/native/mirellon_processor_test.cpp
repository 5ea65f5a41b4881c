/*
 * Checks the Mirellon effect's parameter fields, its 192-byte stream record and its float
 * processor. The fixture builds a RecordingWindows, an EffectCore over the Mirellon descriptor and
 * a MirellonProcessor bound to that core. Start loads the first program, connects input and output
 * formats and starts streaming, which must come before ProcessFloat. Tests then change fields
 * through the core with Put and watch the processed samples, the engine's designed bands and the
 * notifications posted to a registered panel window.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "effects/mirellon/mirellon_processor.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"
#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora::mirellon {
namespace {

using testing::MemorySample;
using testing::RecordingOutput;
using testing::RecordingWindows;
using testing::Wave;

// Handle used as the registered panel; a test must insert it into windows.alive for posts to it to
// be recorded.
constexpr WindowHandle kPanel = 0x1234;

// Applies the first program as a new filter does.
void ApplyDefault(EffectCore& core) {
  core.SetParameters(Descriptor().programs[0].values.data());
}

class MirellonProcessorTest : public ::testing::Test {
 protected:
  // Declaration order matters: members are built top to bottom, so windows exists before core
  // takes it and core exists before processor binds to it.
  RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  MirellonProcessor processor{core};

  // Both pins get the same format, so the processor neither converts channels nor rate; ASSERT_EQ
  // here only ends Start, so a failed start shows as a fatal failure in the calling test.
  void Start(std::uint16_t tag = kFormatTagFloat, std::uint16_t channels = 2,
             std::uint32_t rate = 44100) {
    ApplyDefault(core);
    core.SetFormat(0, Wave(tag, channels, rate));
    core.SetFormat(1, Wave(tag, channels, rate));
    ASSERT_EQ(processor.StartStreaming(), S_OK);
  }

  // Passes the frame count as both the input and the output capacity, then expects both counts
  // unchanged, meaning every frame was consumed and produced in one call.
  HRESULT Process(const float* in, float* out, std::uint32_t frames) {
    std::uint32_t n = frames, m = frames;
    const HRESULT hr = processor.ProcessFloat(kProcessContinue, in, &n, out, &m);
    EXPECT_EQ(n, frames);
    EXPECT_EQ(m, frames);
    return hr;
  }
};

// Uniform noise in [-level, level) from a fixed seed, so a test run repeats the same samples.
std::vector<float> Noise(std::size_t count, float level, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-level, level);
  std::vector<float> v(count);
  for (float& x : v) x = d(rng);
  return v;
}

// ---------------------------------------------------------------------------

TEST(MirellonFields, RangesClampingAndTheDefaultProgram) {
  const EffectDescriptor& d = Descriptor();
  // The descriptor has 43 fields, and the record length of 192 is the only one accepted on load.
  ASSERT_EQ(d.FieldCount(), 43u);
  EXPECT_EQ(d.RecordLength(), 192);
  ASSERT_EQ(d.acceptedRecordLengths.size(), 1u);
  EXPECT_EQ(d.acceptedRecordLengths[0], 192);
  ASSERT_EQ(d.programs.size(), 1u);
  EXPECT_EQ(d.programs[0].values[kHighShelfFreq], 500);  // stored as listed

  RecordingWindows windows;
  EffectCore core(d, windows);
  ApplyDefault(core);
  std::int32_t values[43] = {};
  core.GetParameters(values);
  EXPECT_EQ(values[kHighShelfFreq], 2000);  // clamped on the way in
  // After clamping, the default program equals each field's declared default, so a new filter
  // starts at those defaults.
  for (std::size_t i = 0; i < 43; ++i) {
    EXPECT_EQ(values[i], d.fields[i].defaultValue) << d.fields[i].name;
  }
  EXPECT_TRUE(core.IsDirty());

  // Out-of-range writes clamp to the field's bounds: 25000 Hz becomes 20000, width 0 becomes 1 and
  // output gain -1000 becomes -240.
  core.Put(kBand1Freq, 25000);
  core.Put(kBand1Width, 0);
  core.Put(kOutputGain, -1000);
  std::int32_t v = 0;
  core.Get(kBand1Freq, &v);
  EXPECT_EQ(v, 20000);
  core.Get(kBand1Width, &v);
  EXPECT_EQ(v, 1);
  core.Get(kOutputGain, &v);
  EXPECT_EQ(v, -240);
}

TEST(MirellonFields, ReadoutTexts) {
  const EffectDescriptor& d = Descriptor();
  std::array<std::int32_t, 43> block{};
  block[kInputGain] = -125;
  block[kOutputGain] = 0;
  // A band's gain readout is scaled by its range field: at range 0, -180 reads -4.5; at range 2,
  // 239 reads 17.9 after truncation; at range 3, -180 reads -18.0 unscaled.
  block[kBand1Gain] = -180;
  block[kBand1Range] = 0;
  block[kBand2Gain] = -180;
  block[kBand2Range] = 3;
  block[kBand3Gain] = 239;
  block[kBand3Range] = 2;
  block[kBand2Width] = 47;
  EXPECT_EQ(d.fields[kInputGain].text(block.data()), "-12.5");
  EXPECT_EQ(d.fields[kOutputGain].text(block.data()), "0.0");
  EXPECT_EQ(d.fields[kBand1Gain].text(block.data()), "-4.5");
  EXPECT_EQ(d.fields[kBand2Gain].text(block.data()), "-18.0");
  EXPECT_EQ(d.fields[kBand3Gain].text(block.data()), "17.9");  // 239 * 3 / 4 = 179
  EXPECT_EQ(d.fields[kBand2Width].text(block.data()), "4.7");
  // -241 lies below the -240 output-gain floor, which is what selects the "-Inf." text.
  EXPECT_EQ(GainText(-241), "-Inf.");
  EXPECT_EQ(BandGainText(-3, 0), "0.0");  // -3 / 4 truncates to 0
}

TEST(MirellonFields, StreamRecordIs192Bytes) {
  RecordingWindows windows;
  windows.alive.insert(kPanel);
  EffectCore core(Descriptor(), windows);
  ApplyDefault(core);
  core.Put(kBand3Gain, -77);
  MemoryStream stream;
  ASSERT_EQ(SaveRecord(core, stream, true), S_OK);
  ASSERT_EQ(stream.Bytes().size(), 192u);
  std::int32_t length = 0;
  // The record's first four bytes hold its own length, here 192.
  std::memcpy(&length, stream.Bytes().data(), 4);
  EXPECT_EQ(length, 192);

  EffectCore other(Descriptor(), windows);
  ApplyDefault(other);
  // Registering the panel on the loading core is what lets the load post exactly one reload
  // notification.
  other.RegisterWindow(kPanel, 32700);
  stream.Rewind();
  ASSERT_EQ(LoadRecord(other, stream), S_OK);
  std::int32_t v = 0;
  other.Get(kBand3Gain, &v);
  EXPECT_EQ(v, -77);
  EXPECT_EQ(windows.Count(kReloadNotification), 1u);

  // Any other length is refused and changes nothing.
  std::vector<std::uint8_t> shorter(stream.Bytes().begin(), stream.Bytes().end() - 4);
  const std::int32_t shortLength = 188;
  std::memcpy(shorter.data(), &shortLength, 4);
  // Setting 5 before the bad load lets the test see that a refused record leaves the field alone.
  other.Put(kBand3Gain, 5);
  MemoryStream wrong(shorter);
  EXPECT_TRUE(FAILED(LoadRecord(other, wrong)));
  other.Get(kBand3Gain, &v);
  EXPECT_EQ(v, 5);
}

// ---------------------------------------------------------------------------

TEST_F(MirellonProcessorTest, NewFilterPassesAudioUnchanged) {
  Start();
  // A level of 1.2 puts samples above full scale, yet the default settings still pass every bit
  // through.
  const std::vector<float> in = Noise(2 * 5000, 1.2f, 1);
  std::vector<float> out(in.size());
  EXPECT_EQ(Process(in.data(), out.data(), 5000), S_OK);
  EXPECT_EQ(std::memcmp(out.data(), in.data(), in.size() * sizeof(float)), 0);
}

// Every 16-bit value survives the round trip through float when nothing is
// processed, both transparent and in bypass.
TEST_F(MirellonProcessorTest, SixteenBitValuesSurviveInPlace) {
  Start(kFormatTagPcm, 1);
  const ConnectedFormat format = *core.Format(0);
  for (int bypass = 0; bypass < 2; ++bypass) {
    core.Put(kBypass, bypass);
    // Bypass is tested with a nonzero band gain so that the gain must be ignored; the transparent
    // pass uses gain 0.
    core.Put(kBand2Gain, bypass ? 200 : 0);
    MemorySample sample(2 * 65536);
    // Writes every 16-bit value from -32768 to 32767 once, as little-endian mono samples.
    for (int i = 0; i < 65536; ++i) {
      const auto value = static_cast<std::int16_t>(i - 32768);
      std::memcpy(sample.bytes.data() + 2 * i, &value, 2);
    }
    sample.length = 2 * 65536;
    const std::vector<std::uint8_t> original = sample.bytes;
    RecordingOutput output(4);
    ASSERT_EQ(ReceiveInPlace(sample, output, processor, format), S_OK);
    ASSERT_EQ(output.delivered.size(), 1u);
    EXPECT_EQ(output.delivered[0].length, 2 * 65536);
    EXPECT_TRUE(output.delivered[0].bytes == original) << "bypass " << bypass;
  }
}

// The float path hands the engine the sample's own buffer as input and
// output; the result equals a call with separate buffers.
TEST_F(MirellonProcessorTest, InPlaceReceiveMatchesSeparateBuffers) {
  Start();
  core.Put(kBand1Gain, 150);
  core.Put(kBand4Gain, -100);
  core.Put(kHighShelfGain, 80);
  // A second, independent core and processor with the same settings give the reference output from
  // separate buffers.
  RecordingWindows otherWindows;
  EffectCore otherCore(Descriptor(), otherWindows);
  ApplyDefault(otherCore);
  otherCore.Put(kBand1Gain, 150);
  otherCore.Put(kBand4Gain, -100);
  otherCore.Put(kHighShelfGain, 80);
  otherCore.SetFormat(0, Wave(kFormatTagFloat, 2, 44100));
  MirellonProcessor separate(otherCore);
  ASSERT_EQ(separate.StartStreaming(), S_OK);

  const ConnectedFormat format = *core.Format(0);
  // Three consecutive blocks with different seeds, so filter state carried between blocks must
  // match in both processors; 1001 is an odd frame count.
  for (int round = 0; round < 3; ++round) {
    const std::vector<float> in = Noise(2 * 1001, 0.5f, 10 + round);
    MemorySample sample(in.size() * sizeof(float));
    std::memcpy(sample.bytes.data(), in.data(), sample.bytes.size());
    sample.length = static_cast<std::int32_t>(sample.bytes.size());
    RecordingOutput output(16);
    ASSERT_EQ(ReceiveInPlace(sample, output, processor, format), S_OK);

    std::vector<float> out(in.size());
    std::uint32_t n = 1001, m = 1001;
    ASSERT_EQ(separate.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m), S_OK);
    const std::vector<float> delivered = output.Samples<float>();
    ASSERT_EQ(delivered.size(), out.size());
    EXPECT_EQ(std::memcmp(delivered.data(), out.data(), out.size() * sizeof(float)), 0);
    // Checks that the settings really change the audio, so the equality above is not trivial.
    EXPECT_NE(std::memcmp(delivered.data(), in.data(), in.size() * sizeof(float)), 0);
  }
}

TEST_F(MirellonProcessorTest, StreamStartIsAnnouncedAndClipsArePosted) {
  windows.alive.insert(kPanel);
  // Registering before Start lets the stream-start notification reach the panel.
  core.RegisterWindow(kPanel, 32700);
  Start();
  EXPECT_EQ(windows.Count(kStreamStartNotification), 1u);
  EXPECT_EQ(windows.posted.back().window, kPanel);

  // With flat default settings the output is the input, and here -1.5 and 1.0 raise no clip
  // notification.
  std::vector<float> quiet = {0.5f, -1.5f, 1.0f, -0.2f};
  EXPECT_EQ(Process(quiet.data(), quiet.data(), 2), S_OK);
  EXPECT_EQ(windows.Count(kClipNotification), 0u);

  // Once per block, however many samples are over.
  std::vector<float> loud = {0.5f, 1.25f, 2.0f, 1.5f};
  EXPECT_EQ(Process(loud.data(), loud.data(), 2), S_OK);
  EXPECT_EQ(windows.Count(kClipNotification), 1u);
  // The clip post carries zero in both wParam and lParam.
  EXPECT_EQ(windows.posted.back().wParam, 0u);
  EXPECT_EQ(windows.posted.back().lParam, 0);

  // Bypass passes the overshoot without a word.
  core.Put(kBypass, 1);
  loud = {0.5f, 1.25f, 2.0f, 1.5f};
  EXPECT_EQ(Process(loud.data(), loud.data(), 2), S_OK);
  EXPECT_EQ(windows.Count(kClipNotification), 1u);
  // Bypass also leaves the 2.0 sample as it is.
  EXPECT_EQ(loud[2], 2.0f);

  // A closed panel hears nothing.
  core.Put(kBypass, 0);
  // With the panel no longer alive, the clipping block posts nothing.
  windows.alive.clear();
  EXPECT_EQ(Process(loud.data(), loud.data(), 2), S_OK);
  EXPECT_EQ(windows.Count(kClipNotification), 1u);
}

TEST_F(MirellonProcessorTest, SettingsAndRateChangesRedesignAtTheNextBlock) {
  Start();
  EXPECT_EQ(processor.Engine().SampleRate(), 44100.0);
  // Band(2) is the third band, driven by kBand3Gain; its gain stays 1.0 until a block is processed
  // after the change.
  EXPECT_EQ(processor.Engine().Band(2).gain, 1.0);
  core.Put(kBand3Gain, 240);
  std::vector<float> block(2 * 64, 0.25f);
  EXPECT_EQ(Process(block.data(), block.data(), 64), S_OK);
  EXPECT_GT(processor.Engine().Band(2).gain, 1.0);
  // Keeps a coefficient of the 44.1 kHz design to compare after the rate change.
  const double b0 = processor.Engine().Section(2, 0).b0;

  // Only the input format changes; the next block notices and redesigns for 48 kHz.
  core.SetFormat(0, Wave(kFormatTagFloat, 2, 48000));
  EXPECT_EQ(Process(block.data(), block.data(), 64), S_OK);
  EXPECT_EQ(processor.Engine().SampleRate(), 48000.0);
  EXPECT_NE(processor.Engine().Section(2, 0).b0, b0);
  // A second StartStreaming keeps the new rate in the band design.
  EXPECT_EQ(processor.StartStreaming(), S_OK);
  EXPECT_EQ(processor.Engine().Band(2).sampleRate, 48000.0);
}

TEST_F(MirellonProcessorTest, UnconnectedAndDrainCalls) {
  ApplyDefault(core);
  // No format has been set yet, so both calls report the filter unconnected.
  EXPECT_EQ(processor.StartStreaming(), VFW_E_NOT_CONNECTED);
  float buffer[4] = {};
  std::uint32_t n = 2, m = 2;
  EXPECT_EQ(processor.ProcessFloat(kProcessFirst, buffer, &n, buffer, &m), VFW_E_NOT_CONNECTED);
  // A null output pointer gives E_POINTER even while unconnected, so the pointer check comes
  // before the connection check.
  EXPECT_EQ(processor.ProcessFloat(kProcessFirst, buffer, &n, nullptr, &m), E_POINTER);

  Start();
  m = 2;
  // Draining with no input yields no frames and kEngineTailEnded, as these settings leave nothing
  // to flush.
  EXPECT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, buffer, &m),
            kEngineTailEnded);
  EXPECT_EQ(m, 0u);
  // The smaller count decides.
  std::vector<float> in(2 * 10, 0.1f), out(2 * 10, 9.0f);
  n = 10;
  m = 4;
  // With 10 input frames and room for 4, both counts come back as 4; in stereo out[7] is the last
  // written sample and out[8] keeps its 9.0.
  EXPECT_EQ(processor.ProcessFloat(kProcessContinue, in.data(), &n, out.data(), &m), S_OK);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(m, 4u);
  EXPECT_EQ(out[7], 0.1f);
  EXPECT_EQ(out[8], 9.0f);
}

}  // namespace
}  // namespace velmora::mirellon
