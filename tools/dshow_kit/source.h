// The test source: one output pin that offers exactly one media type (any
// the test chooses, including ones a downstream filter must refuse), sizes
// the allocator as told, and delivers samples when the test says so, with
// the times, flags and lengths the test gives. Its output pin answers
// IMediaSeeking and records every seek that reaches it.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <vector>

#include "tools/dshow_kit/filter_base.h"

namespace velmora::dshow_kit {

struct SampleSpec {
  bool hasTimes = true;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  bool discontinuity = false;
  bool syncPoint = true;
  bool preroll = false;
  bool hasMediaTimes = false;
  LONGLONG mediaStart = 0;
  LONGLONG mediaStop = 0;
};

struct SourceConfig {
  MediaType type;
  long buffers = 2;
  long bufferBytes = 1 << 16;
  // What IMediaSeeking reports as the duration, in 100 ns units.
  LONGLONG duration = 10 * 10'000'000LL;
  // A seek while active flushes downstream and starts a new segment, as a
  // file source does.
  bool flushOnSeek = true;
};

// Which sample and memory a delivery used, to tell whether a filter passed
// that very sample on; identities only, never dereferenced.
struct DeliveredBuffer {
  const void* sample = nullptr;
  const BYTE* data = nullptr;
};

struct SeekRecord {
  LONGLONG current;
  DWORD currentFlags;
  LONGLONG stop;
  DWORD stopFlags;
};

class TestSource;

class SourceOutputPin final : public TestPinBase, public IMediaSeeking {
 public:
  explicit SourceOutputPin(TestSource& source);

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

  // IMediaSeeking, in media time only.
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

  ComPtr<IMemInputPin> Transport() const;
  ComPtr<IMemAllocator> Allocator() const;

 protected:
  std::vector<MediaType> PreferredTypes() const override;
  HRESULT QueryExtra(REFIID iid, void** out) override;

 private:
  HRESULT NegotiateAllocator(IMemInputPin* transport);

  TestSource& source_;
  ComPtr<IMemInputPin> transport_;
  ComPtr<IMemAllocator> allocator_;
};

class TestSource final : public TestFilterBase {
 public:
  static ComPtr<TestSource> Create(SourceConfig config);

  IPin* OutputPin() { return &pin_; }
  SourceOutputPin& Pin() { return pin_; }

  // Replaces the offered type; only while the output is not connected.
  void SetType(MediaType type);
  MediaType Type() const;
  const SourceConfig& Config() const { return config_; }

  // Delivers one sample of the given bytes (at most the buffer size).
  HRESULT Deliver(const void* data, long bytes, const SampleSpec& details);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();

  // The downstream pin's answer to the last ReceiveConnection we made.
  HRESULT LastReceiveConnectionResult() const;
  // What the allocator granted at connection.
  ALLOCATOR_PROPERTIES GrantedAllocator() const;
  std::vector<SeekRecord> Seeks() const;
  DeliveredBuffer LastDelivered() const;

 private:
  friend class SourceOutputPin;
  explicit TestSource(SourceConfig config);

  std::vector<IPin*> Pins() override { return {&pin_}; }
  HRESULT OnActivate() override;
  void OnDeactivate() override;

  mutable std::mutex lock_;
  SourceConfig config_;
  HRESULT lastReceiveConnection_ = S_OK;
  ALLOCATOR_PROPERTIES granted_{};
  std::vector<SeekRecord> seeks_;
  DeliveredBuffer lastDelivered_;
  LONGLONG current_ = 0;
  LONGLONG stop_ = 0;
  double rate_ = 1.0;
  SourceOutputPin pin_;
};

}  // namespace velmora::dshow_kit
