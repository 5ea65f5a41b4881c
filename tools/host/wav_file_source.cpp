/*
 * A DirectShow source filter that pushes the samples of a 16-bit PCM or 32-bit float WAV file into
 * the input pin it connects to. Open parses the chunks with Win32 reads, builds a WAVEFORMATEX and
 * creates the filter, which then owns the file handle. The pin's Connect offers a single media
 * type and takes the receiver's allocator, or a new memory allocator if the receiver has none. It
 * sizes that allocator for four buffers of 4096 frames and stores the peer, transport and
 * allocator on the source. Pause commits the allocator and starts a thread running Stream. Stop
 * decommits it, which makes a waiting GetBuffer fail, and joins the thread. The pin shares the
 * filter's reference count and lock.
 */
#include "wav_file_source.h"

#include <cstring>
#include <vector>

namespace velmora::host {

namespace {

// The class id that GetClassID reports for this filter.
constexpr CLSID kWavFileSourceClass = {
    0x8a3d2c51, 0x0f6e, 0x4b7a, {0x9c, 0x11, 0x52, 0x6b, 0x7e, 0x30, 0xd4, 0x02}};
constexpr wchar_t kPinName[] = L"Out";
// The number of frames in each media sample. Each allocator buffer is this many frames times the
// block align; for example, 4096 × 4 = 16384 bytes for 16-bit stereo.
constexpr std::uint32_t kFramesPerSample = 4096;
constexpr long kBuffers = 4;

// Seeks to an absolute offset and reads. A short read counts as failure, so callers never see a
// partly filled buffer reported as success.
bool ReadAt(HANDLE file, std::uint64_t offset, void* data, DWORD bytes) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) &&
         ReadFile(file, data, bytes, &read, nullptr) && read == bytes;
}

std::uint32_t Le32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Le16(const BYTE* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// One media type enumerator over the source's single type.
class OneTypeEnumerator final : public IEnumMediaTypes {
 public:
  // Holds a reference on the source, so OfferedType stays callable while the enumerator lives.
  OneTypeEnumerator(WavFileSource& source, ULONG position) : source_(source), position_(position) {
    source_.AddRef();
  }
  ~OneTypeEnumerator() { source_.Release(); }
  OneTypeEnumerator(const OneTypeEnumerator&) = delete;
  OneTypeEnumerator& operator=(const OneTypeEnumerator&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IEnumMediaTypes) return E_NOINTERFACE;
    *out = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  // Each call allocates a new AM_MEDIA_TYPE with its own format block, and the caller frees both.
  // Only position 0 yields a type.
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    ULONG n = 0;
    if (count > 0 && position_ == 0) {
      auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
      if (type == nullptr) return E_OUTOFMEMORY;
      if (FAILED(source_.OfferedType(type))) {
        CoTaskMemFree(type);
        return E_OUTOFMEMORY;
      }
      types[0] = type;
      position_ = 1;
      n = 1;
    }
    if (fetched != nullptr) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const ULONG before = position_;
    position_ = position_ + count > 1 ? 1 : position_ + count;
    return before + count <= 1 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    position_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumMediaTypes** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new OneTypeEnumerator(source_, position_);
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  WavFileSource& source_;
  ULONG position_;
};

}  // namespace

// ---- pin ------------------------------------------------------------------------

STDMETHODIMP WavFileSourcePin::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_IPin) return E_NOINTERFACE;
  *out = static_cast<IPin*>(this);
  AddRef();
  return S_OK;
}

// The pin has no count of its own. A reference on the pin is a reference on the filter, which
// keeps the pin member alive.
STDMETHODIMP_(ULONG) WavFileSourcePin::AddRef() {
  return source_.AddRef();
}
STDMETHODIMP_(ULONG) WavFileSourcePin::Release() {
  return source_.Release();
}

// The suggested media type is ignored; the single offered type is always proposed. lock_ is held
// for the whole connection, so no state change can come in between.
STDMETHODIMP WavFileSourcePin::Connect(IPin* receiver, const AM_MEDIA_TYPE*) {
  if (receiver == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  if (source_.peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (source_.state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  AM_MEDIA_TYPE type{};
  HRESULT hr = source_.OfferedType(&type);
  if (FAILED(hr)) return hr;
  hr = receiver->ReceiveConnection(this, &type);
  // The type's format block is freed here whether or not the receiver accepted.
  CoTaskMemFree(type.pbFormat);
  if (FAILED(hr)) return hr;

  IMemInputPin* transport = nullptr;
  hr = receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&transport));
  IMemAllocator* allocator = nullptr;
  // If the receiver has no IMemInputPin, hr is already failed, so the allocator step and the
  // properties step are both skipped.
  if (SUCCEEDED(hr) && FAILED(transport->GetAllocator(&allocator))) {
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          reinterpret_cast<void**>(&allocator));
  }
  if (SUCCEEDED(hr)) {
    ALLOCATOR_PROPERTIES request{
        kBuffers, static_cast<long>(kFramesPerSample * source_.format_.nBlockAlign), 1, 0};
    ALLOCATOR_PROPERTIES actual{};
    hr = allocator->SetProperties(&request, &actual);
    // Buffers smaller than requested are a failure, because Stream writes up to kFramesPerSample
    // whole frames into each buffer.
    if (SUCCEEDED(hr) && actual.cbBuffer < request.cbBuffer) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = transport->NotifyAllocator(allocator, FALSE);
  }
  // The receiver accepted the connection in ReceiveConnection, so on any later failure it is told
  // to disconnect.
  if (FAILED(hr)) {
    if (allocator != nullptr) allocator->Release();
    if (transport != nullptr) transport->Release();
    receiver->Disconnect();
    return hr;
  }
  // Peer, transport and allocator are set together here, and Disconnect and the destructor release
  // them together.
  source_.peer_ = receiver;
  receiver->AddRef();
  source_.transport_ = transport;
  source_.allocator_ = allocator;
  return S_OK;
}

// An output pin cannot be connected to, only connect.
STDMETHODIMP WavFileSourcePin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) {
  return E_UNEXPECTED;
}

// Refused unless the filter is stopped, because the streaming thread uses the transport and
// allocator. Returns S_FALSE when there is no connection.
STDMETHODIMP WavFileSourcePin::Disconnect() {
  std::lock_guard lock(source_.lock_);
  if (source_.state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (source_.peer_ == nullptr) return S_FALSE;
  source_.peer_->Release();
  source_.peer_ = nullptr;
  source_.transport_->Release();
  source_.transport_ = nullptr;
  source_.allocator_->Release();
  source_.allocator_ = nullptr;
  return S_OK;
}

STDMETHODIMP WavFileSourcePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  *pin = source_.peer_;
  if (*pin == nullptr) return VFW_E_NOT_CONNECTED;
  (*pin)->AddRef();
  return S_OK;
}

STDMETHODIMP WavFileSourcePin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  // The type is zeroed first, so an unconnected caller gets an empty type with nothing to free.
  std::memset(type, 0, sizeof *type);
  if (source_.peer_ == nullptr) return VFW_E_NOT_CONNECTED;
  return source_.OfferedType(type);
}

STDMETHODIMP WavFileSourcePin::QueryPinInfo(PIN_INFO* info) {
  return FillPinInfo(info, &source_, PINDIR_OUTPUT, kPinName);
}

STDMETHODIMP WavFileSourcePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = PINDIR_OUTPUT;
  return S_OK;
}

STDMETHODIMP WavFileSourcePin::QueryId(LPWSTR* id) {
  return CopyPinId(id, kPinName);
}

STDMETHODIMP WavFileSourcePin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  // Compares the first 16 bytes of the format block with format_: tag, channels, rate, byte rate,
  // block align and bits. cbSize is not compared.
  return type->majortype == MEDIATYPE_Audio && type->cbFormat >= 16 &&
                 std::memcmp(type->pbFormat, &source_.format_, 16) == 0
             ? S_OK
             : S_FALSE;
}

STDMETHODIMP WavFileSourcePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = new OneTypeEnumerator(source_, 0);
  return S_OK;
}

STDMETHODIMP WavFileSourcePin::QueryInternalConnections(IPin**, ULONG*) {
  return E_NOTIMPL;
}
// These calls belong to input pins and are refused.
STDMETHODIMP WavFileSourcePin::EndOfStream() {
  return E_UNEXPECTED;
}
STDMETHODIMP WavFileSourcePin::BeginFlush() {
  return E_UNEXPECTED;
}
STDMETHODIMP WavFileSourcePin::EndFlush() {
  return E_UNEXPECTED;
}
STDMETHODIMP WavFileSourcePin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return E_UNEXPECTED;
}

// ---- filter ---------------------------------------------------------------------

WavFileSource* WavFileSource::Open(const std::wstring& path, std::string* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = "cannot open the input (error " + std::to_string(GetLastError()) + ")";
    return nullptr;
  }
  BYTE riff[12];
  LARGE_INTEGER size{};
  // fileBytes bounds the chunk walk and clips an oversized data chunk.
  GetFileSizeEx(file, &size);
  const auto fileBytes = static_cast<std::uint64_t>(size.QuadPart);
  if (!ReadAt(file, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    CloseHandle(file);
    *error = "not a RIFF WAVE file";
    return nullptr;
  }
  WAVEFORMATEX format{};
  bool haveFormat = false;
  std::uint64_t offset = 12;
  // Stops once fewer than 8 bytes are left for a chunk header.
  while (offset + 8 <= fileBytes) {
    BYTE header[8];
    if (!ReadAt(file, offset, header, 8)) break;
    const std::uint32_t bytes = Le32(header + 4);
    if (std::memcmp(header, "fmt ", 4) == 0 && bytes >= 16) {
      BYTE body[40] = {};
      // A fmt chunk shorter than 40 bytes is read only up to its own size. A later fmt chunk
      // overwrites the earlier one.
      if (!ReadAt(file, offset + 8, body, bytes < 40 ? bytes : 40)) break;
      WORD tag = Le16(body);
      if (tag == WAVE_FORMAT_EXTENSIBLE && bytes >= 40) tag = Le16(body + 24);
      format.wFormatTag = tag;
      format.nChannels = Le16(body + 2);
      format.nSamplesPerSec = Le32(body + 4);
      format.wBitsPerSample = Le16(body + 14);
      // Block align and byte rate are computed rather than read from the file. For example, 2
      // channels of 16 bits give 4, and at 48000 Hz the byte rate is 192000.
      format.nBlockAlign = static_cast<WORD>(format.nChannels * (format.wBitsPerSample / 8));
      format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0 && haveFormat) {
      const bool pcm16 = format.wFormatTag == WAVE_FORMAT_PCM && format.wBitsPerSample == 16;
      const bool float32 =
          format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && format.wBitsPerSample == 32;
      if (!(pcm16 || float32) || format.nChannels == 0) {
        CloseHandle(file);
        *error = "the input is neither 16-bit PCM nor 32-bit float";
        return nullptr;
      }
      std::uint64_t dataBytes = bytes;
      // A data size that runs past the end of the file is clipped to the bytes the file actually
      // holds.
      if (offset + 8 + dataBytes > fileBytes) dataBytes = fileBytes - offset - 8;
      // The new filter takes over the handle and closes it in its destructor. Every return above
      // closes the handle itself.
      return new WavFileSource(file, format, offset + 8, dataBytes);
    }
    // Advances past the chunk body and the pad byte of an odd size. fmt chunks are stepped over
    // the same way once they are parsed.
    offset += 8 + bytes + (bytes & 1);
  }
  CloseHandle(file);
  *error = "no wave format or no data in the input";
  return nullptr;
}

// Only the address of pin_ is passed to SimpleFilter, before pin_ is constructed, which is why the
// base class only stores it.
WavFileSource::WavFileSource(HANDLE file, const WAVEFORMATEX& format, std::uint64_t dataOffset,
                             std::uint64_t dataBytes)
    : SimpleFilter(kWavFileSourceClass, L"WAV File Source", &pin_, kPinName),
      file_(file),
      format_(format),
      dataOffset_(dataOffset),
      dataBytes_(dataBytes),
      pin_(*this) {}

WavFileSource::~WavFileSource() {
  // The thread is joined first, so Stream has stopped using the peer, transport and allocator
  // before they are released.
  StopStreaming();
  if (peer_ != nullptr) peer_->Release();
  if (transport_ != nullptr) transport_->Release();
  if (allocator_ != nullptr) allocator_->Release();
  CloseHandle(file_);
}

// Fills in the single type the pin offers. The format block is a copy of format_ (cbSize 0)
// allocated with CoTaskMemAlloc, and the caller owns it. On failure pbFormat is null and nothing
// needs freeing.
HRESULT WavFileSource::OfferedType(AM_MEDIA_TYPE* type) const {
  std::memset(type, 0, sizeof *type);
  type->majortype = MEDIATYPE_Audio;
  type->subtype =
      format_.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? MEDIASUBTYPE_IEEE_FLOAT : MEDIASUBTYPE_PCM;
  type->formattype = FORMAT_WaveFormatEx;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = format_.nBlockAlign;
  type->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
  if (type->pbFormat == nullptr) return E_OUTOFMEMORY;
  std::memcpy(type->pbFormat, &format_, sizeof(WAVEFORMATEX));
  type->cbFormat = sizeof(WAVEFORMATEX);
  return S_OK;
}

STDMETHODIMP WavFileSource::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only the filter interfaces are answered here. The pin is reached through EnumPins or FindPin.
  if (!IsFilterInterface(iid)) return E_NOINTERFACE;
  *out = static_cast<IBaseFilter*>(this);
  AddRef();
  return S_OK;
}

// The streaming thread: read, fill, deliver, until the data end, a delivery
// fails or the filter stops (the allocator is decommitted, so GetBuffer
// fails).
void WavFileSource::Stream() {
  const std::uint32_t align = format_.nBlockAlign;
  std::uint64_t frame = 0;
  const std::uint64_t frames = dataBytes_ / align;
  bool first = true;
  while (!stopping_ && frame < frames) {
    IMediaSample* sample = nullptr;
    if (FAILED(allocator_->GetBuffer(&sample, nullptr, nullptr, 0))) return;
    // The last sample holds what is left. For example, 10000 frames are sent as 4096, 4096 and
    // 1808.
    const std::uint64_t count =
        frames - frame < kFramesPerSample ? frames - frame : kFramesPerSample;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    const DWORD bytes = static_cast<DWORD>(count * align);
    if (!ReadAt(file_, dataOffset_ + frame * align, data, bytes)) {
      sample->Release();
      break;
    }
    sample->SetActualDataLength(static_cast<long>(bytes));
    // Times are in 100 ns units counted from the first frame. At 48000 Hz, frame 4096 starts at
    // 4096 × 10'000'000 / 48000 = 853333.
    REFERENCE_TIME start = static_cast<REFERENCE_TIME>(frame * 10'000'000 / format_.nSamplesPerSec);
    REFERENCE_TIME stop =
        static_cast<REFERENCE_TIME>((frame + count) * 10'000'000 / format_.nSamplesPerSec);
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    // Only the first sample of a run is marked as a discontinuity.
    sample->SetDiscontinuity(first ? TRUE : FALSE);
    first = false;
    const HRESULT hr = transport_->Receive(sample);
    sample->Release();
    // Any result other than S_OK, S_FALSE included, ends streaming without EndOfStream.
    if (hr != S_OK) return;
    frame += count;
  }
  // End of stream is sent after the last frame, or after a failed file read that left the loop by
  // break, but not when Stop ended the run.
  if (!stopping_) peer_->EndOfStream();
}

void WavFileSource::StopStreaming() {
  // The allocator is decommitted before the join. A thread waiting in GetBuffer only returns once
  // the allocator is decommitted.
  stopping_ = true;
  if (allocator_ != nullptr) allocator_->Decommit();
  if (thread_.joinable()) thread_.join();
}

STDMETHODIMP WavFileSource::Stop() {
  StopStreaming();
  std::lock_guard lock(lock_);
  state_ = State_Stopped;
  return S_OK;
}

STDMETHODIMP WavFileSource::Pause() {
  std::lock_guard lock(lock_);
  // Streaming starts only when a connected filter goes from stopped to paused. Pausing from
  // running, or pausing an unconnected filter, only changes the state. stopping_ is cleared before
  // the thread starts so the loop runs.
  if (state_ == State_Stopped && peer_ != nullptr) {
    const HRESULT hr = allocator_->Commit();
    if (FAILED(hr)) return hr;
    stopping_ = false;
    thread_ = std::thread([this] { Stream(); });
  }
  state_ = State_Paused;
  return S_OK;
}

}  // namespace velmora::host
