/*
 * Wraps DirectShow samples for the portable streaming code: SampleBuffer forwards each
 * IMediaBuffer call to the IMediaSample it points at, and OutputPort lends out up to two such
 * wrappers filled from the output pin's allocator. A slot is free while its sample is null.
 * GetDeliveryBuffer fills one, Deliver passes its sample to the pin, and ReleaseBuffer or the
 * destructor drops the sample's reference.
 */
#include "sample_adapter.h"

#include "output_pin.h"
#include "transform_filter.h"

namespace velmora::win {

HRESULT SampleBuffer::GetTime(MediaTime* start, MediaTime* stop) {
  REFERENCE_TIME s = 0;
  REFERENCE_TIME e = 0;
  const HRESULT hr = sample_->GetTime(&s, &e);
  // VFW_S_NO_STOP_TIME still gives both: the stop is made start + 1.
  if (FAILED(hr)) return hr;
  *start = s;
  *stop = e;
  return S_OK;
}

// A missing start or stop clears the sample's times rather than setting half of them.
HRESULT SampleBuffer::SetTime(const MediaTime* start, const MediaTime* stop) {
  if (start == nullptr || stop == nullptr) return sample_->SetTime(nullptr, nullptr);
  REFERENCE_TIME s = *start;
  REFERENCE_TIME e = *stop;
  return sample_->SetTime(&s, &e);
}

HRESULT SampleBuffer::GetMediaTime(MediaTime* start, MediaTime* stop) {
  LONGLONG s = 0;
  LONGLONG e = 0;
  const HRESULT hr = sample_->GetMediaTime(&s, &e);
  if (FAILED(hr)) return hr;
  *start = s;
  *stop = e;
  return S_OK;
}

HRESULT SampleBuffer::SetMediaTime(const MediaTime* start, const MediaTime* stop) {
  if (start == nullptr || stop == nullptr) return sample_->SetMediaTime(nullptr, nullptr);
  LONGLONG s = *start;
  LONGLONG e = *stop;
  return sample_->SetMediaTime(&s, &e);
}

bool SampleBuffer::IsSyncPoint() {
  return sample_->IsSyncPoint() == S_OK;
}
HRESULT SampleBuffer::SetSyncPoint(bool syncPoint) {
  return sample_->SetSyncPoint(syncPoint ? TRUE : FALSE);
}
bool SampleBuffer::IsDiscontinuity() {
  return sample_->IsDiscontinuity() == S_OK;
}
HRESULT SampleBuffer::SetDiscontinuity(bool discontinuity) {
  return sample_->SetDiscontinuity(discontinuity ? TRUE : FALSE);
}

std::uint8_t* SampleBuffer::Data() {
  BYTE* data = nullptr;
  // Null when the sample cannot give its pointer.
  return SUCCEEDED(sample_->GetPointer(&data)) ? data : nullptr;
}

std::int32_t SampleBuffer::Size() {
  return sample_->GetSize();
}
std::int32_t SampleBuffer::ActualDataLength() {
  return sample_->GetActualDataLength();
}
HRESULT SampleBuffer::SetActualDataLength(std::int32_t length) {
  return sample_->SetActualDataLength(length);
}

// Releases samples the loops took but never released.
OutputPort::~OutputPort() {
  for (SampleBuffer& slot : slots_) {
    if (slot.Sample() != nullptr) slot.Sample()->Release();
  }
}

HRESULT OutputPort::GetDeliveryBuffer(IMediaBuffer** sample, const MediaTime* start,
                                      const MediaTime* stop) {
  *sample = nullptr;
  // Refused while the filter flushes, before any slot or allocator call.
  if (filter_.IsFlushing()) return VFW_E_WRONG_STATE;
  SampleBuffer* slot = Find(nullptr);
  // Both slots are busy; no sample has been requested.
  if (slot == nullptr) return E_OUTOFMEMORY;
  REFERENCE_TIME s = start != nullptr ? *start : 0;
  REFERENCE_TIME e = stop != nullptr ? *stop : 0;
  // Times reach the allocator only when both are given; the zero defaults are never passed.
  const bool timed = start != nullptr && stop != nullptr;
  IMediaSample* media = nullptr;
  const HRESULT hr = pin_.GetDeliveryBuffer(&media, timed ? &s : nullptr, timed ? &e : nullptr, 0);
  if (FAILED(hr)) return hr;
  slot->Attach(media);
  *sample = slot;
  return S_OK;
}

HRESULT OutputPort::Deliver(IMediaBuffer* sample) {
  SampleBuffer* slot = Find(sample);
  // Besides its own slots, only the buffer given to AllowDelivery may be delivered; anything else
  // is E_INVALIDARG.
  if (slot == nullptr && input_ != nullptr && sample == input_) slot = input_;
  // Delivery leaves the slot holding its sample; the reference is dropped by ReleaseBuffer.
  return slot != nullptr ? pin_.Deliver(slot->Sample()) : E_INVALIDARG;
}

void OutputPort::ReleaseBuffer(IMediaBuffer* sample) {
  SampleBuffer* slot = Find(sample);
  if (slot == nullptr || slot->Sample() == nullptr) return;
  slot->Sample()->Release();
  slot->Attach(nullptr);
}

HRESULT OutputPort::DeliverEndOfStream() {
  return pin_.DeliverEndOfStream();
}

SampleBuffer* OutputPort::Find(IMediaBuffer* buffer) {
  for (SampleBuffer& slot : slots_) {
    // Null asks for a free slot; any other buffer matches a slot by address.
    if (buffer == nullptr ? slot.Sample() == nullptr : buffer == &slot) return &slot;
  }
  return nullptr;
}

}  // namespace velmora::win
