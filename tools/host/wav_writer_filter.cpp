/*
 * Implements a DirectShow renderer whose one input pin writes each received sample's bytes into a
 * WAV file. ReceiveConnection checks the wave type and derives the filter's WAVEFORMATEX and frame
 * size. Pause opens the temporary file and writes a header with zero sizes. Receive appends data
 * and counts bytes under the filter's lock_, and EndOfStream marks the end and posts EC_COMPLETE.
 * After the graph stops, Commit rewrites the header with the real sizes, pads odd data and renames
 * the temporary file over the output, or else deletes it. The pin keeps no state of its own, and
 * the first failure is kept in error_ and makes later Receive calls fail.
 */
#include "wav_writer_filter.h"

#include <cstring>
#include <vector>

namespace velmora::host {

namespace {

constexpr CLSID kWavWriterClass = {
    0x8a3d2c51, 0x0f6e, 0x4b7a, {0x9c, 0x11, 0x52, 0x6b, 0x7e, 0x30, 0xd4, 0x01}};
constexpr wchar_t kPinName[] = L"In";

// Used by both QueryAccept and ReceiveConnection. It needs at least 16 format bytes, which is the
// base WAVEFORMATEX up to wBitsPerSample, so the fields read below are always present; any channel
// count from 1 up passes.
bool Acceptable(const AM_MEDIA_TYPE& type) {
  if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx ||
      type.cbFormat < 16 || type.pbFormat == nullptr) {
    return false;
  }
  const auto* w = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
  const bool pcm16 = w->wFormatTag == WAVE_FORMAT_PCM && w->wBitsPerSample == 16;
  const bool float32 = w->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && w->wBitsPerSample == 32;
  return (pcm16 || float32) && w->nChannels >= 1 && w->nSamplesPerSec > 0;
}

// Hands out the writer's one pin.
// The writer proposes no types of its own: upstream pins propose theirs.
class NoTypesEnumerator final : public IEnumMediaTypes {
 public:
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
  // Always yields nothing: a request for zero types succeeds, and any other gets S_FALSE with
  // *fetched set to 0.
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
    if (types == nullptr) return E_POINTER;
    if (fetched != nullptr) *fetched = 0;
    return count == 0 ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override { return count == 0 ? S_OK : S_FALSE; }
  STDMETHODIMP Reset() override { return S_OK; }
  STDMETHODIMP Clone(IEnumMediaTypes** clone) override {
    if (clone == nullptr) return E_POINTER;
    *clone = new NoTypesEnumerator;
    return S_OK;
  }

 private:
  // Starts at 1, so the pointer returned by new is already counted for its receiver; the last
  // Release deletes the enumerator.
  std::atomic<ULONG> refs_{1};
};

// Releases what a media type owns (the task-memory format block and pUnk) and zeroes the struct,
// so calling it again on the same type does nothing.
void FreeTypeFields(AM_MEDIA_TYPE& type) {
  if (type.pbFormat != nullptr) CoTaskMemFree(type.pbFormat);
  if (type.pUnk != nullptr) type.pUnk->Release();
  std::memset(&type, 0, sizeof type);
}

// Deep-copies the format block into new task memory, so each copy is freed on its own; pUnk is not
// carried over. If allocation fails, to has no block and cbFormat is 0.
HRESULT CopyType(const AM_MEDIA_TYPE& from, AM_MEDIA_TYPE& to) {
  to = from;
  to.pbFormat = nullptr;
  to.cbFormat = 0;
  to.pUnk = nullptr;
  if (from.cbFormat != 0) {
    to.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(from.cbFormat));
    if (to.pbFormat == nullptr) return E_OUTOFMEMORY;
    std::memcpy(to.pbFormat, from.pbFormat, from.cbFormat);
    to.cbFormat = from.cbFormat;
  }
  return S_OK;
}

// Least significant byte first, as RIFF stores numbers: 0x1234 becomes 34 12.
void PutLe16(std::vector<BYTE>& out, std::uint32_t value) {
  out.push_back(static_cast<BYTE>(value & 0xFF));
  out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}

// Low half first, so 0x12345678 becomes 78 56 34 12.
void PutLe32(std::vector<BYTE>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

// Takes the four characters and leaves out the terminating NUL.
void PutTag(std::vector<BYTE>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

}  // namespace

// ---- pin --------------------------------------------------------------------

STDMETHODIMP WavWriterPin::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *out = static_cast<IPin*>(this);
  } else if (iid == IID_IMemInputPin) {
    *out = static_cast<IMemInputPin*>(this);
  } else {
    return E_NOINTERFACE;
  }
  // The reference taken here counts on the filter, through AddRef below.
  AddRef();
  return S_OK;
}

// The pin has no count of its own: every reference to it keeps the whole filter alive, so the pin,
// a member of the filter, cannot outlive it.
STDMETHODIMP_(ULONG) WavWriterPin::AddRef() {
  return filter_.AddRef();
}
STDMETHODIMP_(ULONG) WavWriterPin::Release() {
  return filter_.Release();
}

// An input pin never starts a connection; the upstream output pin calls ReceiveConnection instead.
STDMETHODIMP WavWriterPin::Connect(IPin*, const AM_MEDIA_TYPE*) {
  return E_UNEXPECTED;
}

STDMETHODIMP WavWriterPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.lock_);
  // Checked in this order under lock_: one connection only, made only while stopped, then the
  // type.
  if (filter_.peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (filter_.state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!Acceptable(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
  // The type is copied first, so if that fails the filter's format and peer stay as they were.
  const HRESULT hr = CopyType(*type, filter_.type_);
  if (FAILED(hr)) return hr;
  const auto* w = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
  filter_.format_ = {};
  // Only the 16 base bytes are copied and cbSize is cleared, so any extension that upstream sends
  // is dropped.
  std::memcpy(&filter_.format_, w, 16);
  filter_.format_.cbSize = 0;
  // Frame size comes from channels and bits, not from upstream's nBlockAlign: 2 channels of 16-bit
  // give 4 bytes, and at 48000 Hz that is 192000 bytes per second.
  filter_.blockAlign_ = static_cast<std::uint32_t>(w->nChannels) * (w->wBitsPerSample / 8u);
  filter_.format_.nBlockAlign = static_cast<WORD>(filter_.blockAlign_);
  filter_.format_.nAvgBytesPerSec = w->nSamplesPerSec * filter_.blockAlign_;
  // The reference taken on the peer is dropped by Disconnect or the destructor.
  filter_.peer_ = connector;
  connector->AddRef();
  return S_OK;
}

STDMETHODIMP WavWriterPin::Disconnect() {
  std::lock_guard lock(filter_.lock_);
  if (filter_.state_ != State_Stopped) return VFW_E_NOT_STOPPED;
  if (filter_.peer_ == nullptr) return S_FALSE;
  filter_.peer_->Release();
  filter_.peer_ = nullptr;
  // The allocator goes too, so a later connection starts without one.
  if (filter_.allocator_ != nullptr) filter_.allocator_->Release();
  filter_.allocator_ = nullptr;
  FreeTypeFields(filter_.type_);
  return S_OK;
}

STDMETHODIMP WavWriterPin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.lock_);
  *pin = filter_.peer_;
  if (*pin == nullptr) return VFW_E_NOT_CONNECTED;
  (*pin)->AddRef();
  return S_OK;
}

STDMETHODIMP WavWriterPin::ConnectionMediaType(AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.lock_);
  // Zeroed first, so a caller that is told VFW_E_NOT_CONNECTED still gets an empty type.
  std::memset(type, 0, sizeof *type);
  if (filter_.peer_ == nullptr) return VFW_E_NOT_CONNECTED;
  return CopyType(filter_.type_, *type);
}

STDMETHODIMP WavWriterPin::QueryPinInfo(PIN_INFO* info) {
  return FillPinInfo(info, &filter_, PINDIR_INPUT, kPinName);
}

STDMETHODIMP WavWriterPin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = PINDIR_INPUT;
  return S_OK;
}

STDMETHODIMP WavWriterPin::QueryId(LPWSTR* id) {
  return CopyPinId(id, kPinName);
}

STDMETHODIMP WavWriterPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  return Acceptable(*type) ? S_OK : S_FALSE;
}

STDMETHODIMP WavWriterPin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = new NoTypesEnumerator;
  return S_OK;
}

STDMETHODIMP WavWriterPin::QueryInternalConnections(IPin**, ULONG*) {
  return E_NOTIMPL;
}

// Sets ended_, which Commit requires. The event sink is fetched under lock_ but notified only
// after it is released, so the graph handles EC_COMPLETE while this filter's lock is free.
STDMETHODIMP WavWriterPin::EndOfStream() {
  IMediaEventSink* events = nullptr;
  {
    std::lock_guard lock(filter_.lock_);
    if (filter_.state_ == State_Stopped) return VFW_E_WRONG_STATE;
    filter_.ended_ = true;
    if (filter_.graph_ != nullptr) {
      filter_.graph_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&events));
    }
  }
  if (events != nullptr) {
    events->Notify(EC_COMPLETE, S_OK,
                   reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(&filter_)));
    events->Release();
  }
  return S_OK;
}

// Flushes and segments are accepted and ignored; bytes already written stay in the file.
STDMETHODIMP WavWriterPin::BeginFlush() {
  return S_OK;
}
STDMETHODIMP WavWriterPin::EndFlush() {
  return S_OK;
}
STDMETHODIMP WavWriterPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return S_OK;
}

// Offers no allocator, so upstream must supply one through NotifyAllocator.
STDMETHODIMP WavWriterPin::GetAllocator(IMemAllocator**) {
  return VFW_E_NO_ALLOCATOR;
}

STDMETHODIMP WavWriterPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (allocator == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.lock_);
  // AddRef before releasing the old one, so passing the same allocator again never drops its count
  // to zero.
  allocator->AddRef();
  if (filter_.allocator_ != nullptr) filter_.allocator_->Release();
  filter_.allocator_ = allocator;
  return S_OK;
}

STDMETHODIMP WavWriterPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

// Appends the sample's valid bytes unchanged at the file's current position, which after
// WriteHeader is just past the header. Runs under lock_, so Stop and Commit cannot interleave with
// a write.
STDMETHODIMP WavWriterPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  std::lock_guard lock(filter_.lock_);
  if (filter_.state_ == State_Stopped) return VFW_E_WRONG_STATE;
  // After a failure every later sample is refused, so the file gets no more data.
  if (filter_.failed_) return E_FAIL;
  AM_MEDIA_TYPE* change = nullptr;
  // A sample that carries a media type announces a new format; GetMediaType hands that type to the
  // caller, which is why it is freed here.
  if (sample->GetMediaType(&change) == S_OK && change != nullptr) {
    // The format of a file cannot change halfway.
    FreeTypeFields(*change);
    CoTaskMemFree(change);
    filter_.Fail("the stream changed its format");
    return E_FAIL;
  }
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_FAIL;
  const long length = sample->GetActualDataLength();
  // An empty sample writes nothing and counts as success.
  if (length <= 0) return S_OK;
  DWORD written = 0;
  if (!WriteFile(filter_.file_, data, static_cast<DWORD>(length), &written, nullptr) ||
      written != static_cast<DWORD>(length)) {
    filter_.Fail("writing the output failed (error " + std::to_string(GetLastError()) + ")");
    return E_FAIL;
  }
  // This count later sizes the header in Commit and gives FramesWritten.
  filter_.dataBytes_ += static_cast<std::uint64_t>(length);
  return S_OK;
}

// Stops at the first sample that does not return S_OK; *processed then counts only the samples
// written before it.
STDMETHODIMP WavWriterPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (samples == nullptr || processed == nullptr) return E_POINTER;
  *processed = 0;
  while (*processed < count) {
    const HRESULT hr = Receive(samples[*processed]);
    if (hr != S_OK) return hr;
    ++*processed;
  }
  return S_OK;
}

// S_FALSE says Receive does not block; it only takes lock_ and writes synchronously.
STDMETHODIMP WavWriterPin::ReceiveCanBlock() {
  return S_FALSE;
}

// ---- filter -------------------------------------------------------------------

WavWriterFilter::WavWriterFilter(const std::wstring& path)
    : SimpleFilter(kWavWriterClass, L"WAV Writer", &pin_, kPinName),
      path_(path),
      partialPath_(path + L".partial"),
      pin_(*this) {}

// A file still open here was never committed, so the partial file is closed and deleted.
WavWriterFilter::~WavWriterFilter() {
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    DeleteFileW(partialPath_.c_str());
  }
  if (peer_ != nullptr) peer_->Release();
  if (allocator_ != nullptr) allocator_->Release();
  FreeTypeFields(type_);
}

// Nothing is opened until Pause, so creation does not touch the file system.
WavWriterFilter* WavWriterFilter::Create(const std::wstring& path) {
  return new WavWriterFilter(path);
}

STDMETHODIMP WavWriterFilter::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (IsFilterInterface(iid)) {
    *out = static_cast<IBaseFilter*>(this);
  } else if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// Keeps only the first reason: later failures set the flag again but leave error_ alone, so
// Error() names the cause rather than a consequence.
void WavWriterFilter::Fail(const std::string& why) {
  if (!failed_) error_ = why;
  failed_ = true;
}

bool WavWriterFilter::OpenFile() {
  // CREATE_ALWAYS truncates a partial file left from before, and share mode 0 keeps others from
  // opening it while it is written.
  file_ = CreateFileW(partialPath_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    Fail("cannot create the output (error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  // Counters are reset, so a new run starts empty before the placeholder header is written.
  dataBytes_ = 0;
  ended_ = false;
  return WriteHeader();
}

// RIFF header: 'fmt ' (16 bytes for PCM, 18 with a 'fact' chunk for float)
// and 'data'. Written with zero sizes first and again once the size is known.
bool WavWriterFilter::WriteHeader() {
  const bool isFloat = format_.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
  // Float's fmt body is 18 bytes because it includes the cbSize field, written as 0 below.
  const std::uint32_t fmtBytes = isFloat ? 18 : 16;
  // Frame count for the fact chunk, e.g. 4000 data bytes at 8 bytes per frame give 500; it is 0
  // while no block size is known.
  const std::uint64_t frames = blockAlign_ ? dataBytes_ / blockAlign_ : 0;
  // Truncated to 32 bits; Commit refuses larger data before the final header is written.
  const std::uint32_t data = static_cast<std::uint32_t>(dataBytes_);
  std::vector<BYTE> header;
  PutTag(header, "RIFF");
  // Counts everything after this size field: 'WAVE' (4), the fmt chunk (8 + fmtBytes), a fact
  // chunk (12) for float, the data chunk header (8), the data and a pad byte when its length is
  // odd. For 16-bit PCM with 1000 data bytes: 4 + 24 + 0 + 8 + 1000 = 1036.
  const std::uint32_t riffBytes = 4 + (8 + fmtBytes) + (isFloat ? 12 : 0) + 8 + data + (data & 1);
  PutLe32(header, riffBytes);
  PutTag(header, "WAVE");
  PutTag(header, "fmt ");
  PutLe32(header, fmtBytes);
  PutLe16(header, format_.wFormatTag);
  PutLe16(header, format_.nChannels);
  PutLe32(header, format_.nSamplesPerSec);
  PutLe32(header, format_.nAvgBytesPerSec);
  PutLe16(header, format_.nBlockAlign);
  PutLe16(header, format_.wBitsPerSample);
  if (isFloat) {
    PutLe16(header, 0);
    PutTag(header, "fact");
    PutLe32(header, 4);
    PutLe32(header, static_cast<std::uint32_t>(frames));
  }
  PutTag(header, "data");
  PutLe32(header, data);

  LARGE_INTEGER start{};
  DWORD written = 0;
  // Always writes at offset 0, so the same call serves for the placeholder and the final header;
  // both have the same length, so the data after them are never overwritten.
  if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) ||
      !WriteFile(file_, header.data(), static_cast<DWORD>(header.size()), &written, nullptr) ||
      written != header.size()) {
    Fail("writing the output's header failed (error " + std::to_string(GetLastError()) + ")");
    return false;
  }
  return true;
}

// Under lock_, it fails when no file was ever opened, the stream did not end or the data are too
// large. Otherwise it rewrites the header with the real sizes and adds a pad byte for odd data.
// The handle is closed in every case where a file was open.
bool WavWriterFilter::Commit() {
  std::lock_guard lock(lock_);
  if (file_ == INVALID_HANDLE_VALUE) {
    if (!failed_) Fail("no stream reached the output");
    return false;
  }
  if (!failed_ && !ended_) Fail("the stream did not end");
  // The header's size fields are 32 bits wide, so larger data cannot be described.
  if (!failed_ && dataBytes_ > 0xFFFFFFF0ull) Fail("the output is too large for a WAV file");
  if (!failed_) {
    WriteHeader();
    // RIFF chunks occupy an even number of bytes, so odd data get one zero byte after them,
    // matching the pad counted in riffBytes.
    if (!failed_ && (dataBytes_ & 1)) {
      const BYTE pad = 0;
      DWORD written = 0;
      LARGE_INTEGER end{};
      SetFilePointerEx(file_, end, nullptr, FILE_END);
      WriteFile(file_, &pad, 1, &written, nullptr);
    }
  }
  // Closed before the rename, on success and failure alike.
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  // Replaces an existing output, and write-through makes the call return only once the move is
  // done on disk.
  if (!failed_ && !MoveFileExW(partialPath_.c_str(), path_.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Fail("cannot rename the finished output (error " + std::to_string(GetLastError()) + ")");
  }
  // On any failure, the rename included, the partial file is removed and path_ is left untouched.
  if (failed_) DeleteFileW(partialPath_.c_str());
  return !failed_;
}

// Only changes the state; the file stays open until Commit decides what becomes of it.
STDMETHODIMP WavWriterFilter::Stop() {
  std::lock_guard lock(lock_);
  state_ = State_Stopped;
  return S_OK;
}

STDMETHODIMP WavWriterFilter::Pause() {
  std::lock_guard lock(lock_);
  // A file is opened only by the first Pause from stopped. A later Pause, even after a Stop
  // without Commit, keeps appending to the same file, and after a failure no file is opened again.
  if (state_ == State_Stopped && file_ == INVALID_HANDLE_VALUE && !failed_) {
    if (!OpenFile()) return E_FAIL;
  }
  state_ = State_Paused;
  return S_OK;
}

// Marks this filter as a renderer, so the graph waits for its EC_COMPLETE before reporting the
// stream complete.
STDMETHODIMP_(ULONG) WavWriterFilter::GetMiscFlags() {
  return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

}  // namespace velmora::host
