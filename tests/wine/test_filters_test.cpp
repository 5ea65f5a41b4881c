// The test filters themselves, joined directly (source to sink) in the
// platform's graph: what the graph tests rely on when they blame the module.
#include <dshow.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "graph_test_support.h"
#include "notify_window.h"

namespace velmora::wine_test {
namespace {

struct DirectGraph {
  // The source and sink are added to the graph but left unconnected, so each test picks how to
  // join them. If the graph manager cannot be created, graph stays empty and no filters are added,
  // which each test catches with ASSERT_TRUE(d.graph).
  explicit DirectGraph(SinkConfig sinkConfig = {}, MediaType type = Pcm16(2, 44100)) {
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     graph.PutVoid());
    SourceConfig config;
    config.type = std::move(type);
    // The source asks its peer's allocator for buffers of this size; the allocator test below
    // needs it to be larger than its 1000-byte cap.
    config.bufferBytes = 4000;
    source = TestSource::Create(std::move(config));
    sink = TestSink::Create(std::move(sinkConfig));
    if (graph) {
      graph->AddFilter(source.Get(), L"Source");
      graph->AddFilter(sink.Get(), L"Sink");
      control = graph.As<IMediaControl>(IID_IMediaControl);
    }
  }
  // Returns the graph to stopped before the members are released, whether or not the test ran it.
  ~DirectGraph() {
    if (control) control->Stop();
  }
  ComPtr<IGraphBuilder> graph;
  ComPtr<IMediaControl> control;
  ComPtr<TestSource> source;
  ComPtr<TestSink> sink;
};

TEST(TestFilters, SourceToSinkRecordsSamplesTimesAndEndOfStream) {
  DirectGraph d;
  ASSERT_TRUE(d.graph);
  ASSERT_HR(S_OK, d.graph->ConnectDirect(d.source->OutputPin(), d.sink->InputPin(), nullptr));
  ASSERT_EQ(d.sink->ConnectedTypes().size(), 1u);
  // Pcm16(2, 44100) gives a 4-byte block (2 channels of 16 bits) and 44100 × 4 = 176400 bytes per
  // second, which is what the sink must have been connected with.
  EXPECT_EQ(FieldsOf(*d.sink->ConnectedTypes()[0].Wave()),
            (WaveFields{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16}));
  ASSERT_HR(S_OK, d.control->Run());
  const std::vector<std::int16_t> in = Noise16(1000, 1, 30000);
  SampleSpec details = TimedSpec(10, 500, 44100, true);
  // 2000 bytes are the first 1000 16-bit values of in, that is 500 stereo frames.
  ASSERT_HR(S_OK, d.source->Deliver(in.data(), 2000, details));
  SampleSpec untimed;
  untimed.hasTimes = false;
  untimed.syncPoint = false;
  // 1002 bytes is not a whole number of 4-byte frames, yet the sink must still record exactly that
  // many bytes.
  ASSERT_HR(S_OK, d.source->Deliver(in.data(), 1002, untimed));
  ASSERT_HR(S_OK, d.source->DeliverEndOfStream());

  const std::vector<ReceivedSample> out = d.sink->Samples();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].bytes.size(), 2000u);
  EXPECT_EQ(std::memcmp(out[0].bytes.data(), in.data(), 2000), 0);
  EXPECT_HR(S_OK, out[0].timeResult);
  EXPECT_EQ(out[0].start, details.start);
  EXPECT_EQ(out[0].stop, details.stop);
  EXPECT_TRUE(out[0].discontinuity);
  EXPECT_TRUE(out[0].syncPoint);
  EXPECT_EQ(out[1].bytes.size(), 1002u);
  // A sample sent without times answers GetTime with VFW_E_SAMPLE_TIME_NOT_SET, so that code is
  // recorded instead of S_OK.
  EXPECT_HR(VFW_E_SAMPLE_TIME_NOT_SET, out[1].timeResult);
  EXPECT_FALSE(out[1].discontinuity);
  EXPECT_FALSE(out[1].syncPoint);
  EXPECT_EQ(d.sink->EndOfStreamCount(), 1);
  // Both samples must have been counted before the single end of stream arrived.
  EXPECT_EQ(d.sink->SamplesBeforeEndOfStream(), 2u);

  // The graph saw the sink's completion.
  const auto events = d.graph.As<IMediaEvent>(IID_IMediaEvent);
  long code = 0;
  // EC_COMPLETE reaches WaitForCompletion only through the sink's end-of-stream notice to the
  // graph; 2000 is a timeout in milliseconds.
  EXPECT_HR(S_OK, events->WaitForCompletion(2000, &code));
  EXPECT_EQ(code, EC_COMPLETE);
}

TEST(TestFilters, SinkRefusesWhatItIsToldTo) {
  SinkConfig config;
  config.accepts = [](const AM_MEDIA_TYPE& type) {
    // Only mono types pass, while DirectGraph's default source type is stereo, so the direct
    // connection must fail.
    return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat)->nChannels == 1;
  };
  DirectGraph d(std::move(config));
  ASSERT_TRUE(d.graph);
  EXPECT_TRUE(FAILED(d.graph->ConnectDirect(d.source->OutputPin(), d.sink->InputPin(), nullptr)));
  // The source sees the refusal as the result of the sink's ReceiveConnection.
  EXPECT_HR(VFW_E_TYPE_NOT_ACCEPTED, d.source->LastReceiveConnectionResult());
  const MediaType mono = Pcm16(1, 44100);
  EXPECT_HR(S_OK, d.sink->InputPin()->QueryAccept(mono.Ptr()));
  d.sink->SetRefuseQueryAccept(true);
  EXPECT_HR(S_FALSE, d.sink->InputPin()->QueryAccept(mono.Ptr()));
  // Both QueryAccept calls are recorded, the refused one included.
  EXPECT_EQ(d.sink->QueryAcceptCalls().size(), 2u);
}

TEST(TestFilters, CappedAllocatorGrantsAtMostItsCap) {
  SinkConfig config;
  config.maxBufferBytes = 1000;
  DirectGraph d(std::move(config));
  ASSERT_TRUE(d.graph);
  // The source asks for 4000 bytes, which the sink's allocator refuses to grant.
  EXPECT_TRUE(FAILED(d.graph->ConnectDirect(d.source->OutputPin(), d.sink->InputPin(), nullptr)));
  ASSERT_TRUE(d.sink->RequestedAllocator().has_value());
  // The request is recorded even though the connection failed, and it carries the 4000 bytes set
  // in DirectGraph.
  EXPECT_EQ(d.sink->RequestedAllocator()->cbBuffer, 4000);
}

TEST(TestFilters, GraphSeeksReachTheSourceThroughTheSink) {
  DirectGraph d;
  ASSERT_TRUE(d.graph);
  ASSERT_HR(S_OK, d.graph->ConnectDirect(d.source->OutputPin(), d.sink->InputPin(), nullptr));
  const auto seeking = d.graph.As<IMediaSeeking>(IID_IMediaSeeking);
  LONGLONG duration = 0;
  ASSERT_HR(S_OK, seeking->GetDuration(&duration));
  EXPECT_EQ(duration, d.source->Config().duration);
  ASSERT_HR(S_OK, d.control->Pause());
  // Media time is in 100-nanosecond units, so 30,000,000 is three seconds.
  LONGLONG position = 30'000'000;
  ASSERT_HR(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                        AM_SEEKING_NoPositioning));
  ASSERT_FALSE(d.source->Seeks().empty());
  EXPECT_EQ(d.source->Seeks().back().current, 30'000'000);
  // A seek while paused must flush the sink once and start a new segment at the new position.
  EXPECT_EQ(d.sink->BeginFlushCount(), 1);
  ASSERT_FALSE(d.sink->Segments().empty());
  EXPECT_EQ(d.sink->Segments().back().start, 30'000'000);
}

TEST(TestFilters, NotifyWindowReceivesPostedMessages) {
  NotifyWindow window;
  ASSERT_NE(window.Handle(), nullptr);
  const float peak = 0.25f;
  // The pointer is to a local that is still alive when Pump below reads it, since the window's
  // messages are handled on this same thread.
  PostMessageW(window.Handle(), kPeakNotification, 0, reinterpret_cast<LPARAM>(&peak));
  PostMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(32700, 1), 0);
  const auto messages = window.Pump();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].peak, 0.25f);
  EXPECT_EQ(messages[1].wParam, MAKEWPARAM(32700, 1));
}

TEST(TestFilters, ReferenceModelGivesTheKnownNumbers) {
  ReferenceEchorin model(kDefaultProgram, 44100, 2);
  model.Start();
  // The line lengths are fixed values of the reference model, checked at two sample rates and
  // again with a changed program block.
  EXPECT_EQ(model.LineLength(0), 21344u);
  ReferenceEchorin second(kOneSecondProgram, 48000, 2);
  second.Start();
  EXPECT_EQ(second.LineLength(1), 48000u);
  EchorinBlock shortest = kDefaultProgram;
  shortest[kLeftTime] = 1;
  shortest[kRightTime] = 15000;
  shortest[kRightRange] = 2;
  ReferenceEchorin extremes(shortest, 44100, 2);
  extremes.Start();
  EXPECT_EQ(extremes.LineLength(0), 4u);
  ReferenceEchorin longest(shortest, 48000, 2);
  longest.Start();
  EXPECT_EQ(longest.LineLength(1), 72000u);
  // Out-of-range input saturates at both ends, and a tiny negative value goes to 0, not to −1.
  EXPECT_EQ(ReferenceEchorin::ToPcm(1.0f), 32767);
  EXPECT_EQ(ReferenceEchorin::ToPcm(-1.0f), -32768);
  EXPECT_EQ(ReferenceEchorin::ToPcm(0.99999f), 32767);
  EXPECT_EQ(ReferenceEchorin::ToPcm(-0.00001f), 0);
  EXPECT_EQ(ReferenceEchorin::ToPcm(3.0f), 32767);
  EXPECT_EQ(ReferenceEchorin::ToPcm(-3.0f), -32768);
  // Both values agree with dividing by 32768: 32767 / 32768 = 0.999969482421875.
  EXPECT_EQ(ReferenceEchorin::FromPcm(-32768), -1.0f);
  EXPECT_EQ(ReferenceEchorin::FromPcm(32767), 0.999969482421875f);
}

}  // namespace
}  // namespace velmora::wine_test
