/*
 * Tests HallmereProcessor by driving it through an EffectCore whose window messages go to a
 * RecordingWindows. Each test loads program 0 and the formats with Start, then pushes interleaved
 * float blocks through ProcessFloat with Run, or pulls the tail with Drain until the processor
 * reports kEngineTailEnded. The core's fields are changed with Put between blocks, and the
 * processor reads them on the next block. The tests cover field clamping and the 60-byte record,
 * predelay, the dry path, the silence gate, which changes cut the tail, draining and bypass, the
 * 16-bit host loops, non-finite input and the meter messages.
 */
#include "effects/hallmere/hallmere_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effects/hallmere/hallmere_descriptor.h"
#include "effects/hallmere/hallmere_fields.h"
#include "maths/maths.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"
#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora::hallmere {
namespace {

using testing::RecordingWindows;
using testing::Wave;

class HallmereTest : public ::testing::Test {
 protected:
  // Window id used only by the meter test, which lists it in windows.alive and registers it with
  // the core.
  static constexpr WindowHandle kPanel = 42;
  RecordingWindows windows;
  // Members are built in declaration order, so windows exists before the core that takes it, and
  // the core exists before the processor that takes it.
  EffectCore core{Descriptor(), windows};
  HallmereProcessor processor{core};

  void Start(std::uint16_t channels = 2, std::uint32_t rate = 44100,
             std::uint16_t tag = kFormatTagFloat) {
    // Program 0 is loaded before the formats are set. The output format is always stereo at the
    // input's rate and tag.
    core.SetParameters(Descriptor().programs[0].values.data());
    core.SetFormat(0, Wave(tag, channels, rate));
    core.SetFormat(1, Wave(tag, 2, rate));
    // A failed ASSERT here only leaves Start; the calling test goes on running.
    ASSERT_EQ(processor.StartStreaming(), S_OK);
  }
  std::int32_t Value(int field) {
    std::int32_t v = 0;
    core.Get(static_cast<std::size_t>(field), &v);
    return v;
  }
  // Runs the input in blocks and returns the stereo output.
  std::vector<float> Run(const std::vector<float>& in, std::uint32_t channels, std::uint32_t block,
                         ProcessMode first = kProcessContinue) {
    // Interleaved floats divided by the channel count; a stereo 20000-frame impulse is 40000
    // floats, so 20000 frames.
    const auto frames = static_cast<std::uint32_t>(in.size() / channels);
    std::vector<float> out(2 * std::size_t{frames});
    for (std::uint32_t at = 0; at < frames; at += block) {
      // Only the last block is short: with 20000 frames and blocks of 4096, the last starts at
      // 16384 and has n = 3616. The counts n and m go in by pointer, and their values after the
      // call are not checked.
      std::uint32_t n = std::min(block, frames - at), m = n;
      EXPECT_EQ(processor.ProcessFloat(at == 0 ? first : kProcessContinue,
                                       in.data() + std::size_t{at} * channels, &n,
                                       out.data() + 2 * std::size_t{at}, &m),
                S_OK);
    }
    // The output is stereo whatever the input's channel count.
    return out;
  }
  // Drains until the tail ends; the number of blocks, or -1.
  int Drain(std::uint32_t block = 4096, int limit = 1000) {
    std::vector<float> out(2 * std::size_t{block});
    // Blocks are counted from 1, so the count includes the block that ended the tail. Every
    // earlier block must return kEngineDone.
    for (int blocks = 1; blocks <= limit; ++blocks) {
      std::uint32_t frames = block;
      const HRESULT hr =
          processor.ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &frames);
      if (hr == kEngineTailEnded) return blocks;
      EXPECT_EQ(hr, kEngineDone);
    }
    return -1;
  }
  static std::vector<float> Impulse(std::size_t frames, std::size_t channels) {
    std::vector<float> in(frames * channels, 0.0f);
    // Only the first frame is 1 on every channel; the rest stay zero.
    std::fill_n(in.begin(), channels, 1.0f);
    return in;
  }
  static double Peak(const std::vector<float>& v) {
    double peak = 0;
    for (const float x : v) peak = std::max(peak, std::fabs(double{x}));
    return peak;
  }
  float LastPublished() const {
    for (auto it = windows.posted.rbegin(); it != windows.posted.rend(); ++it) {
      // Searches the posted messages newest first and reads the peak through lParam as a float
      // pointer. It returns -1 when no peak was posted.
      if (it->message == kPeakNotification) return *reinterpret_cast<const float*>(it->lParam);
    }
    return -1;
  }
};

TEST_F(HallmereTest, FieldsClampReadOutAndPersistInSixtyBytes) {
  core.Put(kDamping, 100);
  core.Put(kColour, 0);
  core.Put(kBits, 5);
  core.Put(kPredelay, -3);
  // Out-of-range writes clamp: damping 100 becomes 99, colour 0 becomes 1, bits 5 becomes 1 and
  // predelay -3 becomes 0.
  EXPECT_EQ(
      std::vector<std::int32_t>({Value(kDamping), Value(kColour), Value(kBits), Value(kPredelay)}),
      std::vector<std::int32_t>({99, 1, 1, 0}));
  // Levels are in tenths of a dB. -220 gives "-22" and -100 gives "-10" with no decimal, while -95
  // gives "-9.5", 60 gives "6.0" and -600 reads as minus infinity.
  EXPECT_EQ(LevelText(-220), "-22");
  EXPECT_EQ(LevelText(-95), "-9.5");
  EXPECT_EQ(LevelText(-600), "-inf.");
  EXPECT_EQ(LevelText(60), "6.0");
  EXPECT_EQ(LevelText(-100), "-10");

  const auto& programs = Descriptor().programs;
  ASSERT_EQ(programs.size(), 8u);
  EXPECT_STREQ(programs[7].name, "Hall - Bright");
  for (int f = 0; f < kFieldCount; ++f) {  // the defaults differ only in Bits
    EXPECT_EQ(programs[0].values[f] == programs[1].values[f], f != kBits);
  }

  MemoryStream saved;
  ASSERT_EQ(SaveRecord(core, saved, true), S_OK);
  std::vector<std::uint8_t> bytes = saved.Bytes();
  ASSERT_EQ(bytes.size(), 60u);
  // The first byte holds the record's size, 60.
  EXPECT_EQ(bytes[0], 60);
  const std::int32_t decay = 250;
  // Field values sit as 4-byte integers from byte 20. A decay of 250 written into the bytes loads
  // back clamped to 100.
  std::memcpy(bytes.data() + 20 + 4 * kDecay, &decay, 4);
  MemoryStream load(bytes);
  ASSERT_EQ(LoadRecord(core, load), S_OK);
  EXPECT_EQ(Value(kDecay), 100);
}

TEST_F(HallmereTest, PredelayShiftsTheWetSignalWhateverTheBlockSize) {
  Start();
  // The dry path is muted so only the wet signal is compared.
  core.Put(kDry, -600);
  core.Put(kPredelay, 0);
  const std::vector<float> in = Impulse(20000, 2);
  const std::vector<float> direct = Run(in, 2, 4096);
  core.Put(kPredelay, 31);
  // Milliseconds to frames by integer division: 31 * 44100 / 1000 = 1367100 / 1000 = 1367.
  const std::size_t d = 31 * 44100 / 1000;
  for (const std::uint32_t block : {100u, 1367u, 5000u}) {  // shorter than, as long as, longer
    // Restarting clears the delay state before each block size is tried.
    processor.StartStreaming();
    const std::vector<float> delayed = Run(in, 2, block);
    ASSERT_EQ(processor.Predelay().Length(), static_cast<std::int32_t>(d));
    for (std::size_t i = 0; i < delayed.size(); ++i) {
      // Interleaved, so the shift is 2 * d floats; before it the output must be exactly zero, and
      // after it bit-equal to the undelayed run.
      ASSERT_EQ(delayed[i], i < 2 * d ? 0.0f : direct[i - 2 * d]) << block << " " << i;
    }
  }
}

TEST_F(HallmereTest, DryPathMonoToStereoWithAndWithoutPredelay) {
  // Mono in with the reverb muted: each output side must equal the input exactly.
  Start(1);
  core.Put(kVerb, -600);
  std::vector<float> in(3000);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::sin(0.05f * static_cast<float>(i));
  std::vector<float> out = Run(in, 1, 1000);
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(out[2 * i], in[i]);
    ASSERT_EQ(out[2 * i + 1], in[i]);
  }
  core.Put(kVerb, 0);
  core.Put(kDry, -600);
  // The dry path is muted and zeros are fed, so only the reverberated tail of the earlier sine is
  // measured.
  out = Run(std::vector<float>(20000, 0.0f), 1, 4096);  // the tail of the sine
  double difference = 0;
  for (std::size_t i = 0; i < out.size(); i += 2) difference += std::fabs(out[i] - out[i + 1]);
  EXPECT_GT(difference, 1.0);  // the reverberated sides differ

  core.Put(kVerb, -600);
  core.Put(kInput, -600);
  core.Put(kDry, 0);
  core.Put(kPredelay, 10);  // the raw input still passes at the Dry level
  EXPECT_EQ(Peak(Run(std::vector<float>(1000, 0.25f), 1, 300)), 0.25);
  core.Put(kPredelay, 0);  // without, the input gain silences everything
  EXPECT_EQ(Peak(Run(std::vector<float>(1000, 0.25f), 1, 300)), 0.0);
}

TEST_F(HallmereTest, SilenceGateHoldsExactZerosOnlyOnceTheNetworkHasDied) {
  Start();
  core.Put(kPredelay, 5);
  Run(Impulse(4096, 2), 2, 4096);
  const std::vector<float> silence(2 * 4096, 0.0f);
  int blocks = 0;
  while (Peak(Run(silence, 2, 4096)) != 0.0 && blocks < 500) ++blocks;
  EXPECT_GT(blocks, 5);
  ASSERT_LT(blocks, 500);
  EXPECT_TRUE(processor.Silent());
  // Every stored value of the kL2 line must be exactly zero once the gate has closed.
  for (std::int32_t i = 0; i < processor.Engine().Length(kL2); ++i) {
    ASSERT_EQ(processor.Engine().Stored(kL2, i), 0.0);
  }
  const std::vector<float> again = Run(Impulse(30000, 2), 2, 4096);
  processor.StartStreaming();
  // After the gate has closed, a new impulse must give the same samples as after StartStreaming.
  EXPECT_EQ(Run(Impulse(30000, 2), 2, 4096), again);  // as from a fresh start

  // A click at the very end of a block has not reached the taps: the output
  // is silent, yet its tail must follow.
  core.Put(kDry, -600);
  core.Put(kPredelay, 0);
  processor.StartStreaming();
  Run(silence, 2, 4096);
  std::vector<float> late = silence;
  // The click is in the last frame, 4095, on both sides.
  late[2 * 4095] = late[2 * 4095 + 1] = 1.0f;
  EXPECT_EQ(Peak(Run(late, 2, 4096)), 0.0);
  EXPECT_TRUE(processor.Silent());
  EXPECT_GT(Peak(Run(silence, 2, 4096)), 1e-3);
}

TEST_F(HallmereTest, PrecisionSizeOrADiscontinuousChangeCutTheTailNothingElseDoes) {
  // Restarts, excites the reverb with the dry path muted, and sets the field unless it is -1. It
  // then runs 8192 silent frames in two 4096 blocks, with the given mode on the first. The tail
  // survives if the peak exceeds 1e-4.
  auto survives = [&](int field, std::int32_t value, ProcessMode mode) {
    Start();
    core.Put(kDry, -600);
    Run(Impulse(2000, 2), 2, 2000);
    if (field >= 0) core.Put(static_cast<std::size_t>(field), value);
    return Peak(Run(std::vector<float>(2 * 8192, 0.0f), 2, 4096, mode)) > 1e-4;
  };
  EXPECT_FALSE(survives(kBits, 1, kProcessContinue));
  EXPECT_FALSE(survives(kRoomSize, 56, kProcessContinue));
  EXPECT_FALSE(survives(kDecay, 40, kProcessFirst));
  EXPECT_TRUE(survives(kDecay, 40, kProcessContinue));
  EXPECT_TRUE(survives(kDamping, 60, kProcessContinue));
  EXPECT_TRUE(survives(kPredelay, 40, kProcessContinue));
  EXPECT_TRUE(survives(-1, 0, kProcessFirst));  // a discontinuity alone
}

TEST_F(HallmereTest, DrainEndsAsTheTailDecaysAndAtOnceInBypass) {
  Start(1);
  Run(Impulse(4096, 1), 1, 4096);
  const int shortTail = Drain();
  core.Put(kDecay, 100);
  processor.StartStreaming();
  Run(Impulse(4096, 1), 1, 4096);
  // A decay of 100 must take more than twice as many 4096-frame drain blocks as the program
  // default.
  const int longTail = Drain();
  EXPECT_GT(shortTail, 1);
  EXPECT_GT(longTail, 2 * shortTail);

  // A fresh impulse is run without a restart, so the tail is live when bypass is switched on.
  Run(Impulse(4096, 1), 1, 4096);
  core.Put(kBypass, 1);
  std::vector<float> out(2 * 4096);
  std::uint32_t frames = 4096;
  EXPECT_EQ(processor.ProcessFloat(kProcessDrain, nullptr, nullptr, out.data(), &frames),
            kEngineTailEnded);
  // In bypass, draining ends on the first call and reports zero frames written.
  EXPECT_EQ(frames, 0u);
  // Bypass copies mono to both sides and leaves the tail where it was.
  const std::vector<float> ramp = {0.1f, -0.2f, 0.3f};
  // Blocks of 2 over 3 frames: one block of 2, then one of 1.
  EXPECT_EQ(Run(ramp, 1, 2), (std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f}));
  core.Put(kBypass, 0);
  core.Put(kDry, -600);
  // With bypass off and the dry path muted, the tail from before bypass is still heard.
  EXPECT_GT(Peak(Run(std::vector<float>(4096, 0.0f), 1, 4096)), 1e-3);
}

TEST_F(HallmereTest, SixteenBitMonoStreamThroughTheHostLoops) {
  Start(1, 22050, kFormatTagPcm);
  const ConnectedFormat in = *core.Format(0), out = *core.Format(1);
  // 2 * 4096 bytes are 4096 mono 16-bit frames; the first frame is the impulse 16384.
  testing::MemorySample sample(2 * 4096);
  sample.length = 2 * 4096;
  reinterpret_cast<std::int16_t*>(sample.bytes.data())[0] = 16384;
  // 4 * 2048 bytes hold 2048 stereo 16-bit frames, so 4096 input frames fill exactly two
  // deliveries.
  testing::RecordingOutput output(4 * 2048);
  ASSERT_EQ(ReceiveSample(sample, output, processor, in, out), S_OK);
  ASSERT_EQ(output.delivered.size(), 2u);
  EXPECT_EQ(output.Samples<std::int16_t>()[0], 16384);  // the dry impulse, both sides
  EXPECT_EQ(output.Samples<std::int16_t>()[1], 16384);
  // Draining must add tail buffers beyond the first two and end the stream once.
  ASSERT_EQ(DrainToEndOfStream(output, processor, in, out), S_OK);
  EXPECT_EQ(output.endOfStreams, 1);
  EXPECT_GT(output.delivered.size(), 3u);
}

TEST_F(HallmereTest, NonFiniteInputOrABlockAfterStopNeitherCrashesNorHangs) {
  Start();
  std::vector<float> in(2 * 512, std::nanf(""));
  // The block is all NaN apart from one infinity. Draining must still end within 10 blocks of 512
  // frames.
  in[2] = INFINITY;
  Run(in, 2, 512);
  EXPECT_GT(Drain(512, 10), 0);
  processor.StopStreaming();
  EXPECT_FALSE(processor.Engine().Built());
  // The processor is stopped before this block is run.
  Run(std::vector<float>(2 * 64, 0.5f), 2, 64);  // rebuilds instead of failing
  EXPECT_TRUE(processor.Engine().Built());
}

TEST_F(HallmereTest, MetersInAndOutOfAVisiblePanelOnlyAndNeverFailTheBlock) {
  windows.alive = {kPanel};
  core.RegisterWindow(kPanel, 32700);
  Start();
  // A peak is posted once 4410 frames have passed, so four 1000-frame blocks post nothing.
  EXPECT_EQ(processor.Meter().Interval(), 4410u);
  core.Put(kInput, -60);
  core.Put(kVerb, -600);
  core.Put(kPredelay, 0);
  core.SetMeterSource(kMeterIn);
  const std::vector<float> in(2 * 1000, 0.5f);
  for (int b = 0; b < 4; ++b) Run(in, 2, 1000);
  EXPECT_EQ(windows.Count(kPeakNotification), 0u);
  Run(in, 2, 1000);  // the 5th block crosses 4410 frames
  ASSERT_EQ(windows.Count(kPeakNotification), 1u);
  // An input gain of -60 tenths is a factor of 10^-0.3, about 0.501, so the peak is about 0.2506.
  EXPECT_NEAR(LastPublished(), 0.5 * maths::pow(10.0, -0.3), 1e-6);  // input × input gain
  core.Put(kInput, 0);
  // The input gain is back at 0 and the dry level is -60, so the output carries the same factor as
  // the input did before.
  core.Put(kDry, -60);
  core.SetMeterSource(kMeterOut);
  for (int b = 0; b < 5; ++b) Run(in, 2, 1000);
  ASSERT_EQ(windows.Count(kPeakNotification), 2u);
  EXPECT_NEAR(LastPublished(), 0.5 * maths::pow(10.0, -0.3), 1e-6);  // the output

  core.SetMeterSource(7);  // no such source: nothing measured, the audio flows
  EXPECT_EQ(Run(in, 2, 1000)[0], static_cast<float>(0.5 * maths::pow(10.0, -0.3)));
  // Ten blocks under the unknown source, then nine with no live window: neither adds a peak
  // message.
  for (int b = 0; b < 9; ++b) Run(in, 2, 1000);
  windows.alive.clear();  // no live panel
  core.SetMeterSource(kMeterOut);
  for (int b = 0; b < 9; ++b) Run(in, 2, 1000);
  EXPECT_EQ(windows.Count(kPeakNotification), 2u);
  processor.StopStreaming();
  // One stream message: posted at start while the panel was alive, none at stop once it was gone.
  EXPECT_EQ(windows.Count(kStreamNotification), 1u);  // at the start; at the stop it had gone
}

}  // namespace
}  // namespace velmora::hallmere
