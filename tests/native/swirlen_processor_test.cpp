/*
 * Exercises SwirlenProcessor over an EffectCore, with a fake window port that tracks live and
 * hidden windows and records every posted message. The fixture loads program 0, sets the input and
 * output formats before StartStreaming, and sends interleaved floats through ProcessFloat. Panel
 * windows registered with the core receive the clip, peak and stream messages, and the checks
 * count those messages. Other checks cover field clamping and texts, the 76-byte saved record,
 * which changes restart the sweep, OutputTypeFollower's channel decisions, and the error codes for
 * an unconnected or zero-rate stream.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <span>
#include <vector>

#include "effects/swirlen/swirlen_descriptor.h"
#include "effects/swirlen/swirlen_fields.h"
#include "effects/swirlen/swirlen_processor.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"
#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora {
namespace {

using namespace swirlen;
using testing::Wave;

// Windows that can be alive and yet hidden.
class PanelWindows final : public IWindowPort {
 public:
  // A window in alive makes IsWindow true; being in hidden only makes it invisible.
  std::set<WindowHandle> alive, hidden;
  std::vector<testing::PostedMessage> posted;

  bool IsWindow(WindowHandle w) override { return alive.count(w) != 0; }
  bool IsWindowVisible(WindowHandle w) override { return IsWindow(w) && hidden.count(w) == 0; }
  void PostMessage(WindowHandle w, std::uint32_t m, std::uintptr_t wp, std::intptr_t lp) override {
    posted.push_back({w, m, wp, lp});
  }
  // A window of 0 counts the message to any window.
  std::size_t Count(std::uint32_t message, WindowHandle window = 0) const {
    std::size_t n = 0;
    // The bool condition adds as 0 or 1.
    for (const auto& p : posted) n += p.message == message && (window == 0 || p.window == window);
    return n;
  }
};

class SwirlenProcessorTest : public ::testing::Test {
 protected:
  PanelWindows windows;
  EffectCore core{Descriptor(), windows};
  // The processor is held by a pointer so a check can destroy it early and count the messages sent
  // on destruction.
  std::unique_ptr<SwirlenProcessor> processor = std::make_unique<SwirlenProcessor>(core);

  void SetUp() override { core.SetParameters(Descriptor().programs[0].values.data()); }

  // Format 0 is the input and format 1 the output, both at 44100 Hz. The ASSERT inside this helper
  // ends only the helper, not the calling check.
  void Start(std::uint16_t in, std::uint16_t out, std::uint16_t tag = kFormatTagFloat) {
    core.SetFormat(0, Wave(tag, in, 44100));
    core.SetFormat(1, Wave(tag, out, 44100));
    ASSERT_EQ(processor->StartStreaming(), S_OK);
  }
  void OpenPanel(WindowHandle w) {
    windows.alive.insert(w);
    ASSERT_EQ(core.RegisterWindow(w, 32700), S_OK);
  }
  std::vector<float> Process(const std::vector<float>& in, std::uint32_t inCh, std::uint32_t outCh,
                             ProcessMode mode = kProcessContinue) {
    // frames and capacity are in/out counts, and only the status code is checked here.
    std::uint32_t frames = static_cast<std::uint32_t>(in.size() / inCh), capacity = frames;
    std::vector<float> out(std::size_t{frames} * outCh);
    EXPECT_EQ(processor->ProcessFloat(mode, in.data(), &frames, out.data(), &capacity), S_OK);
    return out;
  }
  // Reads back the value after the core has clamped it.
  std::int32_t Stored(Field f) {
    std::int32_t v = 0;
    core.Get(f, &v);
    return v;
  }
  const PhaserEngine& Engine() const { return processor->Engine(); }
};

TEST_F(SwirlenProcessorTest, FieldsClampShowTheirTextsAndMakeA76ByteRecord) {
  // Each value lies outside its field's range, and the stored values show the clamping: -700
  // becomes -600, 999 becomes 200, 0 becomes 1, 7 becomes 1, and -3 becomes 0.
  const std::pair<Field, std::int32_t> puts[] = {{kDry, -700}, {kGain, 999}, {kFeedback, 100},
                                                 {kRate, 0},   {kDepth, 61}, {kFrequency, 5000},
                                                 {kFrequencyX10, 7}, {kStereo, -3}};
  const std::int32_t stored[] = {-600, 200, 99, 1, 60, 500, 1, 0};
  const char* texts[] = {"-Inf.", "20.0", "99", "0.01", "6.0", "500", "5000", "mono"};
  std::vector<std::int32_t> block(kFieldCount);
  for (std::size_t i = 0; i < std::size(puts); ++i) {
    core.Put(puts[i].first, puts[i].second);
    EXPECT_EQ(Stored(puts[i].first), stored[i]) << i;
    core.GetParameters(block.data());
    // x10 has no text of its own, so its effect shows in the frequency text, where 500 with x10
    // reads "5000".
    const Field shown = puts[i].first == kFrequencyX10 ? kFrequency : puts[i].first;
    EXPECT_EQ(Descriptor().fields[shown].text(block.data()), texts[i]) << i;
  }
  EXPECT_EQ(SignedTenthsText(-200, -960), "-20.0");
  EXPECT_EQ(RateText(1000), "10.00");
  std::int32_t f = 0, x10 = 0;
  // 501 splits into 50 with x10 set, and the sum f·100 + x10 packs both into 5001.
  SplitTypedFrequency(501, &f, &x10);
  EXPECT_EQ(f * 100 + x10, 5001);

  // The record: length 76, the identifier, the fields; other lengths refused.
  MemoryStream saved;
  ASSERT_EQ(SaveRecord(core, saved, true), S_OK);
  std::vector<std::uint8_t> record = saved.Bytes();
  // The record is a 4-byte length, then the 16-byte identifier at offset 4, then 56 bytes of field
  // values at offset 20.
  ASSERT_EQ(record.size(), 76u);
  EXPECT_EQ(GuidFromBytes(record.data() + 4), Descriptor().parametersIid);
  EXPECT_EQ(std::memcmp(record.data() + 20, block.data(), 56), 0);
  // Writing 72 into the length and cutting the stream to 72 bytes makes the load fail with E_FAIL.
  record[0] = 72;
  MemoryStream shorter(std::span<const std::uint8_t>(record).first(72));
  EXPECT_EQ(LoadRecord(core, shorter), E_FAIL);
  ASSERT_EQ(Descriptor().programs.size(), 1u);
  EXPECT_STREQ(Descriptor().programs[0].name, "(Default)");
}

// What moves the sweep back to its start, and what leaves it where it is.
TEST_F(SwirlenProcessorTest, SweepRestartsOnlyForItsShapeOrADiscontinuityWithAChange) {
  core.Put(kRate, 1000);  // a half cycle every 2205 frames
  Start(1, 2);
  // 3000 frames passes the first turn at frame 2205, so the sweep is now falling.
  Process(std::vector<float>(3000, 0.0f), 1, 2);
  ASSERT_FALSE(Engine().Rising());
  // Saves the sweep value, applies the change, runs one frame in the given mode, and returns the
  // saved value.
  auto step = [&](auto change, ProcessMode mode) {
    const double w = Engine().SweepValue();
    change();
    Process({0.0f}, 1, 2, mode);
    return w;
  };
  auto expectKept = [&](auto change, ProcessMode mode, const char* what) {
    const double w = step(change, mode);
    // A kept sweep moves exactly one Ratio() step on from its old value, and it is rising again.
    EXPECT_EQ(Engine().SweepValue(), w * Engine().Ratio()) << what;
    EXPECT_TRUE(Engine().Rising()) << what;
  };
  auto expectRestart = [&](auto change, ProcessMode mode, const char* what) {
    // Running 300 frames first moves the sweep off its start, so a restart lands at exactly
    // LowerBound() × Ratio() one frame later.
    Process(std::vector<float>(300, 0.0f), 1, 2);
    step(change, mode);
    EXPECT_EQ(Engine().SweepValue(), Engine().LowerBound() * Engine().Ratio()) << what;
  };
  // Levels and the rate set a falling sweep rising again from where it is.
  expectKept([&] { core.Put(kDry, -20); }, kProcessContinue, "dry");
  const double ratio = Engine().Ratio();
  expectKept([&] { core.Put(kRate, 400); }, kProcessContinue, "rate");
  // Changing the rate changes the per-frame ratio.
  EXPECT_NE(Engine().Ratio(), ratio);
  // kProcessFirst with no field change leaves the sweep where it is.
  expectKept([] {}, kProcessFirst, "a discontinuity alone");
  expectRestart([&] { core.Put(kWet, -30); }, kProcessFirst, "discontinuity with a change");
  expectRestart([&] { core.Put(kDepth, 30); }, kProcessContinue, "depth");
  expectRestart([&] { core.Put(kFrequency, 250); }, kProcessContinue, "frequency");
  expectRestart([&] { core.Put(kFrequencyX10, 1); }, kProcessContinue, "x10");
  // Frequency 250 with x10 sets the lower bound at 2500 Hz.
  EXPECT_DOUBLE_EQ(Engine().LowerBound(), 2500 * 3.14159265359 / 44100);
  // The comma operator makes the new input sample rate and a gain change together.
  expectRestart([&] { core.SetFormat(0, Wave(kFormatTagFloat, 1, 48000)), core.Put(kGain, 1); },
                kProcessContinue, "rate of samples");
  EXPECT_DOUBLE_EQ(Engine().LowerBound(), 2500 * 3.14159265359 / 48000);
}

TEST_F(SwirlenProcessorTest, ClipIsReportedOncePerBlockBeforeTheLevels) {
  core.Put(kDry, 0);
  core.Put(kWet, -600);  // the output is the input
  Start(1, 1);
  OpenPanel(77);
  std::vector<float> loud(1000, 0.25f);
  // Three samples lie beyond full scale within one block.
  loud[10] = 1.5f, loud[500] = -2.0f, loud[900] = 3.0f;
  EXPECT_EQ(Process(loud, 1, 1), loud);
  // A loud block posts exactly one clip message, followed by one peak message.
  ASSERT_EQ(windows.posted.size(), 2u);
  EXPECT_EQ(windows.posted[0].message, kClipNotification);
  EXPECT_EQ(windows.posted[1].message, kPeakNotification);
  // Samples of exactly 1.0 do not count as clipping.
  Process(std::vector<float>(1000, 1.0f), 1, 1);  // full scale is no clip
  Process(loud, 1, 1);
  core.Put(kBypass, 1);  // bypassed audio is not checked, but still analysed
  Process(loud, 1, 1);
  // Only the two unbypassed loud blocks report a clip, while all four blocks post levels.
  EXPECT_EQ(windows.Count(kClipNotification), 2u);
  EXPECT_EQ(windows.Count(kPeakNotification), 4u);
}

TEST_F(SwirlenProcessorTest, OnlyALiveVisiblePanelIsTold) {
  const std::vector<float> in(2 * 1024, 0.1f);
  Start(2, 2);
  // The window is registered, but IsWindow is false for it, so nothing is posted.
  core.RegisterWindow(5, 32700);  // registered, but no such window
  Process(in, 2, 2);
  windows.alive.insert(5);
  windows.hidden.insert(5);
  Process(in, 2, 2);
  EXPECT_TRUE(windows.posted.empty());
  windows.hidden.clear();
  Process(in, 2, 2);
  ASSERT_EQ(windows.posted.size(), 1u);
  EXPECT_EQ(windows.posted[0].window, 5u);
  // lParam carries a pointer to the analyser's own level array.
  EXPECT_EQ(reinterpret_cast<const float*>(windows.posted[0].lParam),
            processor->Analyser().BandLevels().data());
  EXPECT_GT(processor->Analyser().BandLevels()[0], 0.0f);

  // Two panels: the last slot holding a live window decides. Hidden there
  // means nothing is posted; dead there means the other slot's window.
  OpenPanel(6);  // slot 0; window 5 holds slot 1
  windows.hidden.insert(5);
  Process(in, 2, 2);
  // Window 5 holds slot 1 and is alive but hidden, so nothing is posted even though window 6 is
  // visible.
  EXPECT_EQ(windows.posted.size(), 1u);
  windows.alive.erase(5);
  Process(in, 2, 2);
  // Once window 5 is dead, window 6 in slot 0 receives the peak message.
  EXPECT_EQ(windows.Count(kPeakNotification, 6), 1u);

  processor->StopStreaming();
  ASSERT_EQ(processor->StartStreaming(), S_OK);
  processor.reset();
  EXPECT_EQ(windows.Count(kStreamNotification, 6), 2u);  // stop and destruction
  EXPECT_EQ(windows.Count(kClipOffNotification, 6), 1u);  // start
}

TEST(SwirlenOutputType, FollowsTheStereoSwitchWhileAMonoInputStreams) {
  const ConnectedFormat mono = Wave(kFormatTagPcm, 1, 22050), stereo = Wave(kFormatTagPcm, 2, 22050);
  OutputTypeFollower f;
  f.Start(mono, mono);
  // The stereo switch is 0 and the connection is mono, so no new type is needed.
  EXPECT_FALSE(f.Decide(0).attachType);
  for (int i = 0; i < 2; ++i) {  // every input sample while it differs from the connection
    const OutputTypeDecision d = f.Decide(1);
    EXPECT_TRUE(d.attachType);
    // A 16-bit stereo type has 4 bytes per frame (2 channels × 2 bytes) and 88200 bytes per second
    // at 22050 Hz.
    EXPECT_EQ(d.format.channels, 2);
    EXPECT_EQ(d.format.blockAlign, 4);
    EXPECT_EQ(d.format.avgBytesPerSecond, 22050u * 4);
  }
  // Switching back attaches the mono type on one sample only.
  EXPECT_TRUE(f.Decide(0).attachType);  // once on the way back
  EXPECT_FALSE(f.Decide(0).attachType);
  f.Start(stereo, stereo);  // a stereo input stays stereo
  EXPECT_FALSE(f.Decide(0).attachType);
  // With a stereo input, the output stays at 2 channels even with the stereo switch off.
  EXPECT_EQ(f.Decide(0).format.channels, 2);
}

// Through the receive loop, as the filter runs it: the engine writes the
// layout of the type the samples carry.
TEST_F(SwirlenProcessorTest, OutputSamplesTakeTheLayoutOfTheAttachedType) {
  core.Put(kStereo, 0);
  core.Put(kEnhance, 1);
  Start(1, 1, kFormatTagPcm);
  // 6000 bytes hold 3000 mono 16-bit samples.
  testing::MemorySample input(2 * 3000);
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> value(-8000, 8000);
  for (std::size_t i = 0; i < 3000; ++i) {
    const auto s = static_cast<std::int16_t>(value(rng));
    // Each sample's bytes are copied into the buffer in host byte order.
    std::memcpy(input.bytes.data() + 2 * i, &s, 2);
  }
  input.length = 2 * 3000;
  auto receive = [&](testing::RecordingOutput& port) {
    // The output type is decided before the sample is received, and that decided format is the one
    // handed to ReceiveSample.
    const OutputTypeDecision d = processor->BeginInputSample();
    EXPECT_EQ(ReceiveSample(input, port, *processor, *core.Format(0), d.format), S_OK);
    return d.attachType;
  };
  testing::RecordingOutput monoPort(4096), stereoPort(4096);
  // Stereo off matches the mono connection, so no type is attached and one sample is written per
  // frame.
  EXPECT_FALSE(receive(monoPort));
  const std::vector<std::int16_t> mono = monoPort.Samples<std::int16_t>();
  ASSERT_EQ(mono.size(), 3000u);

  core.Put(kStereo, 1);
  processor->StopStreaming();
  // Restarting the stream makes the engine begin from the same state as the mono run, so the two
  // outputs are comparable sample by sample.
  ASSERT_EQ(processor->StartStreaming(), S_OK);  // the same start as the mono run
  EXPECT_TRUE(receive(stereoPort));
  const std::vector<std::int16_t> pairs = stereoPort.Samples<std::int16_t>();
  ASSERT_EQ(pairs.size(), 6000u);
  for (std::size_t i = 0; i < 3000; ++i) {
    ASSERT_EQ(pairs[2 * i], mono[i]) << i;  // mono is the left channel
    // With Enhance on, the right channel is the negated left, in 16-bit samples.
    ASSERT_EQ(pairs[2 * i + 1], -mono[i]) << i;
  }
}

TEST_F(SwirlenProcessorTest, UnusableCallsFailCleanlyAndThereIsNoTail) {
  std::vector<float> in(64), out(128);
  std::uint32_t frames = 64, capacity = 64;
  // No formats have been set yet.
  EXPECT_EQ(processor->StartStreaming(), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(processor->ProcessFloat(kProcessContinue, in.data(), &frames, out.data(), &capacity),
            VFW_E_NOT_CONNECTED);
  core.SetFormat(0, Wave(kFormatTagFloat, 1, 0));  // a rate of 0 cannot be swept
  core.SetFormat(1, Wave(kFormatTagFloat, 2, 0));
  EXPECT_EQ(processor->StartStreaming(), E_UNEXPECTED);
  Start(1, 2);
  // Draining takes null input and frame pointers, returns kEngineTailEnded, and writes no output.
  EXPECT_EQ(processor->ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &capacity),
            kEngineTailEnded);
  EXPECT_EQ(capacity, 0u);
  frames = 10, capacity = 64;
  EXPECT_EQ(processor->ProcessFloat(kProcessContinue, in.data(), &frames, out.data(), &capacity),
            S_OK);
  // On return, capacity holds the number of frames written, here 10.
  EXPECT_EQ(capacity, 10u);
}

}  // namespace
}  // namespace velmora
