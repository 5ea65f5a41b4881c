// A push source that reads a 16-bit PCM or 32-bit float WAV file and
// delivers it from a thread of its own, 4096 frames per sample with times,
// the first marked as a discontinuity, then the end of stream. It offers the
// plain wave format (tag 1 or 3), whatever layout the file's header uses.
#pragma once

#include <dshow.h>
#include <mmreg.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "tools/host/simple_filter.h"

namespace velmora::host {

class WavFileSource;

class WavFileSourcePin final : public IPin {
 public:
  explicit WavFileSourcePin(WavFileSource& source) : source_(source) {}

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  WavFileSource& source_;
};

class WavFileSource final : public SimpleFilter {
 public:
  // Opens and reads the header; null with *error set when the file is not a
  // WAV file of 16-bit PCM or 32-bit float samples.
  static WavFileSource* Open(const std::wstring& path, std::string* error);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;

  IPin* OutputPin() { return &pin_; }
  // Fills *type with the offered type (task memory for the format block).
  HRESULT OfferedType(AM_MEDIA_TYPE* type) const;

 private:
  friend class WavFileSourcePin;
  WavFileSource(HANDLE file, const WAVEFORMATEX& format, std::uint64_t dataOffset,
                std::uint64_t dataBytes);
  ~WavFileSource() override;

  void Stream();
  void StopStreaming();

  IPin* peer_ = nullptr;
  IMemInputPin* transport_ = nullptr;
  IMemAllocator* allocator_ = nullptr;

  HANDLE file_;
  WAVEFORMATEX format_;
  std::uint64_t dataOffset_;
  std::uint64_t dataBytes_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  WavFileSourcePin pin_;
};

}  // namespace velmora::host
