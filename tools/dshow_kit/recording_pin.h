// A pin that records what reaches it, for tests that drive a filter's pins
// without a graph: the downstream peer of the filter under test or, made an
// output pin, its upstream peer (which quality messages reach). It belongs
// to no filter; its references are counted only so that a test can see
// none are left.
#pragma once

#include <dshow.h>
#include <mmreg.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/dshow_kit/media_type.h"

namespace velmora::dshow_kit {

// Records what reaches it. As an input pin it is the downstream peer; made
// an output pin it plays the upstream peer, which quality messages reach.
class RecordingPin final : public IPin, public IMemInputPin, public IQualityControl {
 public:
  // One record per Receive call, kept in arrival order in deliveries.
  struct Delivery {
    IMediaSample* sample = nullptr;  // for identity only: no reference is kept
    long length = 0;
    // typed, rate and channels are filled only when the sample carries a media type change.
    bool typed = false;
    DWORD rate = 0;
    WORD channels = 0;
    // Whether GetTime succeeded; start and stop stay 0 otherwise.
    bool timed = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // At most eight values copied from the start of the buffer: a 6-byte payload gives 3, a 7-byte
    // one also 3, and 100 bytes give 8.
    std::vector<std::int16_t> head;  // the first values, as 16-bit samples
  };

  // Gives back every sample still held, so their buffers return to their allocator.
  ~RecordingPin() { ReleaseHeld(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // IUnknown maps to the IPin base, so every interface shares the one refs counter.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPin)) {
      *object = static_cast<IPin*>(this);
    } else if (IsEqualIID(iid, IID_IMemInputPin)) {
      *object = static_cast<IMemInputPin*>(this);
    } else if (IsEqualIID(iid, IID_IQualityControl)) {
      *object = static_cast<IQualityControl*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  // Reaching zero frees nothing. With only the creator's reference left, refs reads 1.
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }

  // It never starts a connection: the filter's pin connects to it by calling ReceiveConnection.
  HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_UNEXPECTED; }
  // Takes any type without checks, keeps a reference on the peer and a deep copy of the type in
  // connected.
  HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* peer, const AM_MEDIA_TYPE* type) override {
    peer->AddRef();
    peer_ = peer;
    connected = MediaType(*type);
    return S_OK;
  }
  // Drops the peer and any allocator handed over by NotifyAllocator. Answers S_FALSE when there is
  // no peer.
  HRESULT STDMETHODCALLTYPE Disconnect() override {
    if (peer_ == nullptr) return S_FALSE;
    peer_->Release();
    peer_ = nullptr;
    if (allocator_ != nullptr) allocator_->Release();
    allocator_ = nullptr;
    return S_OK;
  }
  // *pin receives the peer even when it is null.
  HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override {
    *pin = peer_;
    if (peer_ == nullptr) return VFW_E_NOT_CONNECTED;
    peer_->AddRef();
    return S_OK;
  }
  // Before any connection this copies the default-constructed type.
  HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    return CopyMediaType(connected.Get(), type);
  }
  HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* answer) override {
    *answer = direction;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
  // Counts the call and keeps the proposed rate from the format block. acceptChanges alone decides
  // the answer.
  HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override {
    ++queryAccepts;
    lastQueryRate = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat)->nSamplesPerSec;
    return acceptChanges ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    ++endOfStreams;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    ++beginFlushes;
    // A flush releases every held sample and empties held_.
    ReleaseHeld();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    ++endFlushes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override {
    ++newSegments;
    return S_OK;
  }

  // It offers no allocator, so the upstream pin must bring its own and announce it through
  // NotifyAllocator.
  HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator**) override { return VFW_E_NO_ALLOCATOR; }
  // The new allocator is referenced before the old one is released, so passing the same allocator
  // again never drops it to zero.
  HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL) override {
    allocator->AddRef();
    if (allocator_ != nullptr) allocator_->Release();
    allocator_ = allocator;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    if (sample == nullptr) return E_POINTER;
    Delivery d;
    d.sample = sample;
    d.length = sample->GetActualDataLength();
    d.timed = SUCCEEDED(sample->GetTime(&d.start, &d.stop));
    BYTE* data = nullptr;
    // When there is no data pointer, head stays empty.
    if (SUCCEEDED(sample->GetPointer(&data)) && data != nullptr) {
      const long values = std::min<long>(d.length / 2, 8);
      d.head.resize(static_cast<std::size_t>(values));
      std::memcpy(d.head.data(), data, static_cast<std::size_t>(values) * 2);
    }
    AM_MEDIA_TYPE* type = nullptr;
    // Only S_OK means the sample brings a type. Just its rate and channel count are kept; the
    // task-memory type is freed at once.
    if (sample->GetMediaType(&type) == S_OK && type != nullptr) {
      d.typed = true;
      const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
      d.rate = wave->nSamplesPerSec;
      d.channels = wave->nChannels;
      FreeTaskMediaType(type);
    }
    deliveries.push_back(d);
    // A held sample keeps its reference until BeginFlush or the destructor, so its buffer stays
    // out of the allocator's pool.
    if (holdSamples) {
      sample->AddRef();
      held_.push_back(sample);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample**, long, long*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return S_FALSE; }

  // When playing the upstream peer it receives quality messages. It keeps the sender
  // (unreferenced) and the last message, and counts them.
  HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* self, Quality quality) override {
    qualityFrom = self;
    lastQuality = quality;
    ++qualityMessages;
    return S_OK;
  }
  // A quality sink is accepted and ignored.
  HRESULT STDMETHODCALLTYPE SetSink(IQualityControl*) override { return S_OK; }

  void ReleaseHeld() {
    for (IMediaSample* sample : held_) sample->Release();
    held_.clear();
  }

  // Public fields: tests set the controls and read the records directly.
  ULONG refs = 1;
  // Set to PINDIR_OUTPUT to play the upstream peer.
  PIN_DIRECTION direction = PINDIR_INPUT;
  MediaType connected;
  // The answer QueryAccept gives.
  bool acceptChanges = true;
  // When true, Receive keeps a reference on each sample.
  bool holdSamples = false;
  int queryAccepts = 0;
  DWORD lastQueryRate = 0;
  int endOfStreams = 0;
  int beginFlushes = 0;
  int endFlushes = 0;
  int newSegments = 0;
  int qualityMessages = 0;
  IBaseFilter* qualityFrom = nullptr;
  Quality lastQuality{};
  std::vector<Delivery> deliveries;

 private:
  // peer_ and allocator_ each own one reference; held_ holds one per sample.
  IPin* peer_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  std::vector<IMediaSample*> held_;
};

}  // namespace velmora::dshow_kit
