/*
 * Implements the test sink: a renderer filter whose single input pin records what the upstream pin
 * does to it. All settings and records live in TestSink under lock_. Methods hold the lock only to
 * copy or append, so the accepts and onData callbacks and calls into COM objects run without it.
 * Receive turns each sample into a ReceivedSample or hands it to onData. GetAllocator can wrap the
 * platform's memory allocator in CappedAllocator, which notes the requested properties and shrinks
 * the buffer size. IMediaSeeking calls pass to the connected peer.
 */
#include "tools/dshow_kit/sink.h"

#include <cstring>
#include <new>

namespace velmora::dshow_kit {

namespace {

// The class ID handed to TestFilterBase for this filter.
constexpr CLSID kTestSinkClass = {
    0x5d0b6f31, 0x64a2, 0x4c1e, {0x8f, 0x52, 0x3a, 0x71, 0x0c, 0x9e, 0x21, 0x02}};

// The default test: audio with a present wave format block of at least 16 bytes. The subtype is
// not checked, so PCM, float and extensible types all pass, while a 14-byte WAVEFORMAT block
// fails.
bool AnyAudioWave(const AM_MEDIA_TYPE& type) {
  return type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx &&
         type.cbFormat >= 16 && type.pbFormat != nullptr;
}

}  // namespace

// Grants at most a fixed buffer size; everything else is the platform's
// memory allocator. Records what it was asked for.
class CappedAllocator final : public IMemAllocator {
 public:
  // The reference on the sink keeps sink_ valid for as long as whoever holds this allocator keeps
  // it, since SetProperties writes into it.
  CappedAllocator(IMemAllocator* inner, long cap, TestSink& sink)
      : inner_(inner), cap_(cap), sink_(sink) {
    sink_.AddRef();
  }
  ~CappedAllocator() { sink_.Release(); }
  CappedAllocator(const CappedAllocator&) = delete;
  CappedAllocator& operator=(const CappedAllocator&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IMemAllocator) {
      *out = static_cast<IMemAllocator*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override {
    // The destructor runs at zero and releases the sink reference.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
    if (request == nullptr || actual == nullptr) return E_POINTER;
    {
      std::lock_guard lock(sink_.lock_);
      // Stored before capping, so a test sees what the upstream pin asked for, not what it was
      // granted.
      sink_.requested_ = *request;
    }
    ALLOCATOR_PROPERTIES capped = *request;
    // Only cbBuffer is limited: with a cap of 4096, a request for 10000 bytes reaches the inner
    // allocator as 4096, and actual reports what that allocator granted.
    if (capped.cbBuffer > cap_) capped.cbBuffer = cap_;
    return inner_->SetProperties(&capped, actual);
  }
  STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* properties) override {
    return inner_->GetProperties(properties);
  }
  STDMETHODIMP Commit() override { return inner_->Commit(); }
  STDMETHODIMP Decommit() override { return inner_->Decommit(); }
  STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                         DWORD flags) override {
    return inner_->GetBuffer(sample, start, stop, flags);
  }
  STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override {
    return inner_->ReleaseBuffer(sample);
  }

 private:
  std::atomic<ULONG> refs_{1};
  ComPtr<IMemAllocator> inner_;
  const long cap_;
  TestSink& sink_;
};

// ---- input pin ----------------------------------------------------------------

SinkInputPin::SinkInputPin(TestSink& sink) : TestPinBase(sink, PINDIR_INPUT, L"In"), sink_(sink) {}

// Overriding here serves the IUnknown slots of both bases with one implementation.
STDMETHODIMP SinkInputPin::QueryInterface(REFIID iid, void** out) {
  return TestPinBase::QueryInterface(iid, out);
}
STDMETHODIMP_(ULONG) SinkInputPin::AddRef() {
  return TestPinBase::AddRef();
}
STDMETHODIMP_(ULONG) SinkInputPin::Release() {
  return TestPinBase::Release();
}

// IMemInputPin is the pin's one interface beyond what TestPinBase answers.
HRESULT SinkInputPin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IMemInputPin) {
    *out = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// Returns a copy taken under the lock.
std::vector<MediaType> SinkInputPin::PreferredTypes() const {
  std::lock_guard lock(sink_.lock_);
  return sink_.config_.preferred;
}

STDMETHODIMP SinkInputPin::Connect(IPin*, const AM_MEDIA_TYPE*) {
  return E_UNEXPECTED;
}

// Checks run in order: null arguments, already connected, not stopped, type refused. A refused
// connection leaves no record, and each successful one appends its type, so a reconnection adds
// another entry.
STDMETHODIMP SinkInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
  if (connector == nullptr || type == nullptr) return E_POINTER;
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (sink_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!sink_.Accepts(*type)) return VFW_E_TYPE_NOT_ACCEPTED;
  SetConnection(connector, *type);
  std::lock_guard lock(sink_.lock_);
  sink_.connectedTypes_.emplace_back(*type);
  return S_OK;
}

// Disconnecting is allowed only while stopped. The allocator reference is dropped before the
// connection is cleared.
STDMETHODIMP SinkInputPin::Disconnect() {
  if (sink_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (!IsConnected()) return S_FALSE;
  allocator_.Reset();
  ClearConnection();
  return S_OK;
}

STDMETHODIMP SinkInputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  bool refuse;
  {
    std::lock_guard lock(sink_.lock_);
    refuse = sink_.config_.refuseQueryAccept;
  }
  // When refused, Accepts is never called, and the answer is S_FALSE even for a type it would
  // take.
  const HRESULT result = !refuse && sink_.Accepts(*type) ? S_OK : S_FALSE;
  std::lock_guard lock(sink_.lock_);
  // Every call is recorded with its answer, refused ones included.
  sink_.queryAccepts_.emplace_back(MediaType(*type), result);
  return result;
}

STDMETHODIMP SinkInputPin::EndOfStream() {
  {
    std::lock_guard lock(sink_.lock_);
    // Only the first end of stream snapshots the sample count: with 5 samples, an end of stream, 2
    // more samples and a second end of stream, the snapshot stays 5 and the count is 2.
    if (sink_.endOfStreams_ == 0) sink_.samplesBeforeEos_ = sink_.samples_.size();
    ++sink_.endOfStreams_;
  }
  // EC_COMPLETE goes out after the lock is released, with the filter as its parameter; with no
  // event sink nothing is sent.
  if (const ComPtr<IMediaEventSink> events = sink_.EventSink()) {
    events->Notify(EC_COMPLETE, S_OK,
                   reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(&sink_)));
  }
  return S_OK;
}

// While flushing_ is set, Record drops samples and answers S_FALSE. The counts are not checked for
// balance.
STDMETHODIMP SinkInputPin::BeginFlush() {
  std::lock_guard lock(sink_.lock_);
  ++sink_.beginFlushes_;
  sink_.flushing_ = true;
  return S_OK;
}

STDMETHODIMP SinkInputPin::EndFlush() {
  std::lock_guard lock(sink_.lock_);
  ++sink_.endFlushes_;
  sink_.flushing_ = false;
  return S_OK;
}

STDMETHODIMP SinkInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::lock_guard lock(sink_.lock_);
  sink_.segments_.push_back({start, stop, rate});
  return S_OK;
}

// A non-positive maxBufferBytes answers VFW_E_NO_ALLOCATOR so the upstream pin uses its own.
// Otherwise every call builds a fresh capped allocator, whose initial reference goes to the
// caller.
STDMETHODIMP SinkInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  *allocator = nullptr;
  long cap;
  {
    std::lock_guard lock(sink_.lock_);
    cap = sink_.config_.maxBufferBytes;
  }
  if (cap <= 0) return VFW_E_NO_ALLOCATOR;
  ComPtr<IMemAllocator> inner;
  const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IMemAllocator, inner.PutVoid());
  if (FAILED(hr)) return hr;
  *allocator = new CappedAllocator(inner.Get(), cap, sink_);
  return S_OK;
}

STDMETHODIMP SinkInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL) {
  if (allocator == nullptr) return E_POINTER;
  allocator_ = ComPtr<IMemAllocator>(allocator);
  ALLOCATOR_PROPERTIES properties{};
  // Properties are read back from the allocator actually chosen. If that read fails, the previous
  // notified_ value stays.
  if (SUCCEEDED(allocator->GetProperties(&properties))) {
    std::lock_guard lock(sink_.lock_);
    sink_.notified_ = properties;
  }
  return S_OK;
}

STDMETHODIMP SinkInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
  return E_NOTIMPL;
}

STDMETHODIMP SinkInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  // A stopped filter records nothing. Paused and running both record.
  if (sink_.State() == State_Stopped) return VFW_E_WRONG_STATE;
  // Nothing may escape a COM method: a record that cannot be kept is a
  // failure of the call.
  try {
    return Record(sample);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT SinkInputPin::Record(IMediaSample* sample) {
  ReceivedSample record;
  BYTE* data = nullptr;
  // The result is ignored. On failure data stays null and the record keeps no bytes.
  sample->GetPointer(&data);
  const long length = sample->GetActualDataLength();
  AM_MEDIA_TYPE* change = nullptr;
  // S_FALSE means the sample brings no new type.
  if (sample->GetMediaType(&change) != S_OK) change = nullptr;
  // The type is freed however this ends.
  const MediaType changed = change != nullptr ? MediaType(*change) : MediaType();
  if (change != nullptr) FreeTaskMediaType(change);

  std::function<HRESULT(const BYTE*, long, const AM_MEDIA_TYPE*)> onData;
  bool keepBytes;
  {
    std::lock_guard lock(sink_.lock_);
    // Checked before the callback as well, so data arriving during a flush is neither passed on
    // nor recorded.
    if (sink_.flushing_) return S_FALSE;
    onData = sink_.config_.onData;
    keepBytes = sink_.config_.keepBytes;
  }
  // With a callback no ReceivedSample is stored and receiveResult goes unused; the callback's
  // answer is Receive's. A missing data pointer is passed as length 0.
  if (onData) {
    return onData(data, length > 0 && data != nullptr ? length : 0,
                  change != nullptr ? changed.Ptr() : nullptr);
  }

  // bufferSize is the whole buffer from GetSize, while bytes covers only the actual data length.
  record.bufferSize = sample->GetSize();
  record.sample = sample;
  record.data = data;
  if (length > 0 && data != nullptr) {
    if (keepBytes) {
      record.bytes.assign(data, data + length);
    } else {
      // Without keepBytes the bytes are zeros of the right length, so sizes and AllBytes totals
      // still add up.
      record.bytes.resize(static_cast<std::size_t>(length));
    }
  }
  // The raw HRESULTs are kept; ReceivedSample::TimeValid treats S_OK and VFW_S_NO_STOP_TIME as
  // valid.
  record.timeResult = sample->GetTime(&record.start, &record.stop);
  record.mediaTimeResult = sample->GetMediaTime(&record.mediaStart, &record.mediaStop);
  record.syncPoint = sample->IsSyncPoint() == S_OK;
  record.discontinuity = sample->IsDiscontinuity() == S_OK;
  record.preroll = sample->IsPreroll() == S_OK;
  if (change != nullptr) record.typeChange = changed;

  std::lock_guard lock(sink_.lock_);
  // Checked again under the lock because a BeginFlush may have arrived while the record was being
  // built.
  if (sink_.flushing_) return S_FALSE;
  sink_.samples_.push_back(std::move(record));
  // The configured answer comes after the sample is stored, so a failing answer still leaves a
  // record.
  return sink_.config_.receiveResult;
}

// Stops at the first answer other than S_OK, S_FALSE included. *processed counts the samples
// answered with S_OK: with three samples and S_FALSE for the second, it is 1 and S_FALSE is
// returned.
STDMETHODIMP SinkInputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (samples == nullptr || processed == nullptr) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

STDMETHODIMP SinkInputPin::ReceiveCanBlock() {
  return S_FALSE;
}

// ---- filter -------------------------------------------------------------------

TestSink::TestSink(SinkConfig config)
    : TestFilterBase(L"Test Sink", kTestSinkClass), config_(std::move(config)), pin_(*this) {}

ComPtr<TestSink> TestSink::Create(SinkConfig config) {
  return ComPtr<TestSink>::Adopt(new TestSink(std::move(config)));
}

STDMETHODIMP TestSink::QueryInterface(REFIID iid, void** out) {
  return TestFilterBase::QueryInterface(iid, out);
}
STDMETHODIMP_(ULONG) TestSink::AddRef() {
  return TestFilterBase::AddRef();
}
STDMETHODIMP_(ULONG) TestSink::Release() {
  return TestFilterBase::Release();
}

// Adds seeking and the renderer flag to what TestFilterBase answers.
HRESULT TestSink::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IMediaSeeking) {
    *out = static_cast<IMediaSeeking*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) TestSink::GetMiscFlags() {
  return AM_FILTER_MISC_FLAGS_IS_RENDERER;
}

// Empty when the pin has no peer or the peer lacks IMediaSeeking; a failed QueryInterface leaves
// seeking null.
ComPtr<IMediaSeeking> TestSink::Upstream() const {
  ComPtr<IMediaSeeking> seeking;
  if (const ComPtr<IPin> peer = pin_.Peer()) {
    peer->QueryInterface(IID_IMediaSeeking, seeking.PutVoid());
  }
  return seeking;
}

// With no upstream seeking interface every call answers E_NOTIMPL; otherwise the peer's answer is
// returned unchanged.
#define VELMORA_FORWARD_SEEKING(call)                \
  const ComPtr<IMediaSeeking> upstream = Upstream(); \
  if (!upstream) return E_NOTIMPL;                   \
  return upstream->call

STDMETHODIMP TestSink::GetCapabilities(DWORD* capabilities) {
  VELMORA_FORWARD_SEEKING(GetCapabilities(capabilities));
}
STDMETHODIMP TestSink::CheckCapabilities(DWORD* capabilities) {
  VELMORA_FORWARD_SEEKING(CheckCapabilities(capabilities));
}
STDMETHODIMP TestSink::IsFormatSupported(const GUID* format) {
  VELMORA_FORWARD_SEEKING(IsFormatSupported(format));
}
STDMETHODIMP TestSink::QueryPreferredFormat(GUID* format) {
  VELMORA_FORWARD_SEEKING(QueryPreferredFormat(format));
}
STDMETHODIMP TestSink::GetTimeFormat(GUID* format) {
  VELMORA_FORWARD_SEEKING(GetTimeFormat(format));
}
STDMETHODIMP TestSink::IsUsingTimeFormat(const GUID* format) {
  VELMORA_FORWARD_SEEKING(IsUsingTimeFormat(format));
}
STDMETHODIMP TestSink::SetTimeFormat(const GUID* format) {
  VELMORA_FORWARD_SEEKING(SetTimeFormat(format));
}
STDMETHODIMP TestSink::GetDuration(LONGLONG* duration) {
  VELMORA_FORWARD_SEEKING(GetDuration(duration));
}
STDMETHODIMP TestSink::GetStopPosition(LONGLONG* stop) {
  VELMORA_FORWARD_SEEKING(GetStopPosition(stop));
}
STDMETHODIMP TestSink::GetCurrentPosition(LONGLONG* current) {
  VELMORA_FORWARD_SEEKING(GetCurrentPosition(current));
}
STDMETHODIMP TestSink::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                         LONGLONG source, const GUID* sourceFormat) {
  VELMORA_FORWARD_SEEKING(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
STDMETHODIMP TestSink::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                    DWORD stopFlags) {
  VELMORA_FORWARD_SEEKING(SetPositions(current, currentFlags, stop, stopFlags));
}
STDMETHODIMP TestSink::GetPositions(LONGLONG* current, LONGLONG* stop) {
  VELMORA_FORWARD_SEEKING(GetPositions(current, stop));
}
STDMETHODIMP TestSink::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  VELMORA_FORWARD_SEEKING(GetAvailable(earliest, latest));
}
STDMETHODIMP TestSink::SetRate(double rate) {
  VELMORA_FORWARD_SEEKING(SetRate(rate));
}
STDMETHODIMP TestSink::GetRate(double* rate) {
  VELMORA_FORWARD_SEEKING(GetRate(rate));
}
STDMETHODIMP TestSink::GetPreroll(LONGLONG* preroll) {
  VELMORA_FORWARD_SEEKING(GetPreroll(preroll));
}

#undef VELMORA_FORWARD_SEEKING

// Setters take effect on the next call, since each reader copies its setting under the lock.
void TestSink::SetRefuseQueryAccept(bool refuse) {
  std::lock_guard lock(lock_);
  config_.refuseQueryAccept = refuse;
}

void TestSink::SetReceiveResult(HRESULT result) {
  std::lock_guard lock(lock_);
  config_.receiveResult = result;
}

void TestSink::SetAccepts(std::function<bool(const AM_MEDIA_TYPE&)> accepts) {
  std::lock_guard lock(lock_);
  config_.accepts = std::move(accepts);
}

// The callback is copied out and called without the lock, so it may call the sink's getters
// without deadlocking on the non-recursive mutex.
bool TestSink::Accepts(const AM_MEDIA_TYPE& type) const {
  std::function<bool(const AM_MEDIA_TYPE&)> accepts;
  {
    std::lock_guard lock(lock_);
    accepts = config_.accepts;
  }
  return accepts ? accepts(type) : AnyAudioWave(type);
}

std::vector<MediaType> TestSink::ConnectedTypes() const {
  std::lock_guard lock(lock_);
  return connectedTypes_;
}

std::vector<std::pair<MediaType, HRESULT>> TestSink::QueryAcceptCalls() const {
  std::lock_guard lock(lock_);
  return queryAccepts_;
}

std::vector<ReceivedSample> TestSink::Samples() const {
  std::lock_guard lock(lock_);
  return samples_;
}

std::size_t TestSink::SampleCount() const {
  std::lock_guard lock(lock_);
  return samples_.size();
}

// Concatenates in arrival order. Samples taken without keepBytes contribute zeros, and samples
// sent to onData contribute nothing.
std::vector<BYTE> TestSink::AllBytes() const {
  std::lock_guard lock(lock_);
  std::vector<BYTE> all;
  for (const ReceivedSample& sample : samples_) {
    all.insert(all.end(), sample.bytes.begin(), sample.bytes.end());
  }
  return all;
}

int TestSink::EndOfStreamCount() const {
  std::lock_guard lock(lock_);
  return endOfStreams_;
}

std::size_t TestSink::SamplesBeforeEndOfStream() const {
  std::lock_guard lock(lock_);
  return samplesBeforeEos_;
}

std::vector<SegmentRecord> TestSink::Segments() const {
  std::lock_guard lock(lock_);
  return segments_;
}

int TestSink::BeginFlushCount() const {
  std::lock_guard lock(lock_);
  return beginFlushes_;
}

int TestSink::EndFlushCount() const {
  std::lock_guard lock(lock_);
  return endFlushes_;
}

std::optional<ALLOCATOR_PROPERTIES> TestSink::RequestedAllocator() const {
  std::lock_guard lock(lock_);
  return requested_;
}

std::optional<ALLOCATOR_PROPERTIES> TestSink::NotifiedAllocator() const {
  std::lock_guard lock(lock_);
  return notified_;
}

// flushing_, the type records and the allocator records are left as they are.
void TestSink::ClearStreamRecords() {
  std::lock_guard lock(lock_);
  samples_.clear();
  endOfStreams_ = 0;
  samplesBeforeEos_ = 0;
  segments_.clear();
  beginFlushes_ = 0;
  endFlushes_ = 0;
}

void TestSink::ClearConnectionRecords() {
  std::lock_guard lock(lock_);
  connectedTypes_.clear();
  queryAccepts_.clear();
}

}  // namespace velmora::dshow_kit
