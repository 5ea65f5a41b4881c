// The test sink: one input pin that accepts the types the test allows and
// records (or passes to a host's callback) everything that reaches it: the types it was connected with, every
// QueryAccept, every sample (bytes, times, flags, media type changes), end
// of stream, new segments and flushes. It can offer an allocator of its own
// that grants at most a given buffer size, can be told to refuse
// QueryAccept, and acts as a renderer: it reports completion to the graph
// and passes seeking upstream.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "tools/dshow_kit/filter_base.h"

namespace velmora::dshow_kit {

struct ReceivedSample {
  std::vector<BYTE> bytes;
  long bufferSize = 0;
  HRESULT timeResult = E_FAIL;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT mediaTimeResult = E_FAIL;
  LONGLONG mediaStart = 0;
  LONGLONG mediaStop = 0;
  bool syncPoint = false;
  bool discontinuity = false;
  bool preroll = false;
  std::optional<MediaType> typeChange;
  // The sample object and its memory, as identities (never dereferenced).
  const void* sample = nullptr;
  const BYTE* data = nullptr;
  bool TimeValid() const { return timeResult == S_OK || timeResult == VFW_S_NO_STOP_TIME; }
};

struct SegmentRecord {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  double rate;
};

struct SinkConfig {
  // Accepts a proposed type; null accepts any audio wave type.
  std::function<bool(const AM_MEDIA_TYPE&)> accepts;
  // Types the input pin enumerates (none by default, so the upstream pin
  // proposes its own).
  std::vector<MediaType> preferred;
  bool refuseQueryAccept = false;
  // When positive, the sink offers its own allocator, which grants at most
  // this many bytes per buffer.
  long maxBufferBytes = 0;
  // What Receive answers after recording a sample.
  HRESULT receiveResult = S_OK;
  // Keep each sample's bytes (else only its length and properties).
  bool keepBytes = true;
  // When set, each sample's bytes go here (with the type it carries when it
  // brings a new one) instead of into the records, and what it returns is
  // Receive's answer: a host writes its output this way.
  std::function<HRESULT(const BYTE* data, long length, const AM_MEDIA_TYPE* typeChange)> onData;
};

class TestSink;

class SinkInputPin final : public TestPinBase, public IMemInputPin {
 public:
  explicit SinkInputPin(TestSink& sink);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  STDMETHODIMP ReceiveCanBlock() override;

 protected:
  std::vector<MediaType> PreferredTypes() const override;
  HRESULT QueryExtra(REFIID iid, void** out) override;

 private:
  HRESULT Record(IMediaSample* sample);

  TestSink& sink_;
  ComPtr<IMemAllocator> allocator_;
};

class TestSink final : public TestFilterBase, public IMediaSeeking, public IAMFilterMiscFlags {
 public:
  static ComPtr<TestSink> Create(SinkConfig config = {});

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IAMFilterMiscFlags: a renderer, so the graph waits for its completion.
  STDMETHODIMP_(ULONG) GetMiscFlags() override;

  // IMediaSeeking: everything goes to the pin connected to our input.
  STDMETHODIMP GetCapabilities(DWORD* capabilities) override;
  STDMETHODIMP CheckCapabilities(DWORD* capabilities) override;
  STDMETHODIMP IsFormatSupported(const GUID* format) override;
  STDMETHODIMP QueryPreferredFormat(GUID* format) override;
  STDMETHODIMP GetTimeFormat(GUID* format) override;
  STDMETHODIMP IsUsingTimeFormat(const GUID* format) override;
  STDMETHODIMP SetTimeFormat(const GUID* format) override;
  STDMETHODIMP GetDuration(LONGLONG* duration) override;
  STDMETHODIMP GetStopPosition(LONGLONG* stop) override;
  STDMETHODIMP GetCurrentPosition(LONGLONG* current) override;
  STDMETHODIMP ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                 const GUID* sourceFormat) override;
  STDMETHODIMP SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                            DWORD stopFlags) override;
  STDMETHODIMP GetPositions(LONGLONG* current, LONGLONG* stop) override;
  STDMETHODIMP GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  STDMETHODIMP SetRate(double rate) override;
  STDMETHODIMP GetRate(double* rate) override;
  STDMETHODIMP GetPreroll(LONGLONG* preroll) override;

  IPin* InputPin() { return &pin_; }
  SinkInputPin& Pin() { return pin_; }

  void SetRefuseQueryAccept(bool refuse);
  void SetReceiveResult(HRESULT result);
  void SetAccepts(std::function<bool(const AM_MEDIA_TYPE&)> accepts);
  bool Accepts(const AM_MEDIA_TYPE& type) const;

  // Records, as copies.
  std::vector<MediaType> ConnectedTypes() const;
  std::vector<std::pair<MediaType, HRESULT>> QueryAcceptCalls() const;
  std::vector<ReceivedSample> Samples() const;
  std::size_t SampleCount() const;
  // Every received byte in order.
  std::vector<BYTE> AllBytes() const;
  int EndOfStreamCount() const;
  // How many samples had arrived when the first end of stream came.
  std::size_t SamplesBeforeEndOfStream() const;
  std::vector<SegmentRecord> Segments() const;
  int BeginFlushCount() const;
  int EndFlushCount() const;
  // What the upstream pin asked of our allocator, and what it was told.
  std::optional<ALLOCATOR_PROPERTIES> RequestedAllocator() const;
  std::optional<ALLOCATOR_PROPERTIES> NotifiedAllocator() const;
  // Forgets samples, ends of stream, segments and flushes.
  void ClearStreamRecords();
  // Forgets the types it was connected with and the QueryAccept calls, for
  // a run that reconnects without end.
  void ClearConnectionRecords();

 private:
  friend class SinkInputPin;
  friend class CappedAllocator;
  explicit TestSink(SinkConfig config);

  std::vector<IPin*> Pins() override { return {&pin_}; }
  HRESULT QueryExtra(REFIID iid, void** out) override;
  ComPtr<IMediaSeeking> Upstream() const;

  mutable std::mutex lock_;
  SinkConfig config_;
  std::vector<MediaType> connectedTypes_;
  std::vector<std::pair<MediaType, HRESULT>> queryAccepts_;
  std::vector<ReceivedSample> samples_;
  int endOfStreams_ = 0;
  std::size_t samplesBeforeEos_ = 0;
  std::vector<SegmentRecord> segments_;
  int beginFlushes_ = 0;
  int endFlushes_ = 0;
  bool flushing_ = false;
  std::optional<ALLOCATOR_PROPERTIES> requested_;
  std::optional<ALLOCATOR_PROPERTIES> notified_;
  SinkInputPin pin_;
};

}  // namespace velmora::dshow_kit
