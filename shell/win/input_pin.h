// The filter's input pin "Input": accepts connections from an upstream output
// pin, takes part in its allocator choice, and passes samples, end of stream,
// flushes and segments to the filter.
#pragma once

#include "base_pin.h"

namespace velmora::win {

class InputPin final : public BasePin, public IMemInputPin {
 public:
  explicit InputPin(TransformFilter& filter);
  ~InputPin() override;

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

  // IMemInputPin
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** allocator) override;
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count,
                                            long* processed) override;
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override;

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;

  // The allocator upstream chose for this connection, without a reference,
  // or null.
  IMemAllocator* Allocator() const { return allocator_; }
  // Upstream keeps the samples it sends for itself: they may not be changed.
  bool IsReadOnly() const { return readOnly_; }
  bool IsFlushing() const { return flushing_.load(std::memory_order_acquire); }
  // Called by Stop: decommits the upstream allocator so a blocked upstream
  // wakes, and forgets a run-time error.
  void Inactive();
  // Replaces the connection's type in stream (a sample carried a new one).
  HRESULT SetStreamType(const AM_MEDIA_TYPE& type) { return ReplaceType(type); }

 private:
  HRESULT CheckStreaming() const;
  HRESULT AcceptSampleType(IMediaSample* sample);

  IMemAllocator* allocator_ = nullptr;
  bool readOnly_ = false;
  std::atomic<bool> flushing_{false};
  std::atomic<bool> runtimeError_{false};
};

}  // namespace velmora::win
