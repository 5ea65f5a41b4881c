// The filter's output pin "Output": makes the connection downstream (the
// peer's preferred types first, then ours), chooses the allocator, hands out
// and delivers output samples, passes stream notices on, answers position and
// seeking through the upstream pin, and sends quality messages upstream.
#pragma once

#include "base_pin.h"
#include "seeking_passthrough.h"

namespace velmora::win {

class InputPin;

class OutputPin final : public BasePin, public IQualityControl {
 public:
  OutputPin(TransformFilter& filter, InputPin& input);
  ~OutputPin() override;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return BasePin::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return BasePin::Release(); }

  // IPin
  HRESULT STDMETHODCALLTYPE Connect(IPin* peer, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE Disconnect() override;
  HRESULT STDMETHODCALLTYPE EndOfStream() override;
  HRESULT STDMETHODCALLTYPE BeginFlush() override;
  HRESULT STDMETHODCALLTYPE EndFlush() override;
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                       double rate) override;

  // IQualityControl: messages from downstream go upstream.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* self, Quality quality) override;
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* sink) override;

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;

  // Pause commits the allocator, Stop decommits it.
  HRESULT Active();
  void Inactive();

  // Streaming thread.
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags);
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // A new type while connected (in stream, or after the input changed): the
  // next sample delivered carries it, so downstream learns of the change
  // with the data.
  HRESULT ChangeStreamType(const AM_MEDIA_TYPE& type);
  IMemAllocator* Allocator() const { return allocator_; }

 private:
  HRESULT TryTypes(IPin* peer, IEnumMediaTypes* types, const AM_MEDIA_TYPE* pattern);
  HRESULT AttemptConnection(IPin* peer, const AM_MEDIA_TYPE& type);
  HRESULT DecideAllocator(IMemInputPin* pin);
  // Undoes a connection, telling the filter.
  void Unwind();
  void ReleaseTransport();

  InputPin& input_;
  SeekingPassthrough seeking_;
  IMemInputPin* peerInput_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  // Set by the quality manager; it outlives the connection, no reference.
  IQualityControl* qualitySink_ = nullptr;
  std::atomic<bool> typeChanged_{false};
};

}  // namespace velmora::win
