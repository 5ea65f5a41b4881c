// Connections and streaming without a graph: another filter's output pin
// plays the upstream pin, another filter's input pin or a recording pin the
// downstream one.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Connection without a graph: a second filter's output pin plays the
// upstream pin, a third filter's input pin the downstream one.

class ConnectionTest : public FilterTest {
 protected:
  void SetUp() override {
    FilterTest::SetUp();
    // Both extra filters come from the same module as the filter under test; their pins stand in
    // for the neighbours a graph would otherwise supply, so Connect and ReceiveConnection can be
    // called directly.
    ASSERT_EQ(module.CreateFilter(upstream.Put()), S_OK);
    ASSERT_EQ(module.CreateFilter(downstream.Put()), S_OK);
    ASSERT_EQ(upstream->FindPin(L"Output", upstreamPin.Put()), S_OK);
    ASSERT_EQ(downstream->FindPin(L"Input", downstreamPin.Put()), S_OK);
    input = Pin(L"Input");
    output = Pin(L"Output");
  }

  // Stop comes first because the pins refuse Disconnect while the filter is paused or running, as
  // ReceiveAnswersByState shows. Each side of a connection is disconnected separately, since the
  // downstream pin keeps its own connection state.
  void TearDown() override {
    filter->Stop();
    output->Disconnect();
    downstreamPin->Disconnect();
    input->Disconnect();
    // Every pin pointer is dropped before the two helper filters are released, so each final
    // Release must return 0; a reference still held anywhere would show up there.
    input.Reset();
    output.Reset();
    upstreamPin.Reset();
    downstreamPin.Reset();
    EXPECT_EQ(upstream.Detach()->Release(), 0u);
    EXPECT_EQ(downstream.Detach()->Release(), 0u);
    FilterTest::TearDown();
  }

  // What an upstream output pin does once it has its allocator.
  void NotifyUpstreamAllocator(long count, long size) {
    // A system-memory allocator is made with count buffers of size bytes, alignment 1 and no
    // prefix, then offered to the input pin as not read-only. The output connection later sizes
    // its buffers from it.
    ComPtr<IMemAllocator> allocator;
    ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IMemAllocator, allocator.PutVoid()),
              S_OK);
    ALLOCATOR_PROPERTIES wanted{count, size, 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    ASSERT_EQ(allocator->SetProperties(&wanted, &actual), S_OK);
    ComPtr<IMemInputPin> memory;
    ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);
    ASSERT_EQ(memory->NotifyAllocator(allocator.Get(), FALSE), S_OK);
    // Kept so the tests can Commit this allocator and draw input samples from it.
    upstreamAllocator = allocator;
  }

  // Only references are held here; TearDown releases them in the order the refcount check needs.
  ComPtr<IBaseFilter> upstream;
  ComPtr<IBaseFilter> downstream;
  ComPtr<IPin> upstreamPin;
  ComPtr<IPin> downstreamPin;
  ComPtr<IPin> input;
  ComPtr<IPin> output;
  ComPtr<IMemAllocator> upstreamAllocator;
};

TEST_F(ConnectionTest, InputConnectionStoresTheFormatAndTellsThePanel) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  ListeningWindow panel;
  ASSERT_EQ(parameters->RegisterWindow(panel.Handle(), 32700), S_OK);

  // An 8-bit format is refused as a type, and a connection offered by an input pin is refused for
  // its direction. Neither attempt connects the pin, so the panel gets no notice.
  EXPECT_EQ(
      input->ReceiveConnection(upstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 1, 22050, 8).Get()),
      VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(
      input->ReceiveConnection(downstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 1, 22050, 16).Get()),
      VFW_E_INVALID_DIRECTION);
  EXPECT_TRUE(panel.Take(WM_COMMAND).empty()) << "a refused type is not announced";

  // Mono 16-bit gives a block of 1 × 16 / 8 = 2 bytes and 22050 × 2 = 44100 bytes per second,
  // which the stored record below must show.
  AudioType mono(WAVE_FORMAT_PCM, 1, 22050, 16, 20);
  ASSERT_EQ(input->ReceiveConnection(upstreamPin.Get(), mono.Get()), S_OK);
  EXPECT_EQ(input->ReceiveConnection(upstreamPin.Get(), mono.Get()), VFW_E_ALREADY_CONNECTED);

  const auto notices = panel.Take(WM_COMMAND);
  ASSERT_EQ(notices.size(), 1u);
  // The high word is 0 and the low word is the 32700 id passed to RegisterWindow.
  EXPECT_EQ(notices[0].wParam, (0u << 16) | 32700u);

  // The 20-byte buffer is larger than the 18-byte WAVEFORMATEX, so GetFormat can write the whole
  // record.
  BYTE record[20] = {};
  ASSERT_EQ(parameters->GetFormat(0, reinterpret_cast<WAVEFORMATEX*>(record)), S_OK);
  const auto& stored = *reinterpret_cast<const WAVEFORMATEX*>(record);
  EXPECT_EQ(stored.nChannels, 1);
  EXPECT_EQ(stored.nSamplesPerSec, 22050u);
  EXPECT_EQ(stored.nBlockAlign, 2);
  EXPECT_EQ(stored.nAvgBytesPerSec, 44100u);
  EXPECT_EQ(stored.cbSize, 0) << "the stored copy carries no extra bytes";

  MediaType connected;
  ASSERT_EQ(input->ConnectionMediaType(connected.Out()), S_OK);
  EXPECT_TRUE(MediaTypesEqual(connected.Get(), *mono.Get()));
  ComPtr<IPin> peer;
  EXPECT_EQ(input->ConnectedTo(peer.Put()), S_OK);
  EXPECT_EQ(peer.Get(), upstreamPin.Get());

  // A second Disconnect returns S_FALSE because nothing is connected. Once the input is gone, its
  // format can no longer be read.
  EXPECT_EQ(input->Disconnect(), S_OK);
  EXPECT_EQ(input->Disconnect(), S_FALSE);
  EXPECT_EQ(parameters->GetFormat(0, reinterpret_cast<WAVEFORMATEX*>(record)), VFW_E_NOT_CONNECTED);
}

TEST_F(ConnectionTest, OutputProposesTheInputMadeStereo) {
  AudioType mono(WAVE_FORMAT_PCM, 1, 22050, 16, 20);
  // The output pin has nothing to propose until an input type exists.
  ASSERT_EQ(input->ReceiveConnection(upstreamPin.Get(), mono.Get()), S_OK);

  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(output->EnumMediaTypes(types.Put()), S_OK);
  AM_MEDIA_TYPE* proposed[2] = {};
  ULONG fetched = 0;
  // Two types are asked for, but only one exists, so Next returns S_FALSE with fetched 1.
  EXPECT_EQ(types->Next(2, proposed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  const WAVEFORMATEX& wave = WaveOf(*proposed[0]);
  EXPECT_TRUE(IsEqualGUID(proposed[0]->majortype, MEDIATYPE_Audio));
  EXPECT_EQ(wave.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(wave.nChannels, 2);
  EXPECT_EQ(wave.nSamplesPerSec, 22050u);
  // Stereo 16-bit: 2 × 16 / 8 = 4 bytes per block, and 22050 × 4 = 88200 bytes per second.
  EXPECT_EQ(wave.nBlockAlign, 4);
  EXPECT_EQ(wave.nAvgBytesPerSec, 88200u);
  EXPECT_EQ(wave.cbSize, 0);
  EXPECT_EQ(output->QueryAccept(proposed[0]), S_OK);
  DeleteMediaType(proposed[0]);

  // Only the exact stereo form of the input is accepted: the wrong channel count, rate or sample
  // format each gives S_FALSE.
  EXPECT_EQ(output->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 22050, 16).Get()), S_OK);
  EXPECT_EQ(output->QueryAccept(AudioType(WAVE_FORMAT_PCM, 1, 22050, 16).Get()), S_FALSE);
  EXPECT_EQ(output->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()), S_FALSE);
  EXPECT_EQ(output->QueryAccept(AudioType(WAVE_FORMAT_IEEE_FLOAT, 2, 22050, 32).Get()), S_FALSE);
}

TEST_F(ConnectionTest, OutputConnectsAndSizesBuffersFromTheInputs) {
  ASSERT_EQ(output->Connect(downstreamPin.Get(), nullptr), E_UNEXPECTED)
      << "no output before an input";
  AudioType mono(WAVE_FORMAT_PCM, 1, 22050, 16);
  ASSERT_EQ(input->ReceiveConnection(upstreamPin.Get(), mono.Get()), S_OK);
  // Three buffers of 4096 bytes; the output connection copies the count and doubles the size.
  NotifyUpstreamAllocator(3, 4096);

  ASSERT_EQ(output->Connect(downstreamPin.Get(), nullptr), S_OK);
  EXPECT_EQ(output->Connect(downstreamPin.Get(), nullptr), VFW_E_ALREADY_CONNECTED);
  MediaType connected;
  ASSERT_EQ(output->ConnectionMediaType(connected.Out()), S_OK);
  EXPECT_EQ(WaveOf(connected.Get()).nChannels, 2);
  EXPECT_EQ(WaveOf(connected.Get()).nSamplesPerSec, 22050u);

  // The downstream pin was given an allocator like the upstream one, with
  // buffers twice the size for twice the channels.
  ComPtr<IMemInputPin> downstreamMemory;
  ASSERT_EQ(downstreamPin->QueryInterface(IID_IMemInputPin, downstreamMemory.PutVoid()), S_OK);
  ComPtr<IMemAllocator> allocator;
  ASSERT_EQ(downstreamMemory->GetAllocator(allocator.Put()), S_OK);
  ALLOCATOR_PROPERTIES properties{};
  ASSERT_EQ(allocator->GetProperties(&properties), S_OK);
  EXPECT_EQ(properties.cBuffers, 3);
  // 4096 × 2 = 8192, because mono input becomes stereo output at the same rate.
  EXPECT_EQ(properties.cbBuffer, 8192);

  BYTE record[20] = {};
  // Index 1 reads the output format, while index 0 is the input's.
  ASSERT_EQ(Query<IEchorinParameters>(IID_IEchorinParameters)
                ->GetFormat(1, reinterpret_cast<WAVEFORMATEX*>(record)),
            S_OK);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(record)->nChannels, 2);

  EXPECT_EQ(input->Disconnect(), S_OK) << "an input may go while the output stays";
  EXPECT_EQ(output->Disconnect(), S_OK);
  // The downstream pin still counts itself connected after the output side lets go, so it is
  // disconnected on its own.
  EXPECT_EQ(downstreamPin->Disconnect(), S_OK);
}

TEST_F(ConnectionTest, RefusesOutputBuffersBelowHalfAKilobyte) {
  // Stereo in and stereo out keep the buffer size at 500 bytes, below the 512-byte floor, so
  // Connect fails.
  ASSERT_EQ(
      input->ReceiveConnection(upstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 2, 8000, 16).Get()),
      S_OK);
  NotifyUpstreamAllocator(2, 500);
  EXPECT_TRUE(FAILED(output->Connect(downstreamPin.Get(), nullptr)));
  IPin* peer = nullptr;
  EXPECT_EQ(output->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
  // After the failed Connect, neither side is left connected.
  EXPECT_EQ(downstreamPin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED) << "the peer was let go";
}

TEST_F(ConnectionTest, ReceiveAnswersByState) {
  ASSERT_EQ(
      input->ReceiveConnection(upstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()),
      S_OK);
  NotifyUpstreamAllocator(2, 4096);
  ASSERT_EQ(output->Connect(downstreamPin.Get(), nullptr), S_OK);

  // The sample comes from the committed upstream allocator; its length is 0 because only the state
  // answers are tested.
  ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  ComPtr<IMediaSample> sample;
  ASSERT_EQ(upstreamAllocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
  sample->SetActualDataLength(0);
  ComPtr<IMemInputPin> memory;
  ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);

  EXPECT_EQ(memory->Receive(sample.Get()), VFW_E_WRONG_STATE);
  EXPECT_EQ(input->EndOfStream(), VFW_E_WRONG_STATE);
  // A null sample is refused with E_POINTER even while stopped.
  EXPECT_EQ(memory->Receive(nullptr), E_POINTER);

  ASSERT_EQ(filter->Pause(), S_OK);
  // While paused, neither pin may disconnect.
  EXPECT_EQ(output->Disconnect(), VFW_E_NOT_STOPPED);
  EXPECT_EQ(input->Disconnect(), VFW_E_NOT_STOPPED);
  input->BeginFlush();  // passed on to a downstream filter that cannot take it
  EXPECT_EQ(memory->Receive(sample.Get()), S_FALSE) << "flushing";
  EXPECT_EQ(input->EndOfStream(), S_FALSE) << "flushing";
  input->EndFlush();
  ASSERT_EQ(filter->Stop(), S_OK);
  // After Stop, Receive gives VFW_E_WRONG_STATE again, just as before Pause.
  EXPECT_EQ(memory->Receive(sample.Get()), VFW_E_WRONG_STATE);
  // The sample is released before Decommit so its buffer has gone back to the allocator.
  sample.Reset();
  upstreamAllocator->Decommit();
}

// --- Streaming without a graph: a recording input pin stands in for the
// downstream filter.

class StreamingTest : public ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    // Every streaming test feeds samples through this IMemInputPin of the input pin.
    ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);
  }
  void TearDown() override {
    // Stop, then Decommit, so no Receive is left waiting on a buffer; then the output leaves the
    // recording pin, and both of the recording pin's own sides are undone before the base
    // TearDown.
    filter->Stop();
    if (upstreamAllocator) upstreamAllocator->Decommit();
    output->Disconnect();
    sink.Disconnect();
    memory.Reset();
    ConnectionTest::TearDown();
    // A count of 1 after teardown means the filter gave back every reference it took on the
    // recording pin.
    EXPECT_EQ(sink.refs, 1u) << "references left on the downstream pin";
  }

  // Input stereo 16-bit at 44100 Hz with buffers of 4096 bytes, output to
  // the recording pin.
  void ConnectStereo(long buffers) {
    // Stereo 16-bit at 44100 Hz needs no channel change, so output buffers match the 4096-byte
    // input ones. The allocator is committed at the end so Silence can draw from it at once.
    ASSERT_EQ(
        input->ReceiveConnection(upstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()),
        S_OK);
    NotifyUpstreamAllocator(buffers, 4096);
    ASSERT_EQ(output->Connect(&sink, nullptr), S_OK);
    ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  }

  // A silent sample of the given bytes, with a type attached when given.
  ComPtr<IMediaSample> Silence(long bytes, AM_MEDIA_TYPE* type = nullptr) {
    ComPtr<IMediaSample> sample;
    // GetBuffer with flags 0 waits until a buffer is free, so a caller must not hold more samples
    // than the allocator's count.
    EXPECT_EQ(upstreamAllocator->GetBuffer(sample.Put(), nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    // bytes must not exceed the 4096-byte buffers handed out by ConnectStereo.
    std::memset(data, 0, static_cast<std::size_t>(bytes));
    sample->SetActualDataLength(bytes);
    if (type != nullptr) sample->SetMediaType(type);
    return sample;
  }

  RecordingPin sink;
  ComPtr<IMemInputPin> memory;
};

TEST_F(StreamingTest, NoticesArePassedDownstreamOnceEach) {
  ConnectStereo(2);
  ASSERT_EQ(filter->Pause(), S_OK);
  // Each notice is sent once from the input pin; the recording pin counts how many arrive.
  EXPECT_EQ(input->NewSegment(0, 10000000, 1.0), S_OK);
  EXPECT_EQ(input->BeginFlush(), S_OK);
  EXPECT_EQ(input->EndFlush(), S_OK);
  Query<IEchorinParameters>(IID_IEchorinParameters)->PutBypass(1);  // no tail to drain
  EXPECT_EQ(memory->Receive(Silence(4096).Get()), S_OK);
  // With two upstream buffers, this pair takes both. The temporary sample of the line above was
  // already released at the end of its statement.
  ComPtr<IMediaSample> pair[2] = {Silence(1024), Silence(2048)};
  IMediaSample* samples[2] = {pair[0].Get(), pair[1].Get()};
  long processed = 0;
  // Both samples are taken, and each is delivered at its own length: 4096, then 1024, then 2048.
  EXPECT_EQ(memory->ReceiveMultiple(samples, 2, &processed), S_OK);
  EXPECT_EQ(processed, 2);
  EXPECT_EQ(input->EndOfStream(), S_OK);
  EXPECT_EQ(sink.newSegments, 1);
  EXPECT_EQ(sink.beginFlushes, 1);
  EXPECT_EQ(sink.endFlushes, 1);
  EXPECT_EQ(sink.endOfStreams, 1);
  ASSERT_EQ(sink.deliveries.size(), 3u);
  EXPECT_EQ(sink.deliveries[0].length, 4096);
  EXPECT_EQ(sink.deliveries[1].length, 1024);
  EXPECT_EQ(sink.deliveries[2].length, 2048);
}

TEST_F(StreamingTest, ASampleMayBringANewTypeThatDownstreamAccepts) {
  ConnectStereo(2);
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  ListeningWindow panel;
  ASSERT_EQ(parameters->RegisterWindow(panel.Handle(), 32700), S_OK);
  ASSERT_EQ(filter->Pause(), S_OK);

  AudioType faster(WAVE_FORMAT_PCM, 2, 48000, 16);
  // The attached type makes the filter ask the recording pin once, with the new rate, before
  // delivering.
  EXPECT_EQ(memory->Receive(Silence(4096, faster.Get()).Get()), S_OK);
  EXPECT_EQ(sink.queryAccepts, 1);
  EXPECT_EQ(sink.lastQueryRate, 48000u);
  // This sample carries no type; only the first delivery after the change is typed.
  EXPECT_EQ(memory->Receive(Silence(4096).Get()), S_OK);

  ASSERT_EQ(sink.deliveries.size(), 2u);
  EXPECT_TRUE(sink.deliveries[0].typed) << "the first sample after the change carries the type";
  EXPECT_EQ(sink.deliveries[0].rate, 48000u);
  EXPECT_EQ(sink.deliveries[0].channels, 2);
  EXPECT_FALSE(sink.deliveries[1].typed);

  BYTE record[20] = {};
  // The output format record follows the new rate, as does the output connection type below.
  ASSERT_EQ(parameters->GetFormat(1, reinterpret_cast<WAVEFORMATEX*>(record)), S_OK);
  EXPECT_EQ(reinterpret_cast<const WAVEFORMATEX*>(record)->nSamplesPerSec, 48000u);
  MediaType now;
  ASSERT_EQ(output->ConnectionMediaType(now.Out()), S_OK);
  EXPECT_EQ(WaveOf(now.Get()).nSamplesPerSec, 48000u);
  // Streaming restarted for the new rate, and both pins' formats were announced.
  EXPECT_EQ(panel.Take(0x8009).size(), 3u);
  // One WM_COMMAND for each pin whose format changed.
  EXPECT_EQ(panel.Take(WM_COMMAND).size(), 2u);
}

TEST_F(StreamingTest, ARefusedSampleTypeStopsTheStreamUntilTheNextStop) {
  ConnectStereo(2);
  sink.acceptChanges = false;
  ASSERT_EQ(filter->Pause(), S_OK);
  AudioType mono8(WAVE_FORMAT_PCM, 1, 44100, 8);
  // With changes refused, this typed sample is rejected; after that even a plain sample gets
  // VFW_E_RUNTIME_ERROR, and nothing reaches the recording pin.
  EXPECT_EQ(memory->Receive(Silence(4096, mono8.Get()).Get()), VFW_E_INVALIDMEDIATYPE);
  AudioType faster(WAVE_FORMAT_PCM, 2, 48000, 16);
  EXPECT_EQ(memory->Receive(Silence(4096).Get()), VFW_E_RUNTIME_ERROR);
  EXPECT_TRUE(sink.deliveries.empty());

  // Stop clears the failed state. Pause alone would not, as the second run shows.
  ASSERT_EQ(filter->Stop(), S_OK);
  ASSERT_EQ(upstreamAllocator->Commit(), S_OK);  // Stop decommitted it, as upstream's Stop would
  ASSERT_EQ(filter->Pause(), S_OK);
  // A new rate offered by a sample is refused too while the recording pin refuses changes, and it
  // again needs a Stop.
  EXPECT_EQ(memory->Receive(Silence(4096, faster.Get()).Get()), VFW_E_INVALIDMEDIATYPE)
      << "downstream refuses the rate";
  ASSERT_EQ(filter->Stop(), S_OK);
  ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  ASSERT_EQ(filter->Pause(), S_OK);
  // After that, a plain sample at the old type is delivered.
  EXPECT_EQ(memory->Receive(Silence(4096).Get()), S_OK);
  EXPECT_EQ(sink.deliveries.size(), 1u);
}

TEST_F(StreamingTest, AnInputOfAnotherRateChangesTheConnectedOutputsType) {
  ConnectStereo(2);
  // The output stays connected at 44100 Hz while the input is re-offered at 48000 Hz.
  ASSERT_EQ(input->Disconnect(), S_OK);
  sink.acceptChanges = false;
  AudioType faster(WAVE_FORMAT_PCM, 2, 48000, 16);
  // The connection is refused, but the recording pin was still asked about the rate the output
  // would need.
  EXPECT_EQ(input->ReceiveConnection(upstreamPin.Get(), faster.Get()), VFW_E_TYPE_NOT_ACCEPTED);
  EXPECT_EQ(sink.lastQueryRate, 48000u);

  sink.acceptChanges = true;
  ASSERT_EQ(input->ReceiveConnection(upstreamPin.Get(), faster.Get()), S_OK);
  MediaType now;
  ASSERT_EQ(output->ConnectionMediaType(now.Out()), S_OK);
  EXPECT_EQ(WaveOf(now.Get()).nSamplesPerSec, 48000u);
  // Two questions in all: the refused one and this accepted one.
  EXPECT_EQ(sink.queryAccepts, 2);

  // A fresh allocator is needed because the input pin was disconnected and reconnected since the
  // last one was handed over.
  NotifyUpstreamAllocator(2, 4096);
  ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  ASSERT_EQ(filter->Pause(), S_OK);
  EXPECT_EQ(memory->Receive(Silence(4096).Get()), S_OK);
  ASSERT_EQ(sink.deliveries.size(), 1u);
  // The first delivery after the reconnection carries the changed type.
  EXPECT_TRUE(sink.deliveries[0].typed);
  EXPECT_EQ(sink.deliveries[0].rate, 48000u);

  // A mono input at the output's rate needs no change and no question.
  ASSERT_EQ(filter->Stop(), S_OK);
  ASSERT_EQ(input->Disconnect(), S_OK);
  EXPECT_EQ(
      input->ReceiveConnection(upstreamPin.Get(), AudioType(WAVE_FORMAT_PCM, 1, 48000, 16).Get()),
      S_OK);
  // 48000 Hz mono still gives 48000 Hz stereo, which is the output's current type, so the count
  // stays at 2.
  EXPECT_EQ(sink.queryAccepts, 2);
}

TEST_F(StreamingTest, QualityMessagesGoUpstreamOrToTheSink) {
  // An output-direction recording pin can be the input's peer, so quality messages sent upstream
  // land in it.
  RecordingPin upstreamRecorder;
  upstreamRecorder.direction = PINDIR_OUTPUT;
  ASSERT_EQ(
      input->ReceiveConnection(&upstreamRecorder, AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()),
      S_OK);
  ComPtr<IQualityControl> quality;
  ASSERT_EQ(output->QueryInterface(IID_IQualityControl, quality.PutVoid()), S_OK);
  // Type, proportion, late time and time stamp; Late must arrive unchanged.
  Quality late{Famine, 800, -20000, 5000};
  EXPECT_EQ(quality->Notify(downstream.Get(), late), S_OK);
  EXPECT_EQ(upstreamRecorder.qualityMessages, 1);
  EXPECT_EQ(upstreamRecorder.qualityFrom, filter.Get()) << "sent on as from this filter";
  EXPECT_EQ(upstreamRecorder.lastQuality.Late, -20000);

  RecordingPin manager;
  // Once a sink is set, messages go only to it and no longer upstream, so the upstream count stays
  // at 1.
  EXPECT_EQ(quality->SetSink(&manager), S_OK);
  EXPECT_EQ(quality->Notify(downstream.Get(), late), S_OK);
  EXPECT_EQ(manager.qualityMessages, 1);
  EXPECT_EQ(upstreamRecorder.qualityMessages, 1);
  // The sink is cleared so the filter lets go of manager before it leaves scope.
  EXPECT_EQ(quality->SetSink(nullptr), S_OK);
  quality.Reset();
  ASSERT_EQ(input->Disconnect(), S_OK);
  // After Disconnect, the input pin holds no reference on its former peer.
  EXPECT_EQ(upstreamRecorder.refs, 1u);
}

// The Receive result becomes the thread exit code. The pair must outlive the thread, which the
// test ensures by waiting for the thread before it returns.
DWORD WINAPI ReceiveOnAnotherThread(void* context) {
  auto* call = static_cast<std::pair<IMemInputPin*, IMediaSample*>*>(context);
  return static_cast<DWORD>(call->first->Receive(call->second));
}

TEST_F(StreamingTest, StopFreesAReceiveWaitingForABuffer) {
  // One upstream buffer, and downstream keeps the only output buffer, so a second Receive cannot
  // get an output buffer.
  ConnectStereo(1);
  sink.holdSamples = true;  // downstream keeps the only output buffer
  ASSERT_EQ(filter->Pause(), S_OK);
  EXPECT_EQ(memory->Receive(Silence(2048).Get()), S_OK);

  // The next Receive waits for a buffer that never comes back, holding the
  // streaming lock.
  ComPtr<IMediaSample> second;
  // A separate one-buffer allocator supplies the second input sample. It replaces the member, so
  // TearDown decommits this one.
  ASSERT_EQ(CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IMemAllocator, upstreamAllocator.PutVoid()),
            S_OK);
  ALLOCATOR_PROPERTIES wanted{1, 4096, 1, 0};
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(upstreamAllocator->SetProperties(&wanted, &actual), S_OK);
  ASSERT_EQ(upstreamAllocator->Commit(), S_OK);
  second = Silence(2048);
  std::pair<IMemInputPin*, IMediaSample*> call{memory.Get(), second.Get()};
  HANDLE thread = CreateThread(nullptr, 0, ReceiveOnAnotherThread, &call, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // A timeout after 200 ms shows that the Receive is still blocked.
  EXPECT_EQ(WaitForSingleObject(thread, 200), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_EQ(filter->Stop(), S_OK) << "Stop returned although a Receive was waiting";
  // Stop has to wake the waiting Receive; five seconds is the bound allowed for the thread to
  // finish.
  EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
  DWORD result = 0;
  GetExitCodeThread(thread, &result);
  CloseHandle(thread);
  EXPECT_TRUE(FAILED(static_cast<HRESULT>(result)));
  // The state starts as Running so the check shows GetState wrote Stopped.
  FILTER_STATE state = State_Running;
  filter->GetState(0, &state);
  EXPECT_EQ(state, State_Stopped);
  // The held samples are returned so TearDown can decommit and disconnect.
  sink.ReleaseHeld();
}

}  // namespace
}  // namespace velmora::win::test
