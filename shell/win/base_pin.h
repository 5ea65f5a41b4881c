// What the input and the output pin share: identity, the connection with its
// media type, and the queries about both. A pin lives as long as its filter
// and counts its references on it.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>

#include "media_type.h"

namespace velmora::win {

class TransformFilter;

class BasePin : public IPin {
 public:
  BasePin(TransformFilter& filter, const wchar_t* name, PIN_DIRECTION direction);
  virtual ~BasePin();
  BasePin(const BasePin&) = delete;
  BasePin& operator=(const BasePin&) = delete;

  // IUnknown: the filter's count.
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IPin, the parts common to both directions.
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** pins, ULONG* count) override;

  // This pin's check of a type: S_OK to accept.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& type) = 0;
  // The types EnumMediaTypes lists: S_OK, VFW_S_NO_MORE_ITEMS past the end,
  // or an error when there is nothing to list.
  virtual HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) = 0;

  const wchar_t* Name() const { return name_; }
  bool IsConnected() const { return peer_.load(std::memory_order_acquire) != nullptr; }
  // The connection's type; meaningful while connected.
  const AM_MEDIA_TYPE& CurrentType() const { return type_.Get(); }
  TransformFilter& Filter() { return filter_; }

 protected:
  // Keeps a reference on the peer and a copy of the type.
  HRESULT SetConnection(IPin* peer, const AM_MEDIA_TYPE& type);
  void ClearConnection();
  // The peer without a reference: valid while the connection holds.
  IPin* Peer() const { return peer_.load(std::memory_order_acquire); }
  HRESULT ReplaceType(const AM_MEDIA_TYPE& type) { return type_.Set(type); }

  TransformFilter& filter_;

 private:
  const wchar_t* const name_;
  const PIN_DIRECTION direction_;
  // Read without the filter's lock by the streaming thread and by position
  // queries; written only while the filter is stopped.
  std::atomic<IPin*> peer_{nullptr};
  MediaType type_;
};

}  // namespace velmora::win
