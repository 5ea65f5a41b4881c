/*
 * Implements the IBaseFilter side shared by the host's one-pin filters, plus two helpers their
 * pins use to describe themselves. SimpleFilter keeps the reference count, the state, the clock
 * and the graph, and reads and writes them under lock_. Derived filters supply QueryInterface,
 * Stop and Pause, and own the pin whose address the constructor receives. EnumPins returns a
 * OnePinEnumerator that holds a reference on the filter, so the pin it yields stays valid for as
 * long as the enumerator exists. Run sends a stopped filter through the derived Pause first, so a
 * filter started straight from stopped still does Pause's start-up work.
 */
#include "simple_filter.h"

#include <cstring>
#include <cwchar>

namespace velmora::host {

namespace {

// Walks a list that has exactly one pin: position 0 is before the pin and position 1 is past it.
class OnePinEnumerator final : public IEnumPins {
 public:
  OnePinEnumerator(IBaseFilter* owner, IPin* pin, ULONG position)
      : owner_(owner), pin_(pin), position_(position) {
    // The pin is a member of the owning filter, so holding a reference on the owner keeps pin_
    // valid while the enumerator lives.
    owner_->AddRef();
  }
  ~OnePinEnumerator() { owner_->Release(); }
  OnePinEnumerator(const OnePinEnumerator&) = delete;
  OnePinEnumerator& operator=(const OnePinEnumerator&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumPins) return E_NOINTERFACE;
    *out = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Returns at most one pin. For example, Next(2) at position 0 yields one pin and S_FALSE, and
  // any later Next(1) yields none and S_FALSE until Reset.
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override {
    if (pins == nullptr) return E_POINTER;
    ULONG n = 0;
    if (count > 0 && position_ == 0) {
      pins[0] = pin_;
      pin_->AddRef();
      position_ = 1;
      n = 1;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const ULONG before = position_;
    // Clamps the position at 1. Skip(2) from position 0 moves to 1 and returns S_FALSE, because 0
    // + 2 > 1.
    position_ = position_ + count > 1 ? 1 : position_ + count;
    return before + count <= 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumPins** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new OnePinEnumerator(owner_, pin_, position_);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  IBaseFilter* owner_;
  IPin* pin_;
  ULONG position_;
};

}  // namespace

SimpleFilter::SimpleFilter(const CLSID& clsid, const wchar_t* name, IPin* pin,
                           const wchar_t* pinName)
    : clsid_(clsid), name_(name), pin_(pin), pinName_(pinName) {}

SimpleFilter::~SimpleFilter() {
  if (clock_ != nullptr) clock_->Release();
}

bool SimpleFilter::IsFilterInterface(REFIID iid) {
  return iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter ||
         iid == IID_IBaseFilter;
}

STDMETHODIMP_(ULONG) SimpleFilter::AddRef() {
  return ++refs_;
}

// Deletes the object when the count reaches zero. The virtual destructor runs the derived filter's
// cleanup first.
STDMETHODIMP_(ULONG) SimpleFilter::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP SimpleFilter::GetClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

// The start time is not used. A filter already paused or running only has its state set to
// running.
STDMETHODIMP SimpleFilter::Run(REFERENCE_TIME) {
  FILTER_STATE current = State_Stopped;
  GetState(0, &current);
  if (current == State_Stopped) {
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  std::lock_guard lock(lock_);
  state_ = State_Running;
  return S_OK;
}

STDMETHODIMP SimpleFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  *state = state_;
  return S_OK;
}

// Takes the new clock's reference before releasing the old one, so setting the same clock twice
// never frees it in between.
STDMETHODIMP SimpleFilter::SetSyncSource(IReferenceClock* clock) {
  std::lock_guard lock(lock_);
  if (clock != nullptr) clock->AddRef();
  if (clock_ != nullptr) clock_->Release();
  clock_ = clock;
  return S_OK;
}

STDMETHODIMP SimpleFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  *clock = clock_;
  if (clock_ != nullptr) clock_->AddRef();
  return S_OK;
}

STDMETHODIMP SimpleFilter::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  *pins = new OnePinEnumerator(this, pin_, 0);
  return S_OK;
}

STDMETHODIMP SimpleFilter::FindPin(LPCWSTR id, IPin** pin) {
  if (id == nullptr || pin == nullptr) return E_POINTER;
  *pin = nullptr;
  // Matches only the exact name given at construction; wcscmp compares case for case.
  if (wcscmp(id, pinName_) != 0) return VFW_E_NOT_FOUND;
  *pin = pin_;
  pin_->AddRef();
  return S_OK;
}

STDMETHODIMP SimpleFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  std::lock_guard lock(lock_);
  // The graph is handed out with a reference added for the caller, although the filter's own
  // graph_ pointer holds no reference.
  wcscpy(info->achName, name_);
  info->pGraph = graph_;
  if (graph_ != nullptr) graph_->AddRef();
  return S_OK;
}

// Stores the graph without AddRef; a null graph means the filter has left. The name argument is
// ignored, so QueryFilterInfo always reports the constructor's name.
STDMETHODIMP SimpleFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR) {
  std::lock_guard lock(lock_);
  graph_ = graph;
  return S_OK;
}

STDMETHODIMP SimpleFilter::QueryVendorInfo(LPWSTR*) {
  return E_NOTIMPL;
}

// Adds a filter reference for the caller. The name is cut to MAX_PIN_NAME - 1 characters and is
// always terminated.
HRESULT FillPinInfo(PIN_INFO* info, IBaseFilter* filter, PIN_DIRECTION direction,
                    const wchar_t* name) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = filter;
  filter->AddRef();
  info->dir = direction;
  wcsncpy(info->achName, name, MAX_PIN_NAME - 1);
  info->achName[MAX_PIN_NAME - 1] = L'\0';
  return S_OK;
}

// The copy comes from CoTaskMemAlloc, so the caller frees it with CoTaskMemFree. The byte count
// includes the terminating null.
HRESULT CopyPinId(LPWSTR* id, const wchar_t* name) {
  if (id == nullptr) return E_POINTER;
  const std::size_t bytes = (wcslen(name) + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*id == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*id, name, bytes);
  return S_OK;
}

}  // namespace velmora::host
