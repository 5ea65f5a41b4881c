// What the console host's own one-pin filters have in common: the reference
// count, the lock and state, the graph and clock they are given, the class
// id and display name, and the lookup of their single pin. A filter adds its
// pin, Stop and Pause, and whatever interfaces beyond IBaseFilter it offers.
#pragma once

#include <dshow.h>
#include <windows.h>

#include <atomic>
#include <mutex>

namespace velmora::host {

class SimpleFilter : public IBaseFilter {
 public:
  SimpleFilter(const SimpleFilter&) = delete;
  SimpleFilter& operator=(const SimpleFilter&) = delete;

  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeout, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

 protected:
  // pin is the filter's single pin, a member of the derived filter (only its
  // address is kept here); pinName is what FindPin answers to.
  SimpleFilter(const CLSID& clsid, const wchar_t* name, IPin* pin, const wchar_t* pinName);
  virtual ~SimpleFilter();

  // True for the interfaces every filter answers with its IBaseFilter.
  static bool IsFilterInterface(REFIID iid);

  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  FILTER_STATE state_ = State_Stopped;
  IFilterGraph* graph_ = nullptr;  // not counted
  IReferenceClock* clock_ = nullptr;

 private:
  const CLSID clsid_;
  const wchar_t* name_;
  IPin* pin_;
  const wchar_t* pinName_;
};

// The answers every single-pin filter's pin gives about itself.
HRESULT FillPinInfo(PIN_INFO* info, IBaseFilter* filter, PIN_DIRECTION direction,
                    const wchar_t* name);
HRESULT CopyPinId(LPWSTR* id, const wchar_t* name);

}  // namespace velmora::host
