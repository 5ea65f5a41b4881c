/*
 * Implements the COM plumbing the test filters share. The filter counts its own references, keeps
 * its state, clock, graph and name under one lock, and calls OnActivate or OnDeactivate when it
 * leaves or returns to stopped. Every pin sends its references to its filter, so a reference to a
 * pin keeps the whole filter alive; the pin's peer and connection type sit under a second, per-pin
 * lock, and only SetConnection and ClearConnection write them. The pin and type enumerators each
 * copy the list they walk when they are created, so later changes to Pins() or PreferredTypes() do
 * not reach an enumerator that already exists.
 */
#include "tools/dshow_kit/filter_base.h"

#include <cstring>
#include <cwchar>

namespace velmora::dshow_kit {

// The size counts the terminator, so "In" takes (2 + 1) × 2 = 6 bytes on Windows. On allocation
// failure the result is null; otherwise the caller owns it and frees it with CoTaskMemFree.
LPWSTR TaskString(const std::wstring& text) {
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (copy != nullptr) std::memcpy(copy, text.c_str(), bytes);
  return copy;
}

// ---- pins ---------------------------------------------------------------

TestPinBase::TestPinBase(TestFilterBase& filter, PIN_DIRECTION direction, const wchar_t* name)
    : filter_(filter), direction_(direction), name_(name) {}

// The out pointer is cleared before the interface checks, so a failed query always leaves it null,
// as COM requires.
STDMETHODIMP TestPinBase::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *out = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  // Derived pins answer their other interfaces here; the base version refuses them all.
  return QueryExtra(iid, out);
}

HRESULT TestPinBase::QueryExtra(REFIID, void**) {
  return E_NOINTERFACE;
}

// The pin has no count of its own: AddRef and Release act on the filter's count, and the pin is
// freed along with the filter.
STDMETHODIMP_(ULONG) TestPinBase::AddRef() {
  return filter_.AddRef();
}
STDMETHODIMP_(ULONG) TestPinBase::Release() {
  return filter_.Release();
}

// The lock makes the peer read consistent with a concurrent SetConnection or ClearConnection.
STDMETHODIMP TestPinBase::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  std::lock_guard lock(connectionLock_);
  *pin = nullptr;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  *pin = peer_.Get();
  (*pin)->AddRef();
  return S_OK;
}

STDMETHODIMP TestPinBase::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  std::lock_guard lock(connectionLock_);
  // The struct is zeroed before the connection check, so a caller that gets VFW_E_NOT_CONNECTED
  // still has nothing to free; on success the caller owns the copied format block and any pUnk
  // reference.
  std::memset(type, 0, sizeof *type);
  if (!peer_) return VFW_E_NOT_CONNECTED;
  return CopyMediaType(type_.Get(), type);
}

STDMETHODIMP TestPinBase::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  // The filter pointer is handed out with a reference the caller must release.
  info->pFilter = &filter_;
  filter_.AddRef();
  info->dir = direction_;
  // Names longer than MAX_PIN_NAME - 1 characters are cut off, and the last slot is always set to
  // the terminator.
  wcsncpy(info->achName, name_.c_str(), MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = L'\0';
  return S_OK;
}

STDMETHODIMP TestPinBase::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

STDMETHODIMP TestPinBase::QueryId(LPWSTR* id) {
  if (id == nullptr) return E_POINTER;
  *id = TaskString(name_);
  return *id != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP TestPinBase::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = new TypeEnumerator(this, PreferredTypes());
  return S_OK;
}

STDMETHODIMP TestPinBase::QueryInternalConnections(IPin**, ULONG*) {
  return E_NOTIMPL;
}

bool TestPinBase::IsConnected() const {
  std::lock_guard lock(connectionLock_);
  return static_cast<bool>(peer_);
}

ComPtr<IPin> TestPinBase::Peer() const {
  std::lock_guard lock(connectionLock_);
  return peer_;
}

MediaType TestPinBase::ConnectedType() const {
  std::lock_guard lock(connectionLock_);
  return type_;
}

void TestPinBase::SetConnection(IPin* peer, const AM_MEDIA_TYPE& type) {
  std::lock_guard lock(connectionLock_);
  peer_ = ComPtr<IPin>(peer);
  // The MediaType constructor deep-copies the format block, so the caller's AM_MEDIA_TYPE can be
  // freed right after this returns.
  type_ = MediaType(type);
}

void TestPinBase::ClearConnection() {
  std::lock_guard lock(connectionLock_);
  peer_.Reset();
  // A default MediaType is all zeros, so the disconnected pin holds no format block.
  type_ = MediaType();
}

// ---- filter -------------------------------------------------------------

TestFilterBase::TestFilterBase(const wchar_t* name, const CLSID& clsid)
    : clsid_(clsid), name_(name) {}

TestFilterBase::~TestFilterBase() = default;

STDMETHODIMP TestFilterBase::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter ||
      iid == IID_IBaseFilter) {
    *out = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  return QueryExtra(iid, out);
}

HRESULT TestFilterBase::QueryExtra(REFIID, void**) {
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TestFilterBase::AddRef() {
  // The count starts at 1 when the filter is constructed, so the creator owns the first reference.
  return ++refs_;
}

STDMETHODIMP_(ULONG) TestFilterBase::Release() {
  const ULONG left = --refs_;
  // The filter, and with it every pin it holds, is deleted when the last reference goes, whether
  // that reference was taken on the filter or on a pin.
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP TestFilterBase::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

STDMETHODIMP TestFilterBase::Stop() {
  bool wasActive;
  {
    std::lock_guard lock(stateLock_);
    // OnDeactivate runs only on a real change from paused or running to stopped, so a second Stop
    // does not decommit twice. It is called after the lock is released.
    wasActive = state_ != State_Stopped;
    state_ = State_Stopped;
  }
  if (wasActive) OnDeactivate();
  return S_OK;
}

STDMETHODIMP TestFilterBase::Pause() {
  bool activate;
  {
    std::lock_guard lock(stateLock_);
    // Only stopped to paused calls OnActivate; paused to paused leaves everything as it is.
    activate = state_ == State_Stopped;
  }
  if (activate) {
    const HRESULT hr = OnActivate();
    // When activation fails the state stays stopped and the error goes back to the graph.
    if (FAILED(hr)) return hr;
  }
  std::lock_guard lock(stateLock_);
  state_ = State_Paused;
  return S_OK;
}

STDMETHODIMP TestFilterBase::Run(REFERENCE_TIME) {
  bool activate;
  {
    std::lock_guard lock(stateLock_);
    // Run from stopped activates just as Pause does; from paused it only changes the state. The
    // start time is not kept.
    activate = state_ == State_Stopped;
  }
  if (activate) {
    const HRESULT hr = OnActivate();
    if (FAILED(hr)) return hr;
  }
  std::lock_guard lock(stateLock_);
  state_ = State_Running;
  return S_OK;
}

// The state is never intermediate, so the timeout is ignored and the answer is always S_OK.
STDMETHODIMP TestFilterBase::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  std::lock_guard lock(stateLock_);
  *state = state_;
  return S_OK;
}

STDMETHODIMP TestFilterBase::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard lock(stateLock_);
  // A null clock clears the sync source.
  clock_ = ComPtr<IReferenceClock>(clock);
  return S_OK;
}

STDMETHODIMP TestFilterBase::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  std::lock_guard lock(stateLock_);
  *clock = clock_.Get();
  if (*clock != nullptr) (*clock)->AddRef();
  return S_OK;
}

STDMETHODIMP TestFilterBase::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  *pins = new PinEnumerator(this, Pins());
  return S_OK;
}

STDMETHODIMP TestFilterBase::FindPin(LPCWSTR id, IPin** pin) {
  if (id == nullptr || pin == nullptr) return E_POINTER;
  *pin = nullptr;
  for (IPin* candidate : Pins()) {
    LPWSTR candidateId = nullptr;
    if (SUCCEEDED(candidate->QueryId(&candidateId))) {
      // Each id is task memory from QueryId and is freed before the match is acted on; a pin whose
      // QueryId fails is skipped.
      const bool match = std::wcscmp(candidateId, id) == 0;
      CoTaskMemFree(candidateId);
      if (match) {
        *pin = candidate;
        candidate->AddRef();
        return S_OK;
      }
    }
  }
  // No pin has the id, or there are no pins.
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP TestFilterBase::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard lock(stateLock_);
  wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
  info->achName[MAX_FILTER_NAME - 1] = L'\0';
  // The graph pointer goes out with a reference, as callers of QueryFilterInfo release it, even
  // though the filter keeps it uncounted.
  info->pGraph = graph_;
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

STDMETHODIMP TestFilterBase::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  std::lock_guard lock(stateLock_);
  // A null graph means the filter is leaving its graph; from then on EventSink returns empty. A
  // null name keeps the current name.
  graph_ = graph;
  if (name != nullptr) name_ = name;
  return S_OK;
}

STDMETHODIMP TestFilterBase::QueryVendorInfo(LPWSTR*) {
  return E_NOTIMPL;
}

FILTER_STATE TestFilterBase::State() const {
  std::lock_guard lock(stateLock_);
  return state_;
}

ComPtr<IMediaEventSink> TestFilterBase::EventSink() const {
  std::lock_guard lock(stateLock_);
  ComPtr<IMediaEventSink> sink;
  // Asked for afresh on every call, so the result follows the current graph.
  if (graph_ != nullptr) graph_->QueryInterface(IID_IMediaEventSink, sink.PutVoid());
  return sink;
}

// ---- enumerators ----------------------------------------------------------

PinEnumerator::PinEnumerator(IBaseFilter* owner, std::vector<IPin*> pins, ULONG position)
    : owner_(owner), pins_(std::move(pins)), position_(position) {}

STDMETHODIMP PinEnumerator::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEnumPins) {
    *out = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PinEnumerator::AddRef() {
  return ++refs_;
}

STDMETHODIMP_(ULONG) PinEnumerator::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (pins == nullptr) return E_POINTER;
  // COM requires a fetched count when more than one item is asked for.
  if (count > 1 && fetched == nullptr) return E_INVALIDARG;
  ULONG n = 0;
  // Each pin handed out carries a new reference for the caller. With 2 pins and position 1,
  // Next(2) fills one slot, sets fetched to 1 and returns S_FALSE.
  while (n < count && position_ < pins_.size()) {
    pins[n] = pins_[position_++];
    pins[n]->AddRef();
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP PinEnumerator::Skip(ULONG count) {
  // position_ never passes the list size, so this difference cannot wrap below zero.
  const ULONG left = static_cast<ULONG>(pins_.size()) - position_;
  // Skipping past the end leaves the cursor at the end and reports S_FALSE, so a later Next
  // returns nothing.
  if (count > left) {
    position_ = static_cast<ULONG>(pins_.size());
    return S_FALSE;
  }
  position_ += count;
  return S_OK;
}

STDMETHODIMP PinEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

STDMETHODIMP PinEnumerator::Clone(IEnumPins** clone) {
  if (clone == nullptr) return E_POINTER;
  *clone = new PinEnumerator(owner_.Get(), pins_, position_);
  return S_OK;
}

TypeEnumerator::TypeEnumerator(IPin* owner, std::vector<MediaType> types, ULONG position)
    : owner_(owner), types_(std::move(types)), position_(position) {}

STDMETHODIMP TypeEnumerator::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
    *out = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TypeEnumerator::AddRef() {
  return ++refs_;
}

STDMETHODIMP_(ULONG) TypeEnumerator::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP TypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (types == nullptr) return E_POINTER;
  if (count > 1 && fetched == nullptr) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && position_ < types_.size()) {
    // Each entry is a new task-memory copy that the caller frees with FreeTaskMediaType.
    types[n] = types_[position_++].NewTaskCopy();
    // When a copy cannot be allocated, the loop stops and the shorter count is returned with
    // S_FALSE.
    if (types[n] == nullptr) break;
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP TypeEnumerator::Skip(ULONG count) {
  // As in PinEnumerator::Skip, position_ stays within the list, so this difference does not wrap.
  const ULONG left = static_cast<ULONG>(types_.size()) - position_;
  if (count > left) {
    position_ = static_cast<ULONG>(types_.size());
    return S_FALSE;
  }
  position_ += count;
  return S_OK;
}

STDMETHODIMP TypeEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

STDMETHODIMP TypeEnumerator::Clone(IEnumMediaTypes** clone) {
  if (clone == nullptr) return E_POINTER;
  *clone = new TypeEnumerator(owner_.Get(), types_, position_);
  return S_OK;
}

}  // namespace velmora::dshow_kit
