// What the test source and the test sink share: a small IBaseFilter with
// its state, clock and graph, a pin base with the connection bookkeeping,
// and the pin and media type enumerators. Pins live inside their filter
// and count references on it.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "shell/com_ptr.h"
#include "tools/dshow_kit/media_type.h"

namespace velmora::dshow_kit {

class TestFilterBase;

class TestPinBase : public IPin {
 public:
  TestPinBase(TestFilterBase& filter, PIN_DIRECTION direction, const wchar_t* name);
  virtual ~TestPinBase() = default;
  TestPinBase(const TestPinBase&) = delete;
  TestPinBase& operator=(const TestPinBase&) = delete;

  // IUnknown: references go to the filter.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  // IPin, the parts every pin shares.
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;

  bool IsConnected() const;
  ComPtr<IPin> Peer() const;
  MediaType ConnectedType() const;

 protected:
  // Types the pin enumerates.
  virtual std::vector<MediaType> PreferredTypes() const = 0;
  // Extra interfaces of the pin (IMemInputPin, IMediaSeeking).
  virtual HRESULT QueryExtra(REFIID iid, void** out);

  void SetConnection(IPin* peer, const AM_MEDIA_TYPE& type);
  void ClearConnection();

  TestFilterBase& filter_;
  const PIN_DIRECTION direction_;
  const std::wstring name_;
  mutable std::mutex connectionLock_;
  ComPtr<IPin> peer_;
  MediaType type_;
};

class TestFilterBase : public IBaseFilter {
 public:
  explicit TestFilterBase(const wchar_t* name, const CLSID& clsid);
  virtual ~TestFilterBase();
  TestFilterBase(const TestFilterBase&) = delete;
  TestFilterBase& operator=(const TestFilterBase&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetClassID(CLSID* clsid) override;

  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;

  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

  FILTER_STATE State() const;
  // The graph's event sink, when the filter is in a graph that has one.
  ComPtr<IMediaEventSink> EventSink() const;
  ULONG References() const { return refs_.load(); }

 protected:
  virtual std::vector<IPin*> Pins() = 0;
  // Stopped to paused (or running): commit allocators.
  virtual HRESULT OnActivate() { return S_OK; }
  // Back to stopped: decommit.
  virtual void OnDeactivate() {}
  virtual HRESULT QueryExtra(REFIID iid, void** out);

 private:
  std::atomic<ULONG> refs_{1};
  const CLSID clsid_;
  mutable std::mutex stateLock_;
  FILTER_STATE state_ = State_Stopped;
  ComPtr<IReferenceClock> clock_;
  IFilterGraph* graph_ = nullptr;  // not counted, as filters keep their graph
  std::wstring name_;
};

class PinEnumerator final : public IEnumPins {
 public:
  PinEnumerator(IBaseFilter* owner, std::vector<IPin*> pins, ULONG position = 0);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumPins** clone) override;

 private:
  std::atomic<ULONG> refs_{1};
  ComPtr<IBaseFilter> owner_;
  std::vector<IPin*> pins_;
  ULONG position_;
};

class TypeEnumerator final : public IEnumMediaTypes {
 public:
  TypeEnumerator(IPin* owner, std::vector<MediaType> types, ULONG position = 0);
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** clone) override;

 private:
  std::atomic<ULONG> refs_{1};
  ComPtr<IPin> owner_;
  std::vector<MediaType> types_;
  ULONG position_;
};

// Task-memory copy of a wide string, as QueryId and QueryVendorInfo return.
LPWSTR TaskString(const std::wstring& text);

}  // namespace velmora::dshow_kit
