// Seeking through the filter: the graph's IMediaSeeking reaches the source's
// output pin through the Echorin output pin, and the flush and new segment
// that a seek causes pass through the filter to the sink.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// DirectShow times count 100 ns units, so 10,000,000 of them make one second.
constexpr LONGLONG kSecond = 10'000'000;

TEST(Seeking, TheOutputPinPassesSeekingUpstream) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  // Asks the filter's own output pin rather than the graph, so the seek has to pass upstream
  // through the filter.
  const auto seeking = g.output.As<IMediaSeeking>(IID_IMediaSeeking);
  ASSERT_TRUE(seeking) << "the output pin does not answer IMediaSeeking";
  LONGLONG duration = 0;
  ASSERT_HR(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(duration, g.source->Config().duration);
  LONGLONG position = 4 * kSecond;
  ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning));
  // Seeks() lists the source's seeks in order. The last one is this test's: 4 × kSecond =
  // 40,000,000.
  const std::vector<SeekRecord> seeks = g.source->Seeks();
  ASSERT_FALSE(seeks.empty());
  EXPECT_EQ(seeks.back().current, 4 * kSecond);
}

TEST(Seeking, TheGraphsSeekReachesTheSourceThroughTheFilter) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  const auto seeking = g.graph.As<IMediaSeeking>(IID_IMediaSeeking);
  ASSERT_TRUE(seeking);
  LONGLONG duration = 0;
  ASSERT_HR(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(duration, g.source->Config().duration);
  DWORD capabilities = 0;
  ASSERT_HR(S_OK, seeking->GetCapabilities(&capabilities));
  EXPECT_TRUE(capabilities & AM_SEEKING_CanSeekAbsolute);

  LONGLONG position = 2 * kSecond;
  ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning));
  const std::vector<SeekRecord> seeks = g.source->Seeks();
  ASSERT_FALSE(seeks.empty()) << "the seek never reached the source";
  EXPECT_EQ(seeks.back().current, 2 * kSecond);
}

TEST(Seeking, FlushAndNewSegmentPassThroughToTheSink) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Pause());
  // A block of 1000 frames at 44100 Hz starting at frame 0, pushed while paused and before the
  // seek.
  ASSERT_HR(S_OK, g.Push16(Noise16(2000, 4, 1000), TimedSpec(0, 1000, 44100, true)));
  const auto seeking = g.graph.As<IMediaSeeking>(IID_IMediaSeeking);
  ASSERT_TRUE(seeking);
  LONGLONG position = 3 * kSecond;
  ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning));
  ASSERT_FALSE(g.source->Seeks().empty());
  EXPECT_GE(g.sink->BeginFlushCount(), 1);
  // Each BeginFlush has to be matched by an EndFlush, or the sink would be left flushing.
  EXPECT_EQ(g.sink->BeginFlushCount(), g.sink->EndFlushCount());
  const std::vector<SegmentRecord> segments = g.sink->Segments();
  ASSERT_FALSE(segments.empty()) << "no new segment reached the sink";
  EXPECT_EQ(segments.back().start, 3 * kSecond);
  // The stop was left at AM_SEEKING_NoPositioning, so the segment runs to the source's full
  // duration.
  EXPECT_EQ(segments.back().stop, g.source->Config().duration);
  EXPECT_EQ(segments.back().rate, 1.0);

  // Streaming goes on after the seek.
  const std::size_t before = g.sink->SampleCount();
  ASSERT_HR(S_OK, g.Run());
  // Starts at frame 3 × 44100 = 132,300, the 3-second seek position at 44100 Hz, with the
  // discontinuity flag set.
  ASSERT_HR(S_OK, g.Push16(Noise16(2000, 5, 1000), TimedSpec(3 * 44100, 1000, 44100, true)));
  // One push delivers one sample, so the count rises by exactly one.
  EXPECT_EQ(g.sink->SampleCount(), before + 1);
}

TEST(Seeking, NewSegmentFromTheSourceReachesTheSink) {
  EchorinGraph g;
  ASSERT_GRAPH(g);
  ASSERT_HR(S_OK, g.ConnectAll());
  ASSERT_HR(S_OK, g.Run());
  // A 5 to 9 s range at rate 2.0, none of them default values, so the sink's record shows the
  // filter passed them on unchanged.
  ASSERT_HR(S_OK, g.source->DeliverNewSegment(5 * kSecond, 9 * kSecond, 2.0));
  const std::vector<SegmentRecord> segments = g.sink->Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].start, 5 * kSecond);
  EXPECT_EQ(segments[0].stop, 9 * kSecond);
  EXPECT_EQ(segments[0].rate, 2.0);
  ASSERT_HR(S_OK, g.source->DeliverBeginFlush());
  ASSERT_HR(S_OK, g.source->DeliverEndFlush());
  // No seek happens in this test, so these are the only flushes and each count is exactly one.
  EXPECT_EQ(g.sink->BeginFlushCount(), 1);
  EXPECT_EQ(g.sink->EndFlushCount(), 1);
}

}  // namespace
}  // namespace velmora::wine_test
