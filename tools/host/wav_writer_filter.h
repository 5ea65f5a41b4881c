// A renderer that writes what it receives into a WAV file: one input pin
// taking 16-bit PCM or 32-bit float wave audio of any channel count and
// rate. The file is written under a temporary name and only becomes the
// output once the stream has ended completely (Commit).
#pragma once

#include <dshow.h>
#include <mmreg.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "tools/host/simple_filter.h"

namespace velmora::host {

class WavWriterFilter;

class WavWriterPin final : public IPin, public IMemInputPin {
 public:
  explicit WavWriterPin(WavWriterFilter& filter) : filter_(filter) {}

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

  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  STDMETHODIMP ReceiveCanBlock() override;

 private:
  WavWriterFilter& filter_;
};

class WavWriterFilter final : public SimpleFilter, public IAMFilterMiscFlags {
 public:
  // The output file; the data go to path + ".partial" until Commit.
  static WavWriterFilter* Create(const std::wstring& path);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  // The one count for both interfaces.
  STDMETHODIMP_(ULONG) AddRef() override { return SimpleFilter::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return SimpleFilter::Release(); }

  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP_(ULONG) GetMiscFlags() override;

  IPin* InputPin() { return &pin_; }

  // After the graph has stopped: true when the whole stream was written, and
  // the temporary file has been renamed to the output. Else the temporary
  // file is removed and error() says why.
  bool Commit();
  const std::string& Error() const { return error_; }
  std::uint64_t FramesWritten() const { return dataBytes_ / (blockAlign_ ? blockAlign_ : 1); }
  const WAVEFORMATEX& Format() const { return format_; }

 private:
  friend class WavWriterPin;
  explicit WavWriterFilter(const std::wstring& path);
  ~WavWriterFilter() override;

  bool OpenFile();
  bool WriteHeader();
  void Fail(const std::string& why);

  IPin* peer_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
  AM_MEDIA_TYPE type_{};
  WAVEFORMATEX format_{};
  std::uint32_t blockAlign_ = 0;

  std::wstring path_;
  std::wstring partialPath_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::uint64_t dataBytes_ = 0;
  bool ended_ = false;
  bool failed_ = false;
  std::string error_;
  WavWriterPin pin_;
};

}  // namespace velmora::host
