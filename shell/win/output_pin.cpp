/*
 * Implements the transform filter's output pin: it connects downstream, settles an allocator and
 * pushes samples and stream notices to the connected input pin. Connect takes the filter lock and
 * needs a stopped filter and a connected input, since each candidate type is checked against the
 * input's current type. AttemptConnection records the peer, tells the filter and lets the peer
 * accept, then keeps the peer's IMemInputPin and an allocator. Every failure goes through Unwind,
 * whose ReleaseTransport the destructor also uses. Active and Inactive commit and decommit that
 * allocator.
 */
#include "output_pin.h"

#include <mutex>

#include "shell/com_ptr.h"
#include "input_pin.h"
#include "transform_filter.h"

namespace velmora::win {

// seeking_ gets the input pin so position and seeking calls can be answered by whatever is
// connected upstream of this filter.
OutputPin::OutputPin(TransformFilter& filter, InputPin& input)
    : BasePin(filter, L"Output", PINDIR_OUTPUT), input_(input), seeking_(*this, input) {}

OutputPin::~OutputPin() {
  // The filter is already half destroyed: let go without telling it.
  ReleaseTransport();
}

// IDispatch is served by the IMediaPosition view because that interface derives from IDispatch;
// every success adds a reference to the pin itself, which seeking_ also counts against.
HRESULT STDMETHODCALLTYPE OutputPin::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) {
    *object = static_cast<IPin*>(this);
  } else if (IsEqualIID(iid, IID_IMediaSeeking)) {
    *object = static_cast<IMediaSeeking*>(&seeking_);
  } else if (IsEqualIID(iid, IID_IMediaPosition) || IsEqualIID(iid, IID_IDispatch)) {
    *object = static_cast<IMediaPosition*>(&seeking_);
  } else if (IsEqualIID(iid, IID_IQualityControl)) {
    *object = static_cast<IQualityControl*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OutputPin::Connect(IPin* peer, const AM_MEDIA_TYPE* type) {
  if (peer == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.FilterLock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Every output type follows from the input's.
  if (!input_.IsConnected()) return E_UNEXPECTED;
  PIN_DIRECTION direction;
  if (FAILED(peer->QueryDirection(&direction)) || direction != PINDIR_INPUT) {
    return VFW_E_INVALID_DIRECTION;
  }

  // A complete type gets a single attempt and no fallback; a null or partial one becomes a filter
  // over the enumerated types.
  if (type != nullptr && !IsPartiallySpecified(*type)) return AttemptConnection(peer, *type);

  // The peer's own types are tried first; if none connects, the pin's own enumeration is tried
  // with the same pattern.
  ComPtr<IEnumMediaTypes> types;
  if (SUCCEEDED(peer->EnumMediaTypes(types.Put())) && types &&
      SUCCEEDED(TryTypes(peer, types.Get(), type))) {
    return S_OK;
  }
  if (SUCCEEDED(EnumMediaTypes(types.Put())) && SUCCEEDED(TryTypes(peer, types.Get(), type))) {
    return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT OutputPin::TryTypes(IPin* peer, IEnumMediaTypes* types, const AM_MEDIA_TYPE* pattern) {
  for (;;) {
    AM_MEDIA_TYPE* type = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &type, &fetched) != S_OK || fetched != 1 || type == nullptr) break;
    const bool wanted = pattern == nullptr || MatchesPartialType(*type, *pattern);
    const HRESULT hr = wanted ? AttemptConnection(peer, *type) : VFW_E_TYPE_NOT_ACCEPTED;
    // Freed on every path, the accepted type included.
    DeleteMediaType(type);
    if (SUCCEEDED(hr)) return S_OK;
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT OutputPin::AttemptConnection(IPin* peer, const AM_MEDIA_TYPE& type) {
  // Rejected before touching the peer; the candidate is judged against the input's current type,
  // so the input must be connected.
  if (CheckMediaType(type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  ComPtr<IMemInputPin> memory;
  // Samples go through IMemInputPin, so a peer without it is refused before any state changes.
  if (FAILED(peer->QueryInterface(IID_IMemInputPin, memory.PutVoid()))) return E_NOINTERFACE;

  HRESULT hr = SetConnection(peer, type);
  if (FAILED(hr)) return hr;
  hr = filter_.SetMediaType(PINDIR_OUTPUT, type);
  // The filter learns the output type before the peer accepts it; if either refuses, Unwind undoes
  // SetConnection.
  if (SUCCEEDED(hr)) hr = peer->ReceiveConnection(static_cast<IPin*>(this), &type);
  if (FAILED(hr)) {
    Unwind();
    return hr;
  }
  peerInput_ = memory.Detach();
  hr = DecideAllocator(peerInput_);
  if (SUCCEEDED(hr)) hr = filter_.CompleteConnect(PINDIR_OUTPUT, peer);
  if (FAILED(hr)) {
    // Here the peer has already accepted, so it is told to drop its side too before this pin
    // unwinds.
    peer->Disconnect();
    Unwind();
    return hr;
  }
  return S_OK;
}

// Tries downstream's allocator, then a new system memory allocator; each gets the same
// requirements, is sized by the filter, and is offered to the peer as writable (FALSE is the
// read-only flag).
HRESULT OutputPin::DecideAllocator(IMemInputPin* pin) {
  ALLOCATOR_PROPERTIES wanted{};
  pin->GetAllocatorRequirements(&wanted);  // a pin without requirements leaves them zero
  // An alignment of 0 is raised to 1, so a pin that leaves the requirements zero still passes a
  // usable request to DecideBufferSize.
  if (wanted.cbAlign == 0) wanted.cbAlign = 1;

  // Downstream's own allocator first, then the system's memory allocator.
  ComPtr<IMemAllocator> allocator;
  HRESULT hr = pin->GetAllocator(allocator.Put());
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 1) {
      hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                            allocator.PutVoid());
    }
    if (FAILED(hr) || !allocator) continue;
    ALLOCATOR_PROPERTIES request = wanted;
    hr = filter_.DecideBufferSize(allocator.Get(), &request);
    if (SUCCEEDED(hr)) hr = pin->NotifyAllocator(allocator.Get(), FALSE);
    if (SUCCEEDED(hr)) {
      allocator_ = allocator.Detach();
      return S_OK;
    }
  }
  return FAILED(hr) ? hr : E_FAIL;
}

// BreakConnect is called only while the pin counts as connected; then the transport, the pending
// type flag and the recorded connection are cleared.
void OutputPin::Unwind() {
  if (IsConnected()) filter_.BreakConnect(PINDIR_OUTPUT);
  ReleaseTransport();
  typeChanged_.store(false, std::memory_order_relaxed);
  ClearConnection();
}

void OutputPin::ReleaseTransport() {
  if (allocator_ != nullptr) {
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (peerInput_ != nullptr) {
    peerInput_->Release();
    peerInput_ = nullptr;
  }
}

HRESULT STDMETHODCALLTYPE OutputPin::ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type) {
  if (peer == nullptr || type == nullptr) return E_POINTER;
  return E_UNEXPECTED;  // an output pin makes its connections itself
}

HRESULT STDMETHODCALLTYPE OutputPin::Disconnect() {
  std::lock_guard lock(filter_.FilterLock());
  if (filter_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!IsConnected()) return S_FALSE;
  Unwind();
  return S_OK;
}

// Stream notices travel downstream only; an output pin receives none.
HRESULT STDMETHODCALLTYPE OutputPin::EndOfStream() {
  return E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE OutputPin::BeginFlush() {
  return E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE OutputPin::EndFlush() {
  return E_UNEXPECTED;
}
HRESULT STDMETHODCALLTYPE OutputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return S_OK;
}

// A sink set by SetSink takes the message; otherwise it goes to the IQualityControl of the pin
// feeding the input, and the filter is named as sender whatever self says.
HRESULT STDMETHODCALLTYPE OutputPin::Notify(IBaseFilter* self, Quality quality) {
  (void)self;
  if (qualitySink_ != nullptr) return qualitySink_->Notify(&filter_, quality);
  ComPtr<IPin> upstream;
  if (FAILED(input_.ConnectedTo(upstream.Put())) || !upstream) return VFW_E_NOT_FOUND;
  ComPtr<IQualityControl> control;
  if (FAILED(upstream->QueryInterface(IID_IQualityControl, control.PutVoid())) || !control) {
    return VFW_E_NOT_FOUND;
  }
  return control->Notify(&filter_, quality);
}

HRESULT STDMETHODCALLTYPE OutputPin::SetSink(IQualityControl* sink) {
  qualitySink_ = sink;
  return S_OK;
}

HRESULT OutputPin::CheckMediaType(const AM_MEDIA_TYPE& type) {
  if (!input_.IsConnected()) return VFW_E_NOT_CONNECTED;
  return filter_.CheckTransform(input_.CurrentType(), type);
}

HRESULT OutputPin::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  return filter_.GetMediaType(position, type);
}

HRESULT OutputPin::Active() {
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->Commit();
}

void OutputPin::Inactive() {
  if (allocator_ != nullptr) allocator_->Decommit();
}

HRESULT OutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                     REFERENCE_TIME* stop, DWORD flags) {
  if (allocator_ == nullptr) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(sample, start, stop, flags);
}

// While typeChanged_ is set, each sample without a type of its own is stamped with the current
// one, until downstream accepts a sample.
HRESULT OutputPin::Deliver(IMediaSample* sample) {
  if (peerInput_ == nullptr) return VFW_E_NOT_CONNECTED;
  if (typeChanged_.load(std::memory_order_relaxed)) {
    AM_MEDIA_TYPE* carried = nullptr;
    if (sample->GetMediaType(&carried) == S_OK && carried != nullptr) {
      DeleteMediaType(carried);  // the sample brings its own
    } else {
      sample->SetMediaType(const_cast<AM_MEDIA_TYPE*>(&CurrentType()));
    }
  }
  const HRESULT hr = peerInput_->Receive(sample);
  // Once a sample with the new type got through, the change is known.
  if (SUCCEEDED(hr)) typeChanged_.store(false, std::memory_order_relaxed);
  return hr;
}

HRESULT OutputPin::DeliverEndOfStream() {
  IPin* peer = Peer();
  return peer != nullptr ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverBeginFlush() {
  IPin* peer = Peer();
  return peer != nullptr ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverEndFlush() {
  IPin* peer = Peer();
  return peer != nullptr ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* peer = Peer();
  return peer != nullptr ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// The flag is set only after ReplaceType succeeds, so a refused type leaves delivery as it was.
HRESULT OutputPin::ChangeStreamType(const AM_MEDIA_TYPE& type) {
  const HRESULT hr = ReplaceType(type);
  if (FAILED(hr)) return hr;
  typeChanged_.store(true, std::memory_order_relaxed);
  return filter_.SetMediaType(PINDIR_OUTPUT, type);
}

}  // namespace velmora::win
