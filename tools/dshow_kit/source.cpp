/*
 * Implements a test source filter whose single output pin connects downstream by offering one
 * media type, negotiates an allocator sized from SourceConfig, and pushes samples, flushes,
 * segments and end-of-stream into the connected peer only when the test calls the Deliver methods.
 * The pin holds a reference to its owning TestSource and, as a friend, reads and writes the
 * filter's lock-guarded fields directly: the last ReceiveConnection result, the granted allocator
 * properties, seek positions, rate and the seek log. Connect must complete before Deliver can send
 * anything. Activation commits the negotiated allocator and deactivation decommits it.
 * IMediaSeeking calls on the pin move the positions and, when active with flushOnSeek, flush and
 * restart the downstream segment.
 */
#include "tools/dshow_kit/source.h"

#include <cstring>

namespace velmora::dshow_kit {

namespace {

// Class identifiers of the test filters; nothing registers them.
constexpr CLSID kTestSourceClass = {
    0x5d0b6f31, 0x64a2, 0x4c1e, {0x8f, 0x52, 0x3a, 0x71, 0x0c, 0x9e, 0x21, 0x01}};

// A type counts as complete only when it names a major type and a format type and carries a format
// block. A null pointer, a GUID_NULL major or format type, or a missing pbFormat makes Connect
// fall back to the source's own type; the subtype is not checked.
bool FullySpecified(const AM_MEDIA_TYPE* type) {
  return type != nullptr && type->majortype != GUID_NULL && type->formattype != GUID_NULL &&
         type->pbFormat != nullptr;
}

}  // namespace

// ---- output pin -------------------------------------------------------------

SourceOutputPin::SourceOutputPin(TestSource& source)
    : TestPinBase(source, PINDIR_OUTPUT, L"Out"), source_(source) {}

STDMETHODIMP SourceOutputPin::QueryInterface(REFIID iid, void** out) {
  return TestPinBase::QueryInterface(iid, out);
}
STDMETHODIMP_(ULONG) SourceOutputPin::AddRef() {
  return TestPinBase::AddRef();
}
STDMETHODIMP_(ULONG) SourceOutputPin::Release() {
  return TestPinBase::Release();
}

// Answers IMediaSeeking only; every other IID gets E_NOINTERFACE here. The static_cast picks the
// IMediaSeeking base so the caller gets that vtable, and the AddRef gives the caller the reference
// a returned COM interface must hold.
HRESULT SourceOutputPin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IMediaSeeking) {
    *out = static_cast<IMediaSeeking*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

// The one type offered during enumeration is whatever SetType last stored, read under the filter's
// lock.
std::vector<MediaType> SourceOutputPin::PreferredTypes() const {
  return {source_.Type()};
}

// The steps run in this order: the receiver accepts the type, IMemInputPin is required, the
// connection is recorded, and then the allocator is negotiated. Each failure after
// ReceiveConnection disconnects the receiver, so neither side is left half connected.
STDMETHODIMP SourceOutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* type) {
  if (receiver == nullptr) return E_POINTER;
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  // Connecting is refused while the filter is paused or running; connections change only when
  // stopped.
  if (source_.State() != State_Stopped) return VFW_E_NOT_STOPPED;

  // A caller's partial type, for example one with only a major type, is not completed; the
  // source's own full type is offered instead.
  const MediaType offered = FullySpecified(type) ? MediaType(*type) : source_.Type();
  const HRESULT hr = receiver->ReceiveConnection(this, offered.Ptr());
  {
    // The result is saved even on failure, so a test can read the downstream pin's refusal code
    // through LastReceiveConnectionResult.
    std::lock_guard lock(source_.lock_);
    source_.lastReceiveConnection_ = hr;
  }
  if (FAILED(hr)) return hr;

  ComPtr<IMemInputPin> transport;
  // Without IMemInputPin no samples can be pushed, so the receiver, which has already accepted, is
  // told to Disconnect before returning.
  if (FAILED(receiver->QueryInterface(IID_IMemInputPin, transport.PutVoid()))) {
    receiver->Disconnect();
    return VFW_E_NO_TRANSPORT;
  }
  // The connection is recorded before allocator negotiation, and ClearConnection undoes it if
  // negotiation fails.
  SetConnection(receiver, offered.Get());
  const HRESULT allocated = NegotiateAllocator(transport.Get());
  if (FAILED(allocated)) {
    receiver->Disconnect();
    ClearConnection();
    return allocated;
  }
  // transport_ is set only on full success, so Deliver returns VFW_E_NOT_CONNECTED until then.
  transport_ = transport;
  return S_OK;
}

// Uses the downstream pin's allocator when it offers one, else a new standard memory allocator. It
// sets the properties, checks the grant, and then tells the downstream pin which allocator will be
// used.
HRESULT SourceOutputPin::NegotiateAllocator(IMemInputPin* transport) {
  ALLOCATOR_PROPERTIES wanted{};
  // The return value is ignored; wanted stays zeroed when the pin states no requirements, so the
  // config's values win below.
  transport->GetAllocatorRequirements(&wanted);
  ComPtr<IMemAllocator> allocator;
  if (FAILED(transport->GetAllocator(allocator.Put()))) {
    const HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IMemAllocator, allocator.PutVoid());
    if (FAILED(hr)) return hr;
  }
  const SourceConfig& config = source_.Config();
  ALLOCATOR_PROPERTIES request{};
  // Example: downstream wants 4 buffers and config.buffers is 2, so 4 are requested; if downstream
  // wants 0, then 2 are requested. The buffer size always comes from the config, never from
  // downstream.
  request.cBuffers = wanted.cBuffers > config.buffers ? wanted.cBuffers : config.buffers;
  request.cbBuffer = config.bufferBytes;
  // Alignment is raised to at least 1 when downstream states 0. The prefix is passed through
  // unchanged.
  request.cbAlign = wanted.cbAlign > 1 ? wanted.cbAlign : 1;
  request.cbPrefix = wanted.cbPrefix;
  ALLOCATOR_PROPERTIES actual{};
  HRESULT hr = allocator->SetProperties(&request, &actual);
  if (FAILED(hr)) return hr;
  // An allocator may grant other values than those asked. A grant smaller than bufferBytes is
  // refused, so every buffer holds at least bufferBytes.
  if (actual.cbBuffer < config.bufferBytes) return E_FAIL;
  // FALSE tells the receiver the samples are not read-only.
  hr = transport->NotifyAllocator(allocator.Get(), FALSE);
  if (FAILED(hr)) return hr;
  {
    std::lock_guard lock(source_.lock_);
    // granted_ keeps what the allocator actually granted, which tests read through
    // GrantedAllocator.
    source_.granted_ = actual;
  }
  allocator_ = allocator;
  return S_OK;
}

// An output pin is never the receiving side of a connection, so this always fails.
STDMETHODIMP SourceOutputPin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) {
  return E_UNEXPECTED;
}

// Tears down only this side; the peer is not told here. The allocator is decommitted before it is
// released.
STDMETHODIMP SourceOutputPin::Disconnect() {
  if (source_.State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // S_FALSE signals that nothing was connected: a no-op rather than an error.
  if (!IsConnected()) return S_FALSE;
  if (allocator_) allocator_->Decommit();
  allocator_.Reset();
  transport_.Reset();
  ClearConnection();
  return S_OK;
}

// Accepts a type only if its major type and its format block match the source's type byte for
// byte; the subtype and format type are not compared.
STDMETHODIMP SourceOutputPin::QueryAccept(const AM_MEDIA_TYPE* type) {
  if (type == nullptr) return E_POINTER;
  const MediaType own = source_.Type();
  return type->majortype == own.Get().majortype && type->cbFormat == own.Get().cbFormat &&
                 std::memcmp(type->pbFormat, own.Get().pbFormat, type->cbFormat) == 0
             ? S_OK
             : S_FALSE;
}

// Stream-control calls flow downstream from this pin, never into it, so all four return
// E_UNEXPECTED.
STDMETHODIMP SourceOutputPin::EndOfStream() {
  return E_UNEXPECTED;
}
STDMETHODIMP SourceOutputPin::BeginFlush() {
  return E_UNEXPECTED;
}
STDMETHODIMP SourceOutputPin::EndFlush() {
  return E_UNEXPECTED;
}
STDMETHODIMP SourceOutputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
  return E_UNEXPECTED;
}

// Both are null until Connect completes and again after Disconnect.
ComPtr<IMemInputPin> SourceOutputPin::Transport() const {
  return transport_;
}
ComPtr<IMemAllocator> SourceOutputPin::Allocator() const {
  return allocator_;
}

// IMediaSeeking

STDMETHODIMP SourceOutputPin::GetCapabilities(DWORD* capabilities) {
  // This fixed set is also what CheckCapabilities masks requests against.
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                  AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetDuration |
                  AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos;
  return S_OK;
}

// Masks the caller's bits down to those GetCapabilities reports. It returns S_OK if all asked bits
// survive, S_FALSE if some do, and E_FAIL if none do. Example: asking for CanSeekAbsolute plus
// CanPlayBackwards leaves only CanSeekAbsolute, giving S_FALSE; asking for nothing gives S_OK.
STDMETHODIMP SourceOutputPin::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  DWORD own = 0;
  GetCapabilities(&own);
  const DWORD asked = *capabilities;
  *capabilities &= own;
  if (*capabilities == asked) return S_OK;
  return *capabilities != 0 ? S_FALSE : E_FAIL;
}

// Only media time, in 100 ns units, is supported; other formats get S_FALSE rather than an error.
STDMETHODIMP SourceOutputPin::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP SourceOutputPin::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

// The time format is fixed, so the current format is always the preferred one.
STDMETHODIMP SourceOutputPin::GetTimeFormat(GUID* format) {
  return QueryPreferredFormat(format);
}

STDMETHODIMP SourceOutputPin::IsUsingTimeFormat(const GUID* format) {
  return IsFormatSupported(format);
}

// Setting media time succeeds as a no-op; any other format is refused with E_INVALIDARG.
STDMETHODIMP SourceOutputPin::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

// The duration comes straight from SourceConfig and does not change with seeks.
STDMETHODIMP SourceOutputPin::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  *duration = source_.Config().duration;
  return S_OK;
}

// The stop position starts at the configured duration, set in the constructor, and moves only
// through SetPositions.
STDMETHODIMP SourceOutputPin::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  *stop = source_.stop_;
  return S_OK;
}

STDMETHODIMP SourceOutputPin::GetCurrentPosition(LONGLONG* current) {
  if (current == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  *current = source_.current_;
  return S_OK;
}

// A null format pointer is taken as media time. Since both sides must be media time, the
// conversion is the identity.
STDMETHODIMP SourceOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat,
                                                LONGLONG source, const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  const bool targetOk = targetFormat == nullptr || *targetFormat == TIME_FORMAT_MEDIA_TIME;
  const bool sourceOk = sourceFormat == nullptr || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
  if (!targetOk || !sourceOk) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// Applies each position's positioning bits: absolute sets, relative adds, and none leaves the
// position as it is. It then logs the resulting positions with the raw flags in seeks_ and
// snapshots the segment under the lock, so the flush below runs without holding it.
STDMETHODIMP SourceOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                           DWORD stopFlags) {
  SeekRecord record{};
  record.currentFlags = currentFlags;
  record.stopFlags = stopFlags;
  REFERENCE_TIME segmentStart;
  REFERENCE_TIME segmentStop;
  double rate;
  {
    std::lock_guard lock(source_.lock_);
    const DWORD currentHow = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    // The pointer checks come before any change, so a null pointer with positioning bits returns
    // E_POINTER and leaves positions and log untouched. Pointers with no positioning bits may be
    // null.
    if (currentHow != AM_SEEKING_NoPositioning && current == nullptr) return E_POINTER;
    if (stopHow != AM_SEEKING_NoPositioning && stop == nullptr) return E_POINTER;
    if (currentHow == AM_SEEKING_AbsolutePositioning) source_.current_ = *current;
    // Example: current_ at 20,000,000 plus a relative *current of -5,000,000 gives 15,000,000;
    // nothing clamps the result.
    if (currentHow == AM_SEEKING_RelativePositioning) source_.current_ += *current;
    if (stopHow == AM_SEEKING_AbsolutePositioning) source_.stop_ = *stop;
    if (stopHow == AM_SEEKING_RelativePositioning) source_.stop_ += *stop;
    record.current = source_.current_;
    record.stop = source_.stop_;
    // Every call that passes the pointer checks is logged, even one with no positioning bits at
    // all.
    source_.seeks_.push_back(record);
    segmentStart = source_.current_;
    segmentStop = source_.stop_;
    rate = source_.rate_;
  }
  // The downstream flush and new segment are sent only when the config asks for it, the filter is
  // not stopped, the pin is connected and a current position was given. A stop-only change is
  // logged but sends nothing. The lock is already released because these calls go into the peer.
  if (source_.Config().flushOnSeek && source_.State() != State_Stopped && IsConnected() &&
      (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning) {
    // Begin and end flush are sent back to back; then the new segment carries the updated start,
    // stop and rate.
    source_.DeliverBeginFlush();
    source_.DeliverEndFlush();
    source_.DeliverNewSegment(segmentStart, segmentStop, rate);
  }
  return S_OK;
}

// Either pointer may be null; a null one is skipped.
STDMETHODIMP SourceOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
  std::lock_guard lock(source_.lock_);
  if (current != nullptr) *current = source_.current_;
  if (stop != nullptr) *stop = source_.stop_;
  return S_OK;
}

// The whole range from 0 to the configured duration is always reported as available.
STDMETHODIMP SourceOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) *latest = source_.Config().duration;
  return S_OK;
}

// Zero and negative rates are refused. The rate is only stored, reported by GetRate and sent with
// a flush-on-seek NewSegment; it does not change how Deliver stamps samples.
STDMETHODIMP SourceOutputPin::SetRate(double rate) {
  if (rate <= 0.0) return E_INVALIDARG;
  std::lock_guard lock(source_.lock_);
  source_.rate_ = rate;
  return S_OK;
}

STDMETHODIMP SourceOutputPin::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  std::lock_guard lock(source_.lock_);
  *rate = source_.rate_;
  return S_OK;
}

// No preroll is ever reported.
STDMETHODIMP SourceOutputPin::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// ---- filter -------------------------------------------------------------------

TestSource::TestSource(SourceConfig config)
    : TestFilterBase(L"Test Source", kTestSourceClass),
      config_(std::move(config)),
      stop_(config_.duration),
      pin_(*this) {}

// The constructor is private, so Create is the only way to get a TestSource.
ComPtr<TestSource> TestSource::Create(SourceConfig config) {
  return ComPtr<TestSource>::Adopt(new TestSource(std::move(config)));
}

// Only the offered type changes; the other config fields stay as Create set them.
void TestSource::SetType(MediaType type) {
  std::lock_guard lock(lock_);
  config_.type = std::move(type);
}

MediaType TestSource::Type() const {
  std::lock_guard lock(lock_);
  return config_.type;
}

DeliveredBuffer TestSource::LastDelivered() const {
  std::lock_guard lock(lock_);
  return lastDelivered_;
}

HRESULT TestSource::LastReceiveConnectionResult() const {
  std::lock_guard lock(lock_);
  return lastReceiveConnection_;
}

ALLOCATOR_PROPERTIES TestSource::GrantedAllocator() const {
  std::lock_guard lock(lock_);
  return granted_;
}

std::vector<SeekRecord> TestSource::Seeks() const {
  std::lock_guard lock(lock_);
  return seeks_;
}

// Commits the allocator negotiated at Connect, so GetBuffer can hand out samples while paused or
// running. An unconnected source activates with S_OK and has nothing to commit.
HRESULT TestSource::OnActivate() {
  const ComPtr<IMemAllocator> allocator = pin_.Allocator();
  return allocator ? allocator->Commit() : S_OK;
}

// Mirrors OnActivate: after Decommit, GetBuffer fails until the next activation.
void TestSource::OnDeactivate() {
  const ComPtr<IMemAllocator> allocator = pin_.Allocator();
  if (allocator) allocator->Decommit();
}

// Takes a sample from the negotiated allocator, waiting for a free one since no flags are passed.
// It copies the payload in, stamps times and flags from SampleSpec, records which sample and
// buffer were used, and returns the receiver's result from Receive.
HRESULT TestSource::Deliver(const void* data, long bytes, const SampleSpec& details) {
  const ComPtr<IMemAllocator> allocator = pin_.Allocator();
  const ComPtr<IMemInputPin> transport = pin_.Transport();
  // A missing reference means Connect never completed or Disconnect has run.
  if (!allocator || !transport) return VFW_E_NOT_CONNECTED;

  ComPtr<IMediaSample> sample;
  HRESULT hr = allocator->GetBuffer(sample.Put(), nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  // A payload larger than the sample's buffer, which holds at least bufferBytes (65,536 by
  // default), is refused with E_INVALIDARG.
  if (bytes > sample->GetSize()) return E_INVALIDARG;
  BYTE* buffer = nullptr;
  sample->GetPointer(&buffer);
  // Zero bytes skips the copy, so data may be null for an empty sample.
  if (bytes > 0) std::memcpy(buffer, data, static_cast<std::size_t>(bytes));
  sample->SetActualDataLength(bytes);
  // When hasTimes is false, the times are cleared rather than left alone, so a reused sample
  // carries no earlier stamp; media times are handled the same way below.
  if (details.hasTimes) {
    REFERENCE_TIME start = details.start;
    REFERENCE_TIME stop = details.stop;
    sample->SetTime(&start, &stop);
  } else {
    sample->SetTime(nullptr, nullptr);
  }
  if (details.hasMediaTimes) {
    LONGLONG start = details.mediaStart;
    LONGLONG stop = details.mediaStop;
    sample->SetMediaTime(&start, &stop);
  } else {
    sample->SetMediaTime(nullptr, nullptr);
  }
  // With SampleSpec's defaults, a sample is a sync point with no discontinuity or preroll.
  sample->SetDiscontinuity(details.discontinuity ? TRUE : FALSE);
  sample->SetSyncPoint(details.syncPoint ? TRUE : FALSE);
  sample->SetPreroll(details.preroll ? TRUE : FALSE);
  {
    std::lock_guard lock(lock_);
    // Recorded before Receive, so a filter that passes the same sample or memory on can be matched
    // while the call is still running.
    lastDelivered_ = {sample.Get(), buffer};
  }
  hr = transport->Receive(sample.Get());
  return hr;
}

// This and the other stream calls go straight to the connected peer pin on the calling thread, or
// return VFW_E_NOT_CONNECTED when there is none.
HRESULT TestSource::DeliverEndOfStream() {
  const ComPtr<IPin> peer = pin_.Peer();
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT TestSource::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const ComPtr<IPin> peer = pin_.Peer();
  return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

HRESULT TestSource::DeliverBeginFlush() {
  const ComPtr<IPin> peer = pin_.Peer();
  return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT TestSource::DeliverEndFlush() {
  const ComPtr<IPin> peer = pin_.Peer();
  return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

}  // namespace velmora::dshow_kit
