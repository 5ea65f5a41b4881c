/*
 * Implements the filter object of a two-pin transform: COM reference counting, the stopped, paused
 * and running state machine, lazy creation of the pins, graph membership, and default hooks that a
 * derived filter overrides. The pins are created on the first GetPin, EnumPins or FindPin call
 * under the filter lock and deleted only in the destructor. State changes run under the filter
 * lock. Starting and stopping the stream also take the streaming lock, and Stop decommits both
 * pins before it takes that lock. When CheckTransform rejects the current input and output pair,
 * CheckInputPinType, FollowInputType and ChangeStreamType each derive a new output type through
 * OutputTypeFor.
 */
#include "transform_filter.h"

#include <cwchar>
#include <mutex>
#include <new>

#include "shell/com_ptr.h"
#include "enum_pins.h"
#include "input_pin.h"
#include "output_pin.h"

namespace velmora::win {

TransformFilter::TransformFilter(const CLSID& clsid) : clsid_(clsid) {}

TransformFilter::~TransformFilter() {
  delete output_.load();  // it refers to the input pin
  delete input_.load();
  // Drops the reference that SetSyncSource took.
  if (clock_ != nullptr) clock_->Release();
}

HRESULT STDMETHODCALLTYPE TransformFilter::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IBaseFilter derives from IMediaFilter, IPersist and IUnknown, so one pointer serves all four
  // interfaces.
  if (IsEqualIID(iid, IID_IBaseFilter) || IsEqualIID(iid, IID_IMediaFilter) ||
      IsEqualIID(iid, IID_IPersist) || IsEqualIID(iid, IID_IUnknown)) {
    *object = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TransformFilter::AddRef() {
  return refs_.Increment();
}

ULONG STDMETHODCALLTYPE TransformFilter::Release() {
  const ULONG count = refs_.Decrement();
  // The count is kept in a local so it can still be returned after the object is gone.
  if (count == 0) delete this;
  return count;
}

HRESULT STDMETHODCALLTYPE TransformFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

// --- State

bool TransformFilter::FullyConnected() const {
  const InputPin* input = Input();
  const OutputPin* output = Output();
  return input != nullptr && output != nullptr && input->IsConnected() && output->IsConnected();
}

HRESULT STDMETHODCALLTYPE TransformFilter::Stop() {
  std::lock_guard lock(filterLock_);
  if (State() == State_Stopped) return S_OK;
  // StopStreaming is skipped here because PauseLocked calls StartStreaming only when both pins are
  // connected.
  if (!FullyConnected()) {
    state_.store(State_Stopped, std::memory_order_release);
    // Clearing the flag lets a later Pause with an unconnected input send end of stream again.
    endOfStreamSent_ = false;
    return S_OK;
  }
  // Decommitting first makes a Receive waiting for a buffer give up, so the
  // streaming lock below cannot be held for ever.
  Input()->Inactive();
  Output()->Inactive();
  std::lock_guard stream(streamLock_);
  // The state becomes stopped even when StopStreaming fails, and its result is handed back.
  const HRESULT hr = StopStreaming();
  state_.store(State_Stopped, std::memory_order_release);
  endOfStreamSent_ = false;
  return hr;
}

HRESULT STDMETHODCALLTYPE TransformFilter::Pause() {
  std::lock_guard lock(filterLock_);
  return PauseLocked();
}

// The caller holds filterLock_. From running with both pins connected, nothing is restarted and
// only the state drops to paused.
HRESULT TransformFilter::PauseLocked() {
  const FILTER_STATE state = State();
  if (state == State_Paused) return S_OK;
  InputPin* input = Input();
  OutputPin* output = Output();
  if (input == nullptr || !input->IsConnected()) {
    // Nothing will ever arrive: tell downstream at once, so it does not wait.
    if (output != nullptr && output->IsConnected() && !endOfStreamSent_) {
      output->DeliverEndOfStream();
      endOfStreamSent_ = true;
    }
  } else if (output != nullptr && output->IsConnected() && state == State_Stopped) {
    {
      // StartStreaming runs under the streaming lock, as the hook requires, and the lock is
      // released before the output is activated.
      std::lock_guard stream(streamLock_);
      const HRESULT hr = StartStreaming();
      if (FAILED(hr)) return hr;
    }
    const HRESULT hr = output->Active();
    // Undoes StartStreaming. The state is left as it was, so a later Pause tries the whole start
    // again.
    if (FAILED(hr)) {
      std::lock_guard stream(streamLock_);
      StopStreaming();
      return hr;
    }
  }
  // Also reached when a pin is unconnected: the filter is paused but streaming was never started.
  state_.store(State_Paused, std::memory_order_release);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::Run(REFERENCE_TIME start) {
  std::lock_guard lock(filterLock_);
  // Run from stopped passes through paused first so that streaming starts. From paused or running
  // it only records the start time and the state.
  if (State() == State_Stopped) {
    const HRESULT hr = PauseLocked();
    if (FAILED(hr)) return hr;
  }
  start_ = start;
  state_.store(State_Running, std::memory_order_release);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::GetState(DWORD timeout, FILTER_STATE* state) {
  (void)timeout;  // state changes complete before they return
  if (state == nullptr) return E_POINTER;
  *state = State();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard lock(filterLock_);
  // Taking the new reference before releasing the old one keeps a clock alive when the same clock
  // is set again.
  if (clock != nullptr) clock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = clock;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  std::lock_guard lock(filterLock_);
  *clock = clock_;
  // The caller receives its own reference. With no clock set, the result is null with S_OK.
  if (clock_ != nullptr) clock_->AddRef();
  return S_OK;
}

// --- Pins and graph

void TransformFilter::CreatePins() {
  // The nothrow allocation leaves a pin null on failure, and the next call tries again. The output
  // pin is made only once the input exists, because it is built on the input.
  if (Input() == nullptr) input_.store(new (std::nothrow) InputPin(*this));
  InputPin* input = Input();
  if (input != nullptr && Output() == nullptr) {
    output_.store(new (std::nothrow) OutputPin(*this, *input));
  }
}

IPin* TransformFilter::GetPin(int index) {
  std::lock_guard lock(filterLock_);
  CreatePins();
  if (index == 0) return Input();
  if (index == 1) return Output();
  // Any index other than 0 or 1 gives null.
  return nullptr;
}

HRESULT STDMETHODCALLTYPE TransformFilter::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  {
    std::lock_guard lock(filterLock_);
    CreatePins();
  }
  // The enumerator is created after the filter lock is released.
  return CreatePinEnumerator(*this, 0, pins);
}

HRESULT STDMETHODCALLTYPE TransformFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (id == nullptr || pin == nullptr) return E_POINTER;
  *pin = nullptr;
  std::lock_guard lock(filterLock_);
  CreatePins();
  // The input is checked before the output, and a name must match exactly, case included.
  BasePin* const pins[] = {Input(), Output()};
  for (BasePin* candidate : pins) {
    if (candidate != nullptr && wcscmp(candidate->Name(), id) == 0) {
      candidate->AddRef();
      *pin = candidate;
      return S_OK;
    }
  }
  // Here *pin stays null.
  return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE TransformFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard lock(filterLock_);
  // JoinFilterGraph keeps name_ terminated within MAX_FILTER_NAME characters, which is the size of
  // achName.
  wcscpy(info->achName, name_);
  info->pGraph = graph_;
  // The caller owns the graph reference it gets, while the filter itself holds none.
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard lock(filterLock_);
  graph_ = graph;
  // Leaving the graph, or joining one that lacks IMediaEventSink, leaves no sink, so NotifyEvent
  // returns S_FALSE.
  events_ = nullptr;
  if (graph != nullptr &&
      SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&events_)))) {
    events_->Release();  // part of the graph, which outlives our membership
  }
  if (name != nullptr) {
    // A name of MAX_FILTER_NAME or more characters is cut to MAX_FILTER_NAME - 1 characters, and
    // wcsncpy does not terminate it then, hence the next line.
    wcsncpy(name_, name, MAX_FILTER_NAME - 1);
    name_[MAX_FILTER_NAME - 1] = L'\0';
  } else {
    name_[0] = L'\0';
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TransformFilter::QueryVendorInfo(LPWSTR* info) {
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT TransformFilter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  // The sink pointer is read once, so the test and the call see the same value.
  IMediaEventSink* events = events_;
  return events != nullptr ? events->Notify(code, param1, param2) : S_FALSE;
}

bool TransformFilter::IsFlushing() const {
  const InputPin* input = Input();
  // Flushing is the input pin's state; with no input pin, the filter is not flushing.
  return input != nullptr && input->IsFlushing();
}

// --- Default decisions

HRESULT TransformFilter::CheckInputPinType(const AM_MEDIA_TYPE& type) {
  HRESULT hr = CheckInputType(type);
  // Any result other than S_OK, S_FALSE included, is returned as the answer.
  if (hr != S_OK) return hr;
  OutputPin* output = Output();
  if (output == nullptr || !output->IsConnected()) return S_OK;
  // If the current output type still fits, the type is accepted without asking downstream.
  if (CheckTransform(type, output->CurrentType()) == S_OK) return S_OK;
  // The output would have to change with it: downstream decides.
  MediaType proposed;
  hr = OutputTypeFor(type, proposed.Out());
  if (FAILED(hr)) return hr;
  ComPtr<IPin> downstream;
  // If a peer cannot be obtained from a connected output pin, the result is VFW_E_NOT_CONNECTED.
  if (FAILED(output->ConnectedTo(downstream.Put())) || !downstream) return VFW_E_NOT_CONNECTED;
  return downstream->QueryAccept(&proposed.Get());
}

// These default hooks accept every type, connection and streaming transition.
HRESULT TransformFilter::SetMediaType(PIN_DIRECTION, const AM_MEDIA_TYPE&) {
  return S_OK;
}
HRESULT TransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) {
  return S_OK;
}
HRESULT TransformFilter::BreakConnect(PIN_DIRECTION) {
  return S_OK;
}
HRESULT TransformFilter::StartStreaming() {
  return S_OK;
}
HRESULT TransformFilter::StopStreaming() {
  return S_OK;
}

// The default notices are passed to the output pin and give S_OK when there is no output pin.
HRESULT TransformFilter::EndOfStream() {
  OutputPin* output = Output();
  return output != nullptr ? output->DeliverEndOfStream() : S_OK;
}

HRESULT TransformFilter::BeginFlush() {
  OutputPin* output = Output();
  return output != nullptr ? output->DeliverBeginFlush() : S_OK;
}

HRESULT TransformFilter::EndFlush() {
  OutputPin* output = Output();
  return output != nullptr ? output->DeliverEndFlush() : S_OK;
}

HRESULT TransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  OutputPin* output = Output();
  return output != nullptr ? output->DeliverNewSegment(start, stop, rate) : S_OK;
}

// --- Type changes

HRESULT TransformFilter::ChangeStreamType(const AM_MEDIA_TYPE& input) {
  // Both pins are used without a null check, so both must exist. If the input pin rejects the
  // type, SetMediaType is not called.
  HRESULT hr = Input()->SetStreamType(input);
  if (SUCCEEDED(hr)) hr = SetMediaType(PINDIR_INPUT, input);
  if (FAILED(hr)) return hr;
  OutputPin* output = Output();
  // The output type changes only when the output is connected and the new input no longer
  // transforms to its current type.
  if (output->IsConnected() && CheckTransform(input, output->CurrentType()) != S_OK) {
    MediaType next;
    hr = OutputTypeFor(input, next.Out());
    if (SUCCEEDED(hr)) hr = output->ChangeStreamType(next.Get());
    // On failure the input keeps its new type, and StreamTypeChanged is not called.
    if (FAILED(hr)) return hr;
  }
  // This runs for every successful change, even when the output type stayed the same.
  StreamTypeChanged();
  return S_OK;
}

HRESULT TransformFilter::FollowInputType() {
  InputPin* input = Input();
  OutputPin* output = Output();
  // There is nothing to follow without a connected output, or when the pair still passes
  // CheckTransform.
  if (output == nullptr || !output->IsConnected()) return S_OK;
  if (CheckTransform(input->CurrentType(), output->CurrentType()) == S_OK) return S_OK;
  // Downstream accepted this type in QueryAccept during the input's check;
  // it learns of the change with the first sample delivered.
  MediaType next;
  const HRESULT hr = OutputTypeFor(input->CurrentType(), next.Out());
  if (FAILED(hr)) return hr;
  return output->ChangeStreamType(next.Get());
}

}  // namespace velmora::win
