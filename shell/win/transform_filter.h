// Our transform-filter base: the filter object with its state machine, its
// two pins, and the decisions a derived filter makes (type checks, proposals,
// buffer sizes, streaming). Two locks: the filter lock guards state and
// connections and is taken only on the host's threads; the streaming lock is
// held by Receive and EndOfStream and never together with a wait for the
// filter lock. Stop takes the filter lock, decommits the allocators (which
// frees a Receive blocked for a buffer), then the streaming lock.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>

#include "com_object.h"
#include "media_type.h"
#include "shell/lock.h"

namespace velmora::win {

class InputPin;
class OutputPin;

class TransformFilter : public IBaseFilter, private ModuleObject {
 public:
  explicit TransformFilter(const CLSID& clsid);
  TransformFilter(const TransformFilter&) = delete;
  TransformFilter& operator=(const TransformFilter&) = delete;

  // IUnknown: IBaseFilter, IMediaFilter, IPersist, IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPersist
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;

  // IMediaFilter
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Pause() override;
  HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME start) override;
  HRESULT STDMETHODCALLTYPE GetState(DWORD timeout, FILTER_STATE* state) override;
  HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* clock) override;
  HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;

  // IBaseFilter
  HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
  HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR id, IPin** pin) override;
  HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

  // Pins: index 0 is the input "Input", 1 the output "Output". Both are made
  // on the first request; a pin that could not be made is null and is tried
  // again on the next request. No reference is added.
  int PinCount() const { return 2; }
  IPin* GetPin(int index);
  InputPin* Input() const { return input_.load(std::memory_order_acquire); }
  OutputPin* Output() const { return output_.load(std::memory_order_acquire); }

  // --- What a derived filter decides. Host threads unless said otherwise.

  // The filter's check of a proposed input type.
  virtual HRESULT CheckInputType(const AM_MEDIA_TYPE& type) = 0;
  // The check of an input and output type pair.
  virtual HRESULT CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) = 0;
  // The output pin's preferred types: S_OK, VFW_S_NO_MORE_ITEMS past the
  // last one, or an error (E_UNEXPECTED while the input is unconnected).
  virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) = 0;
  // The output type this filter makes of an input type; used when the input
  // type changes while the output stays connected.
  virtual HRESULT OutputTypeFor(const AM_MEDIA_TYPE& input, AM_MEDIA_TYPE* output) = 0;
  // The input pin's check. It must pass CheckInputType. With the output
  // connected it is accepted when the transform to the output's current type
  // holds; otherwise the output type made for it is offered to the
  // downstream pin, whose QueryAccept decides.
  virtual HRESULT CheckInputPinType(const AM_MEDIA_TYPE& type);
  // A pin's type was set: at connection, or in stream on the streaming thread.
  virtual HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type);
  virtual HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* peer);
  virtual HRESULT BreakConnect(PIN_DIRECTION direction);
  // Sets the output allocator's properties from the downstream request.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  // Under the streaming lock, with no sample in flight.
  virtual HRESULT StartStreaming();
  virtual HRESULT StopStreaming();

  // Streaming thread, under the streaming lock, once the state and the
  // sample's type have been checked.
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  // Default: passes the end of stream downstream.
  virtual HRESULT EndOfStream();
  // A sample brought a new input type (and perhaps a new output type); the
  // types are set. Streaming thread, under the streaming lock.
  virtual void StreamTypeChanged() {}

  // Flush and segment notices, passed downstream once each by default.
  virtual HRESULT BeginFlush();
  virtual HRESULT EndFlush();
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  // --- Services for derived filters and the pins.

  CriticalSection& FilterLock() { return filterLock_; }
  CriticalSection& StreamLock() { return streamLock_; }
  // Read without a lock.
  FILTER_STATE State() const { return state_.load(std::memory_order_acquire); }
  bool IsFlushing() const;
  // Sends an event to the graph the filter is in; S_FALSE outside a graph.
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
  // Sets a new input type in stream and the output type that follows from
  // it; the streaming thread calls it for a sample that carries a type.
  HRESULT ChangeStreamType(const AM_MEDIA_TYPE& input);
  // After the input was connected with a type the output's current type
  // cannot follow (downstream having accepted the new output type), changes
  // the output's type in place; the next sample delivered carries it.
  HRESULT FollowInputType();

 protected:
  virtual ~TransformFilter();

 private:
  void CreatePins();
  bool FullyConnected() const;
  HRESULT PauseLocked();

  RefCount refs_;
  const CLSID clsid_;
  CriticalSection filterLock_;
  CriticalSection streamLock_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  REFERENCE_TIME start_ = 0;
  IReferenceClock* clock_ = nullptr;
  // The graph holds the filter, so the filter keeps no reference back.
  IFilterGraph* graph_ = nullptr;
  IMediaEventSink* events_ = nullptr;
  WCHAR name_[MAX_FILTER_NAME] = {};
  // Made once under the filter lock, read by the streaming thread.
  std::atomic<InputPin*> input_{nullptr};
  std::atomic<OutputPin*> output_{nullptr};
  // Set when Pause with an unconnected input told downstream there is no data.
  bool endOfStreamSent_ = false;
};

}  // namespace velmora::win
