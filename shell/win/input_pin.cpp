/*
 * Implements the input pin's IPin and IMemInputPin calls by checking the pin's and the filter's
 * state and handing the work to the TransformFilter. Connection changes and allocator bookkeeping
 * run under the filter lock; samples and end of stream run under the stream lock. Two atomic
 * flags, flushing and run-time error, let Receive refuse samples without taking the filter lock.
 * EndFlush and Inactive clear the error flag, and a sample type the filter cannot take sets it.
 * The pin holds one reference on the allocator it made or was told about.
 */
#include "input_pin.h"

#include <mutex>

#include "output_pin.h"
#include "transform_filter.h"

namespace velmora::win {

InputPin::InputPin(TransformFilter& filter) : BasePin(filter, L"Input", PINDIR_INPUT) {}

InputPin::~InputPin() {
  // Drops the reference taken in GetAllocator or NotifyAllocator.
  if (allocator_ != nullptr) allocator_->Release();
}

HRESULT STDMETHODCALLTYPE InputPin::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IUnknown is answered with the IPin pointer, so asking for either interface gives the same
  // identity.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) {
    *object = static_cast<IPin*>(this);
  } else if (IsEqualIID(iid, IID_IMemInputPin)) {
    *object = static_cast<IMemInputPin*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::Connect(IPin* peer, const AM_MEDIA_TYPE* type) {
  (void)type;
  if (peer == nullptr) return E_POINTER;
  return E_UNEXPECTED;  // connections are made from the output side
}

HRESULT STDMETHODCALLTYPE InputPin::ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type) {
  if (peer == nullptr || type == nullptr) return E_POINTER;
  // Held for the whole sequence, so the state and the connection cannot change between the checks
  // and the connection steps.
  std::lock_guard lock(filter_.FilterLock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION direction;
  if (FAILED(peer->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) {
    return VFW_E_INVALID_DIRECTION;
  }
  // Only an exact S_OK accepts the type; a success code such as S_FALSE is refused.
  if (CheckMediaType(*type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;

  HRESULT hr = SetConnection(peer, *type);
  if (FAILED(hr)) return hr;
  hr = filter_.SetMediaType(PINDIR_INPUT, *type);
  if (SUCCEEDED(hr)) hr = filter_.CompleteConnect(PINDIR_INPUT, peer);
  // The steps stop at the first failure: record the peer and type, give the type to the filter,
  // let it complete the connection, then let the output follow the input type.
  if (SUCCEEDED(hr)) hr = filter_.FollowInputType();
  // Any failure undoes the filter's side and the pin's recorded connection, leaving the pin
  // unconnected.
  if (FAILED(hr)) {
    filter_.BreakConnect(PINDIR_INPUT);
    ClearConnection();
    return hr;
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::Disconnect() {
  std::lock_guard lock(filter_.FilterLock());
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Disconnecting a pin that is not connected is S_FALSE, not an error.
  if (!IsConnected()) return S_FALSE;
  filter_.BreakConnect(PINDIR_INPUT);
  if (allocator_ != nullptr) {
    // Upstream may not decommit the connection's allocator itself.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  ClearConnection();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::EndOfStream() {
  std::lock_guard lock(filter_.StreamLock());
  const HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  return filter_.EndOfStream();
}

HRESULT STDMETHODCALLTYPE InputPin::BeginFlush() {
  std::lock_guard lock(filter_.FilterLock());
  OutputPin* output = filter_.Output();
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  // From here on Receive refuses samples; then downstream lets go of the
  // buffers a Receive in flight may be waiting for.
  flushing_.store(true, std::memory_order_release);
  return filter_.BeginFlush();
}

HRESULT STDMETHODCALLTYPE InputPin::EndFlush() {
  std::lock_guard lock(filter_.FilterLock());
  OutputPin* output = filter_.Output();
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = filter_.EndFlush();
  // The error flag is cleared before the release store of flushing. A Receive whose acquire load
  // sees flushing false therefore also sees the error cleared.
  runtimeError_.store(false, std::memory_order_relaxed);
  flushing_.store(false, std::memory_order_release);
  return hr;
}

HRESULT STDMETHODCALLTYPE InputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                               double rate) {
  // Passed straight to the filter, with no lock and no state check.
  return filter_.NewSegment(start, stop, rate);
}

HRESULT STDMETHODCALLTYPE InputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.FilterLock());
  // A standard memory allocator is created only when none is held; later calls hand out the same
  // one with an added reference.
  if (allocator_ == nullptr) {
    const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IMemAllocator, reinterpret_cast<void**>(&allocator_));
    if (FAILED(hr)) {
      *allocator = nullptr;
      return hr;
    }
  }
  allocator_->AddRef();
  *allocator = allocator_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (allocator == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.FilterLock());
  // AddRef comes before Release, so being told again of the allocator already held cannot drop it
  // to zero.
  allocator->AddRef();
  if (allocator_ != nullptr) allocator_->Release();
  allocator_ = allocator;
  readOnly_ = readOnly != FALSE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) {
  (void)properties;
  return E_NOTIMPL;  // no requirements of our own
}

HRESULT STDMETHODCALLTYPE InputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  // The stream lock makes Receive and EndOfStream wait for each other.
  std::lock_guard lock(filter_.StreamLock());
  HRESULT hr = CheckStreaming();
  if (hr != S_OK) return hr;
  hr = AcceptSampleType(sample);
  if (FAILED(hr)) return hr;
  return filter_.Receive(sample);
}

HRESULT STDMETHODCALLTYPE InputPin::ReceiveMultiple(IMediaSample** samples, long count,
                                                    long* processed) {
  if (samples == nullptr || processed == nullptr) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  // Stops at the first result other than S_OK, including S_FALSE during a flush. For example,
  // S_FALSE on the third of five samples returns S_FALSE with processed 2; a count of 0 or less
  // returns S_OK with 0.
  for (long i = 0; i < count; ++i) {
    hr = Receive(samples[i]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE InputPin::ReceiveCanBlock() {
  return S_OK;  // Receive waits for output buffers
}

HRESULT InputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
  return filter_.CheckInputPinType(type);
}

HRESULT InputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  (void)type;
  return position < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;  // no preferred input types
}

void InputPin::Inactive() {
  runtimeError_.store(false, std::memory_order_relaxed);
  // The allocator is kept for the connection; it is only decommitted.
  if (allocator_ != nullptr) allocator_->Decommit();
}

HRESULT InputPin::CheckStreaming() const {
  OutputPin* output = filter_.Output();
  if (!IsConnected() || output == nullptr || !output->IsConnected()) return VFW_E_NOT_CONNECTED;
  // The checks run in this order, so a pin that is flushing reports S_FALSE even while an earlier
  // run-time error is still set.
  if (filter_.State() == State_Stopped) return VFW_E_WRONG_STATE;
  if (IsFlushing()) return S_FALSE;
  if (runtimeError_.load(std::memory_order_relaxed)) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT InputPin::AcceptSampleType(IMediaSample* sample) {
  AM_MEDIA_TYPE* type = nullptr;
  // A sample with no type of its own is accepted as it is.
  if (sample->GetMediaType(&type) != S_OK || type == nullptr) return S_OK;
  HRESULT hr = S_OK;
  // A type equal to the current one is not checked again. A different one must get S_OK from
  // CheckMediaType and then be taken by the filter's ChangeStreamType.
  if (!MediaTypesEqual(*type, CurrentType())) {
    hr = CheckMediaType(*type) == S_OK ? filter_.ChangeStreamType(*type) : VFW_E_INVALIDMEDIATYPE;
  }
  // The sample's type copy is freed on every path.
  DeleteMediaType(type);
  if (FAILED(hr)) {
    // Nothing more can be made of this stream until the next stop.
    runtimeError_.store(true, std::memory_order_relaxed);
    filter_.NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
  }
  return hr;
}

}  // namespace velmora::win
