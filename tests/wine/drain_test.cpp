// End of stream: the tail drained after the input's end until the echoes
// have died away, then the end of stream passed on; none in bypass; a drain
// that never finishes ends when the graph stops; a failed delivery ends it.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// 4096 frames of 16-bit stereo are 16384 bytes, and both input and sink buffers hold one such
// block, so the capacity is 4096 frames.
TEST(Drain, TailFollowsTheInputUntilTheEchoesDieThenEndOfStream) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  setup.inputBufferBytes = 4096 * 4;
  setup.sink.maxBufferBytes = 4096 * 4;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  const std::size_t capacity = static_cast<std::size_t>(g.OutputBufferBytes() / 4);
  ASSERT_EQ(capacity, 4096u);

  std::vector<ModelChunk> chunks;
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::int16_t> in = Noise16(4096 * 2, 11u + static_cast<unsigned>(i), 20000);
    // The flag set only on the first sample is given to the matching model chunk too, so model and
    // filter see the same input.
    ASSERT_HR(S_OK, g.Push16(in, TimedSpec(i * 4096, 4096, 44100, i == 0)));
    chunks.push_back({FromPcm(in), i == 0});
  }
  // Before the end of stream, each input gives one output and nothing is drained.
  ASSERT_EQ(g.sink->SampleCount(), 3u);
  EXPECT_EQ(g.sink->EndOfStreamCount(), 0);
  ASSERT_HR(S_OK, g.EndOfStream());

  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  const std::vector<ReceivedSample> out = g.sink->Samples();
  // Every sample arrived before the end of stream was passed on.
  EXPECT_EQ(g.sink->SamplesBeforeEndOfStream(), out.size()) << "samples after the end of stream";
  ASSERT_GT(out.size(), 3u) << "no tail after the input's end";
  for (std::size_t i = 3; i < out.size(); ++i) {
    EXPECT_EQ(out[i].bytes.size(), capacity * 4) << "tail sample " << i;
    // Tail blocks are full blocks without time stamps.
    EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, out[i].timeResult) << "tail sample " << i;
  }

  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  const std::vector<std::int16_t> expected = ToPcm(RunModel(model, chunks, 2, capacity, true));
  // At 21344 samples per pass and 30% feedback a tail from input near -4 dBFS
  // takes at least seven passes to fall below the threshold.
  EXPECT_GT(expected.size() / 2, 3u * 4096 + 7u * 21344);
  EXPECT_TRUE(SamePcm(expected, g.Output16()));
}

TEST(Drain, MonoFloatTailMatchesTheDelayModel) {
  EchorinBlock block = kDefaultProgram;
  block[kLeftTime] = 1500;
  block[kRightTime] = 2100;
  block[kLeftSpin] = 70;
  block[kLeftTone] = 40;
  GraphSetup setup;
  setup.input = Float32(1, 16000);
  setup.inputBufferBytes = 1000 * 4;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  // The output is stereo float, 8 bytes a frame, so the buffer size is divided by 8.
  const std::size_t capacity = static_cast<std::size_t>(g.OutputBufferBytes() / 8);
  ASSERT_GE(capacity, 1000u);

  const std::vector<float> in = NoiseFloat(1000, 9, 0.7f);
  ASSERT_HR(S_OK, g.PushFloat(in, TimedSpec(0, 1000, 16000, true)));
  ASSERT_HR(S_OK, g.EndOfStream());
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  EXPECT_EQ(g.sink->SamplesBeforeEndOfStream(), g.sink->SampleCount());

  ReferenceEchorin model(block, 16000, 1);
  model.Start();
  EXPECT_TRUE(SameFloat(RunModel(model, {{in, true}}, 1, capacity, true), g.OutputFloat()));
}

// In bypass, the end of stream follows the two input samples with no tail block.
TEST(Drain, BypassPassesTheEndOfStreamOnAtOnce) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->PutBypass(1));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  for (int i = 0; i < 2; ++i) {
    ASSERT_HR(S_OK,
              g.Push16(Noise16(2000 * 2, 1, 20000), TimedSpec(i * 2000, 2000, 44100, i == 0)));
  }
  ASSERT_HR(S_OK, g.EndOfStream());
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  EXPECT_EQ(g.sink->SampleCount(), 2u) << "bypass produced a tail";
  EXPECT_EQ(g.sink->SamplesBeforeEndOfStream(), 2u);
}

TEST(Drain, SilentLinesFinishWithTheFirstDrainBlock) {
  GraphSetup setup;
  setup.input = Pcm16(1, 44100);
  setup.inputBufferBytes = 1024 * 2;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  // All-zero input leaves silent delay lines, so one zero drain block follows the input block
  // before the end of stream.
  ASSERT_HR(S_OK, g.Push16(std::vector<std::int16_t>(1024, 0), TimedSpec(0, 1024, 44100, true)));
  ASSERT_HR(S_OK, g.EndOfStream());
  const std::vector<ReceivedSample> out = g.sink->Samples();
  ASSERT_EQ(out.size(), 2u);
  // The one drain block is delivered whole: output buffer size / 4 frames.
  EXPECT_EQ(static_cast<long>(out[1].bytes.size()), g.OutputBufferBytes());
  for (const BYTE b : out[1].bytes) ASSERT_EQ(b, 0);
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
}

TEST(Drain, FailedDeliveryPassesTheEndOfStreamAndReturnsTheError) {
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  std::vector<std::int16_t> in(1000 * 2, 0);
  // A single non-zero value gives the tail something to drain.
  in[0] = 20000;
  ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 1000, 44100, true)));
  // Deliveries fail from here on, so the first tail block is refused.
  g.sink->SetReceiveResult(E_ABORT);
  EXPECT_HR(E_ABORT, g.EndOfStream());
  EXPECT_EQ(g.sink->EndOfStreamCount(), 1);
  // Two samples: the input block and the one tail block whose delivery failed.
  EXPECT_EQ(g.sink->SampleCount(), 2u) << "the drain went on after a failed delivery";
}

TEST(Drain, EndlessTailEndsWhenTheGraphStops) {
  EchorinBlock block = kDefaultProgram;
  // These settings give a tail that does not die away, so the drain only ends when the graph
  // stops.
  block[kLeftTime] = block[kRightTime] = 300;
  block[kLeftSpin] = block[kRightSpin] = 100;
  GraphSetup setup;
  setup.input = Pcm16(2, 44100);
  // The sink counts samples without storing their bytes, since the drain keeps producing them.
  setup.sink.keepBytes = false;
  EchorinGraph g(std::move(setup));
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.parameters->SetParameters(block.data()));
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  std::vector<std::int16_t> in(1000 * 2, 0);
  in[0] = in[1] = 20000;
  ASSERT_HR(S_OK, g.Push16(in, TimedSpec(0, 1000, 44100, true)));

  TestSource* source = g.source.Get();
  // Run on its own thread, because the call does not return while the drain goes on.
  std::future<HRESULT> drained =
      std::async(std::launch::async, [source] { return source->DeliverEndOfStream(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::size_t early = g.sink->SampleCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Samples keep arriving between 300 and 500 ms, with no end of stream and the call still
  // pending.
  EXPECT_GT(g.sink->SampleCount(), early) << "the drain stopped on its own";
  EXPECT_EQ(g.sink->EndOfStreamCount(), 0);
  EXPECT_EQ(drained.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  EXPECT_HR(S_OK, g.Stop());
  if (drained.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The drain thread is stuck inside the filter; nothing can end it, and
    // the remaining tests could not run beside it.
    ADD_FAILURE() << "stopping the graph did not end the drain";
    std::fflush(stdout);
    // A stuck thread cannot be joined, so the process exits with code 3.
    TerminateProcess(GetCurrentProcess(), 3);
  }
  const HRESULT hr = drained.get();
  // A drain cut short by Stop returns a failure code.
  EXPECT_TRUE(FAILED(hr)) << Hex(hr);
}

}  // namespace
}  // namespace velmora::wine_test
