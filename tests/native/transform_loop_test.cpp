/*
 * Tests the loop that carries media samples through an engine call and out through an output pin's
 * buffers, using engines that record each call's mode and frame count. The scripted engine can
 * fail on cue, cap the frames it takes per call, or end a drain tail after a set number of blocks.
 * ReceiveSample is checked for spreading one input over several output buffers, with times and
 * flags on the first only. It is also checked for dropping partial frames, passing empty samples,
 * taking 16-bit samples through float, and leaving no buffer outstanding when something fails.
 * DrainToEndOfStream is checked for delivering the tail and passing end of stream once,
 * ReceiveInPlace for processing inside the input sample, and the first-output hook for seeing and
 * refusing the first delivery.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "shell/transform_loop.h"
#include "test_support.h"

namespace velmora {
namespace {

using testing::MemorySample;
using testing::RecordingOutput;
using testing::Wave;

// An engine that turns its input into stereo scaled by a gain, records every
// call, and produces a tail of a chosen number of blocks.
class ScriptedEngine final : public IEngineCall {
 public:
  // Width of an input frame in floats. Left is read from the first channel and right from the
  // last, so mono input is copied to both sides.
  std::uint32_t inChannels = 1;
  float gain = 2.0f;
  int tailBlocks = 2;
  // Number of calls that fail with E_OUTOFMEMORY before doing anything. A failed call is not
  // recorded in calls.
  int failuresLeft = 0;
  // Caps the frames taken and produced by one call, so the loop must call again for the rest of a
  // sample.
  std::uint32_t maxFramesPerCall = UINT32_MAX;
  struct Call {
    ProcessMode mode;
    std::uint32_t frames;
  };
  std::vector<Call> calls;

  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override {
    if (failuresLeft > 0) {
      --failuresLeft;
      return E_OUTOFMEMORY;
    }
    // With input, a call takes as many frames as both buffers allow. While draining, the input is
    // null and the whole output is filled with a constant 0.25 on both sides.
    std::uint32_t frames = in ? std::min(*inFrames, *outFrames) : *outFrames;
    frames = std::min(frames, maxFramesPerCall);
    calls.push_back({mode, frames});
    for (std::uint32_t i = 0; i < frames; ++i) {
      const float l = in ? in[i * inChannels] * gain : 0.25f;
      const float r = in ? in[i * inChannels + inChannels - 1] * gain : 0.25f;
      out[2 * i] = l;
      out[2 * i + 1] = r;
    }
    *outFrames = frames;
    if (inFrames) *inFrames = frames;
    // Each drain call counts tailBlocks down, and the call that reaches zero still writes its
    // frames before it reports the end of the tail. So tailBlocks = 3 gives three drain blocks.
    if (mode == kProcessDrain && --tailBlocks <= 0) return kEngineTailEnded;
    return kEngineDone;
  }
};

// Mono float sample whose frame i holds i / 8192, with fixed times and media times, the sync point
// set and the given discontinuity flag.
MemorySample MonoFloatInput(std::uint32_t frames, bool discontinuity) {
  MemorySample s(frames * 4);
  s.length = static_cast<std::int32_t>(frames * 4);
  auto* f = reinterpret_cast<float*>(s.bytes.data());
  for (std::uint32_t i = 0; i < frames; ++i) f[i] = static_cast<float>(i) / 8192.0f;
  s.times = std::make_pair(MediaTime{1000}, MediaTime{2000});
  s.mediaTimes = std::make_pair(MediaTime{5}, MediaTime{6});
  s.syncPoint = true;
  s.discontinuity = discontinuity;
  return s;
}

const ConnectedFormat kMonoFloat = Wave(kFormatTagFloat, 1, 44100);
const ConnectedFormat kStereoFloat = Wave(kFormatTagFloat, 2, 44100);

TEST(ReceiveSample, OneInputSpreadOverOutputsWithTimesAndFlagsOnTheFirstOnly) {
  ScriptedEngine engine;
  RecordingOutput output(2048 * 8);  // 2048 stereo float frames
  // 4096 mono frames become 4096 stereo frames of 8 bytes each, which is exactly two output
  // buffers of 2048 frames.
  MemorySample input = MonoFloatInput(4096, true);

  EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), S_OK);
  ASSERT_EQ(output.delivered.size(), 2u);
  const MemorySample& first = output.delivered[0];
  const MemorySample& second = output.delivered[1];
  EXPECT_EQ(first.length, 2048 * 8);
  EXPECT_EQ(second.length, 2048 * 8);
  ASSERT_TRUE(first.times.has_value());
  EXPECT_EQ(first.times->first, 1000);
  EXPECT_EQ(first.times->second, 2000);
  EXPECT_TRUE(first.mediaTimes.has_value());
  EXPECT_TRUE(first.syncPoint);
  EXPECT_TRUE(first.discontinuity);
  EXPECT_FALSE(second.times.has_value());
  EXPECT_FALSE(second.mediaTimes.has_value());
  EXPECT_FALSE(second.syncPoint);
  EXPECT_FALSE(second.discontinuity);

  // The discontinuity flag makes the first call kProcessFirst, and the rest of the same sample
  // continues in kProcessContinue.
  ASSERT_EQ(engine.calls.size(), 2u);
  EXPECT_EQ(engine.calls[0].mode, kProcessFirst);
  EXPECT_EQ(engine.calls[1].mode, kProcessContinue);

  const std::vector<float> out = output.Samples<float>();
  ASSERT_EQ(out.size(), 8192u);
  // Input frame 4095 holds 4095 / 8192, and the engine's gain of 2 turns that into 4095 / 4096 on
  // the left channel.
  EXPECT_EQ(out[2 * 4095], 4095.0f / 4096.0f);  // the last frame went through the engine
  EXPECT_EQ(output.outstanding, 0);
}

// Without a discontinuity, even the first sample seen is processed in continue mode.
TEST(ReceiveSample, ContinuousSamplesProcessWithModeOne) {
  ScriptedEngine engine;
  RecordingOutput output(1 << 16);
  MemorySample input = MonoFloatInput(100, false);
  EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), S_OK);
  ASSERT_EQ(engine.calls.size(), 1u);
  EXPECT_EQ(engine.calls[0].mode, kProcessContinue);
}

TEST(ReceiveSample, PartialFramesAreDroppedAndEmptySamplesPassTheirTimes) {
  ScriptedEngine engine;
  engine.inChannels = 2;
  RecordingOutput output(1 << 16);
  MemorySample ragged = MonoFloatInput(21, false);
  ragged.length = 10 * 8 + 5;  // ten stereo frames and five stray bytes
  // Stereo float frames are 8 bytes, so the 85 bytes of length hold ten whole frames. The five
  // stray bytes are dropped and 80 bytes come out.
  EXPECT_EQ(ReceiveSample(ragged, output, engine, kStereoFloat, kStereoFloat), S_OK);
  ASSERT_EQ(output.delivered.size(), 1u);
  EXPECT_EQ(output.delivered[0].length, 80);

  MemorySample empty = MonoFloatInput(0, true);
  empty.length = 0;
  // An empty sample still reaches the output as an empty delivery that keeps its discontinuity
  // flag.
  EXPECT_EQ(ReceiveSample(empty, output, engine, kStereoFloat, kStereoFloat), S_OK);
  ASSERT_EQ(output.delivered.size(), 2u);
  EXPECT_EQ(output.delivered[1].length, 0);
  EXPECT_TRUE(output.delivered[1].discontinuity);
  EXPECT_EQ(output.outstanding, 0);
}

TEST(ReceiveSample, FailuresStopTheSampleAndReleaseEverything) {
  {
    ScriptedEngine engine;
    engine.maxFramesPerCall = 100;
    RecordingOutput output(1 << 16);
    // With at most 100 frames per engine call, the 300-frame sample goes out in more than one
    // piece. Once one delivery has succeeded the next is refused, so the sample ends with E_FAIL
    // and the first piece stays delivered.
    output.deliveriesLeft = 1;
    MemorySample input = MonoFloatInput(300, false);
    EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), E_FAIL);
    EXPECT_EQ(output.delivered.size(), 1u);  // what went out stays out
    EXPECT_EQ(output.outstanding, 0);
  }
  {
    ScriptedEngine engine;
    // The first engine call fails, so nothing is delivered and the engine's error is returned
    // unchanged.
    engine.failuresLeft = 1;
    RecordingOutput output(1 << 16);
    MemorySample input = MonoFloatInput(300, false);
    EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), E_OUTOFMEMORY);
    EXPECT_TRUE(output.delivered.empty());
    EXPECT_EQ(output.outstanding, 0);
  }
  {
    ScriptedEngine engine;
    RecordingOutput output(64);
    // A 64-byte buffer holds eight stereo float frames, so 300 frames need many buffers. Only one
    // is granted, and the sample fails after delivering it.
    output.buffersLeft = 1;
    MemorySample input = MonoFloatInput(300, false);
    EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), E_FAIL);
    EXPECT_EQ(output.delivered.size(), 1u);
    EXPECT_EQ(output.outstanding, 0);
  }
}

TEST(ReceiveSample, AnOutputBufferSmallerThanAFrameFailsInsteadOfSpinning) {
  ScriptedEngine engine;
  // Seven bytes cannot hold one 8-byte stereo float frame, so the loop must return E_FAIL rather
  // than keep asking for buffers.
  RecordingOutput output(7);
  MemorySample input = MonoFloatInput(10, false);
  EXPECT_EQ(ReceiveSample(input, output, engine, kMonoFloat, kStereoFloat), E_FAIL);
  EXPECT_EQ(output.outstanding, 0);
}

TEST(ReceiveSample, SixteenBitSamplesGoThroughFloatAndSaturate) {
  ScriptedEngine engine;
  engine.inChannels = 2;
  const ConnectedFormat pcm = Wave(kFormatTagPcm, 2, 22050);
  RecordingOutput output(1 << 12);
  MemorySample input(3 * 4);
  input.length = 12;
  // Three stereo 16-bit frames. Doubled, 20000 and -20000 leave the 16-bit range and saturate to
  // 32767 and -32768, while the small values double exactly.
  const std::int16_t values[] = {1000, -1000, 20000, -20000, -3, 3};
  std::memcpy(input.bytes.data(), values, sizeof values);
  EXPECT_EQ(ReceiveSample(input, output, engine, pcm, pcm), S_OK);
  const std::vector<std::int16_t> out = output.Samples<std::int16_t>();
  const std::vector<std::int16_t> expected = {2000, -2000, 32767, -32768, -6, 6};
  EXPECT_EQ(out, expected);
}

TEST(DrainToEndOfStream, DeliversTheTailThenPassesEndOfStreamOnce) {
  ScriptedEngine engine;
  engine.tailBlocks = 3;
  // Buffers of 512 stereo float frames.
  RecordingOutput output(512 * 8);
  EXPECT_EQ(DrainToEndOfStream(output, engine, kMonoFloat, kStereoFloat), S_OK);
  EXPECT_EQ(output.delivered.size(), 3u);  // the block that ends the tail is delivered too
  EXPECT_EQ(output.endOfStreams, 1);
  // While draining, the engine sees only drain calls.
  for (const auto& call : engine.calls) EXPECT_EQ(call.mode, kProcessDrain);
  EXPECT_EQ(output.outstanding, 0);
}

TEST(DrainToEndOfStream, AnEngineErrorThatNeverClearsStillEndsTheStream) {
  ScriptedEngine engine;
  // The engine never stops failing. The drain gives up after kMaxDrainFailures failed calls,
  // returns the engine's error and still passes end of stream.
  engine.failuresLeft = 1000000;
  RecordingOutput output(512 * 8);
  EXPECT_EQ(DrainToEndOfStream(output, engine, kMonoFloat, kStereoFloat), E_OUTOFMEMORY);
  EXPECT_EQ(output.endOfStreams, 1);
  EXPECT_EQ(engine.failuresLeft, 1000000 - kMaxDrainFailures);
  EXPECT_EQ(output.outstanding, 0);
}

TEST(DrainToEndOfStream, PassingErrorsRecoverAndTheTailGoesOn) {
  ScriptedEngine engine;
  // One failure fewer than the limit lets the drain recover, and with a one-block tail the next
  // call delivers that block and ends the tail.
  engine.failuresLeft = kMaxDrainFailures - 1;
  engine.tailBlocks = 1;
  RecordingOutput output(512 * 8);
  EXPECT_EQ(DrainToEndOfStream(output, engine, kMonoFloat, kStereoFloat), S_OK);
  EXPECT_EQ(output.delivered.size(), 1u);
  EXPECT_EQ(output.endOfStreams, 1);
}

TEST(DrainToEndOfStream, AStoppedHostEndsTheDrainWithoutEndOfStream) {
  ScriptedEngine engine;
  engine.tailBlocks = 1000;
  RecordingOutput output(512 * 8);
  // Only four buffers are granted before the host refuses one. The drain then returns E_FAIL and
  // passes no end of stream.
  output.buffersLeft = 4;
  EXPECT_EQ(DrainToEndOfStream(output, engine, kMonoFloat, kStereoFloat), E_FAIL);
  EXPECT_EQ(output.delivered.size(), 4u);
  EXPECT_EQ(output.endOfStreams, 0);
}

TEST(DrainToEndOfStream, AFailedDeliveryPassesEndOfStreamAndReturnsItsError) {
  ScriptedEngine engine;
  engine.tailBlocks = 1000;
  RecordingOutput output(512 * 8);
  // After two successful deliveries the next is refused. Unlike a refused buffer, this still
  // passes end of stream while returning the delivery's error.
  output.deliveriesLeft = 2;
  EXPECT_EQ(DrainToEndOfStream(output, engine, kMonoFloat, kStereoFloat), E_FAIL);
  EXPECT_EQ(output.endOfStreams, 1);
  EXPECT_EQ(output.outstanding, 0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

using testing::MemorySample;
using testing::RecordingOutput;
using testing::Wave;

// Halves every sample of its buffer; in and out may be the same memory.
class HalvingEngine final : public IEngineCall {
 public:
  // Samples per frame; each call halves frames times channels floats.
  std::uint32_t channels = 2;
  std::vector<ProcessMode> modes;
  HRESULT ProcessFloat(ProcessMode mode, const float* in, std::uint32_t* inFrames, float* out,
                       std::uint32_t* outFrames) override {
    modes.push_back(mode);
    // Takes as many frames as both sides allow and always returns S_OK, so it never ends a tail.
    const std::uint32_t frames = std::min(*inFrames, *outFrames);
    for (std::uint32_t i = 0; i < frames * channels; ++i) out[i] = in[i] * 0.5f;
    *inFrames = *outFrames = frames;
    return S_OK;
  }
};

TEST(ReceiveInPlace, ProcessesAndDeliversTheSameSample) {
  HalvingEngine engine;
  RecordingOutput output(16);
  const ConnectedFormat pcm = Wave(kFormatTagPcm, 2, 48000);
  MemorySample sample(4 * 3 + 2);
  // Fourteen bytes: three 4-byte stereo 16-bit frames and one stray sample of 77, which is cut
  // off.
  sample.length = 4 * 3 + 2;  // three frames and half of one more
  const std::int16_t values[] = {1000, -1000, 32767, -32768, 3, -3, 77};
  std::memcpy(sample.bytes.data(), values, sizeof values);
  sample.discontinuity = true;
  ASSERT_EQ(ReceiveInPlace(sample, output, engine, pcm), S_OK);
  // The sample's own length is trimmed to its whole frames.
  EXPECT_EQ(sample.length, 12);
  ASSERT_EQ(output.delivered.size(), 1u);
  // Halved through float, 32767 comes back as 16383, -32768 as -16384, and 3 and -3 as 1 and -1.
  const std::vector<std::int16_t> expected = {500, -500, 16383, -16384, 1, -1};
  EXPECT_EQ(output.Samples<std::int16_t>(), expected);
  // The sample's discontinuity flag makes the single call kProcessFirst.
  EXPECT_EQ(engine.modes, std::vector<ProcessMode>{kProcessFirst});
  EXPECT_EQ(output.outstanding, 0);  // no buffer of the pin's was taken
}

TEST(ReceiveInPlace, EmptySamplesPassAndEngineErrorsAreNotDelivered) {
  HalvingEngine engine;
  RecordingOutput output(16);
  const ConnectedFormat f = Wave(kFormatTagFloat, 2, 48000);
  MemorySample empty(0);
  // An empty sample is delivered without calling the engine.
  ASSERT_EQ(ReceiveInPlace(empty, output, engine, f), S_OK);
  EXPECT_EQ(output.delivered.size(), 1u);
  EXPECT_TRUE(engine.modes.empty());

  class Failing final : public IEngineCall {
    HRESULT ProcessFloat(ProcessMode, const float*, std::uint32_t*, float*,
                         std::uint32_t*) override {
      return E_OUTOFMEMORY;
    }
  } failing;
  MemorySample sample(64);
  sample.length = 64;
  // The engine's error is returned and the sample is not delivered, so the count stays at one.
  EXPECT_EQ(ReceiveInPlace(sample, output, failing, f), E_OUTOFMEMORY);
  EXPECT_EQ(output.delivered.size(), 1u);
}

TEST(ReceiveSample, TheFirstOutputHookSeesOnlyTheFirstSampleAndCanRefuse) {
  struct Hook final : IFirstOutputHook {
    int calls = 0;
    HRESULT result = S_OK;
    HRESULT OnFirstOutput(IMediaBuffer& out) override {
      ++calls;
      out.SetSyncPoint(false);  // visible in what is delivered
      return result;
    }
  } hook;
  HalvingEngine engine;
  engine.channels = 2;
  const ConnectedFormat f = Wave(kFormatTagFloat, 2, 44100);
  // Buffers of 100 stereo float frames, so the 250 input frames fill three, and the hook runs for
  // the first of them only.
  RecordingOutput output(100 * 8);
  MemorySample input(250 * 8);
  input.length = 250 * 8;
  input.syncPoint = true;
  ASSERT_EQ(ReceiveSample(input, output, engine, f, f, &hook), S_OK);
  EXPECT_EQ(hook.calls, 1);
  ASSERT_EQ(output.delivered.size(), 3u);
  EXPECT_FALSE(output.delivered[0].syncPoint);

  hook.result = E_FAIL;
  // A refusing hook stops the sample before anything is delivered, so the count stays at three and
  // no buffer is left outstanding.
  EXPECT_EQ(ReceiveSample(input, output, engine, f, f, &hook), E_FAIL);
  EXPECT_EQ(output.delivered.size(), 3u);
  EXPECT_EQ(output.outstanding, 0);
}

}  // namespace
}  // namespace velmora
