/*
 * Implements the filter for plug-ins whose engine keeps its own parameters. Initialize makes the
 * engine through the plug-in record's factory, checks the size of its record and keeps a snapshot
 * of that record as the clean baseline, then installs the filter as the engine's sink. IsDirty
 * compares the engine's current record against that baseline, and a clearing Save replaces it.
 * Load checks the header before the body reaches the engine. A pin's media type goes to the
 * EffectCore, and the input's also to the engine. Receive runs the engine's processor in place on
 * each sample, and the parameter methods check ids and pointers before forwarding to the engine's
 * link or control.
 */
#include "engine_filter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>

#include "input_pin.h"
#include "output_pin.h"
#include "sample_adapter.h"
#include "shell/record_header.h"
#include "shell/transform_loop.h"
#include "stream_adapter.h"

namespace velmora::win {

// GetFormatOf lets Core write a ConnectedFormat into the caller's WAVEFORMATEX, so the two must
// stay the same size.
static_assert(sizeof(WAVEFORMATEX) == sizeof(ConnectedFormat));

// --- Creation

EngineFilterBase::EngineFilterBase(const PluginRecord& plugin) : FilterServices(plugin) {}

EngineFilterBase::~EngineFilterBase() {
  // The engine still holds this filter as its sink while the destructor body runs, so the sink is
  // cleared before any notification can reach a filter being torn down.
  if (engine_) engine_->SetNotifySink(nullptr);
}

HRESULT EngineFilterBase::Initialize() {
  // A record without an engine factory leaves engine_ empty, which, like a factory that returns
  // null, ends as E_OUTOFMEMORY below.
  try {
    if (Plugin().createEngine != nullptr) engine_ = Plugin().createEngine();
  } catch (const std::bad_alloc&) {
    // A bad_alloc thrown by the factory becomes E_OUTOFMEMORY instead of escaping through COM.
    return E_OUTOFMEMORY;
  }
  if (!engine_) return E_OUTOFMEMORY;
  const std::size_t size = Control().RecordSize();
  // The record must hold at least its header and fit the fixed Record array, because every later
  // copy uses the first recordSize_ bytes of such an array.
  if (size < kRecordHeaderSize || size > kMaxRecordLength) return E_UNEXPECTED;
  recordSize_ = size;
  // The engine's defaults become the clean baseline, so a new filter compares equal and is not
  // dirty.
  if (!Control().SaveRecord(std::span(clean_.data(), recordSize_))) return E_UNEXPECTED;
  engine_->SetNotifySink(this);
  return S_OK;
}

// --- IPersistStream

std::span<std::uint8_t> EngineFilterBase::CurrentRecord(Record& buffer) {
  // Fills the first recordSize_ bytes of the caller's buffer with the engine's record; an empty
  // span means the engine could not save it.
  const std::span<std::uint8_t> record(buffer.data(), recordSize_);
  if (!Control().SaveRecord(record)) return {};
  return record;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::IsDirty() {
  // A save that kept the flag makes the filter dirty whatever the record now holds.
  if (dirty_.load(std::memory_order_relaxed)) return S_OK;
  Record buffer;
  const std::span<std::uint8_t> current = CurrentRecord(buffer);
  // The snapshot is taken outside the lock; recordLock_ only guards clean_ against a concurrent
  // clearing Save.
  std::lock_guard guard(recordLock_);
  // A snapshot that failed counts as different, so the filter reports itself dirty.
  const bool same =
      !current.empty() && std::memcmp(current.data(), clean_.data(), recordSize_) == 0;
  return same ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  StreamAdapter adapter(*stream);
  Record record{};
  // Only the header is read first, so a wrong record is refused before more of the stream is
  // consumed.
  HRESULT hr = ReadExactly(adapter, record.data(), kRecordHeaderSize);
  if (FAILED(hr)) return hr;
  // A record of another size or plug-in is refused before its body is read.
  const RecordHeader header = ReadRecordHeader(record.data());
  // For example, with recordSize_ 64, a header length of 60 or another plug-in's identifier gives
  // E_FAIL.
  if (header.length != static_cast<std::int32_t>(recordSize_) ||
      !(header.identifier == Plugin().descriptor.parametersIid)) {
    return E_FAIL;
  }
  // The body goes into the same buffer right after the header, so the engine receives the whole
  // record in one piece.
  hr = ReadExactly(adapter, record.data() + kRecordHeaderSize,
                   static_cast<std::uint32_t>(recordSize_ - kRecordHeaderSize));
  if (FAILED(hr)) return hr;
  // The engine checks the record again, sets every value (clamped) and has
  // the registered windows told.
  return Control().LoadRecord(std::span<const std::uint8_t>(record.data(), recordSize_)) ? S_OK
                                                                                       : E_FAIL;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  Record buffer;
  const std::span<std::uint8_t> record = CurrentRecord(buffer);
  // Nothing is written when the engine cannot produce its record.
  if (record.empty()) return E_UNEXPECTED;
  StreamAdapter adapter(*stream);
  const HRESULT hr =
      WriteExactly(adapter, record.data(), static_cast<std::uint32_t>(record.size()));
  // A failed write leaves both the baseline and the flag as they were.
  if (FAILED(hr)) return hr;
  // The record just written becomes the new baseline, so IsDirty gives S_FALSE until the engine's
  // record differs from it again.
  if (clearDirty != FALSE) {
    std::lock_guard guard(recordLock_);
    std::memcpy(clean_.data(), record.data(), recordSize_);
    dirty_.store(false, std::memory_order_relaxed);
  } else {
    // The flag stays set until a later Save clears it.
    dirty_.store(true, std::memory_order_relaxed);
  }
  return S_OK;
}

// --- IFactoryPresets

HRESULT STDMETHODCALLTYPE EngineFilterBase::Select(int index) {
  // Only the index is checked against the descriptor's programs; a valid one returns S_OK without
  // touching the engine.
  return ValidProgram(index) ? S_OK : E_INVALIDARG;
}

// --- Types

std::uint16_t EngineFilterBase::OutputChannelsFor(std::uint16_t inputChannels) {
  // Used by OutputTypeFor: with kAlwaysStereo a mono input (1) yields 2, and under any other rule
  // the input's count is kept.
  return Plugin().descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : inputChannels;
}

HRESULT EngineFilterBase::CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) {
  return velmora::CheckTransform(ViewOf(input), ViewOf(output), Plugin().descriptor.channelRule);
}

HRESULT EngineFilterBase::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) {
  // A missing or too-short format block is refused before either the engine or Core is changed.
  if (type.pbFormat == nullptr || type.cbFormat < kMinWaveFormatSize) return E_INVALIDARG;
  const ConnectedFormat format = MakeConnectedFormat(type.pbFormat);
  if (direction == PINDIR_INPUT) engine_->SetInputFormat(format);
  // Core keeps the format under index 0 for the input and 1 for the output, the same indices
  // BreakConnect clears.
  Core().SetFormat(direction == PINDIR_INPUT ? 0 : 1, format);
  return S_OK;
}

// Passing false means the buffer size is never doubled for a mono-to-stereo pair, since the output
// follows the input's size.
HRESULT EngineFilterBase::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  // Samples are delivered in place; the output's own buffers only hold copies
  // of read-only input samples, so they are sized like the input's.
  return SizeBuffersLikeInput(allocator, request, false);
}

// --- Streaming

HRESULT EngineFilterBase::StartStreaming() {
  return engine_->Processor().StartStreaming();
}

HRESULT EngineFilterBase::StopStreaming() {
  // The processor's stop gives no result, so this always reports S_OK.
  engine_->Processor().StopStreaming();
  return S_OK;
}

HRESULT EngineFilterBase::Receive(IMediaSample* sample) {
  const ConnectedFormat* in = Core().Format(0);
  // Both pins need a format, set by SetMediaType and cleared by BreakConnect; only the input's
  // goes to the in-place loop.
  if (in == nullptr || Core().Format(1) == nullptr) return VFW_E_NOT_CONNECTED;
  return ReceiveInPlaceOnPins(*this, sample, engine_->Processor(), *in);
}

// --- Notifications

void EngineFilterBase::ParametersReloaded() {
  Core().NotifyWindows(kReloadNotification);
}

// --- Parameter interface

bool EngineFilterBase::ValidId(int id) const {
  // A negative id is refused before the cast, so it cannot wrap to a huge unsigned value that
  // would pass.
  return id >= 0 && static_cast<std::size_t>(id) < Plugin().descriptor.FieldCount();
}

HRESULT EngineFilterBase::SetPositionOf(int id, float position) {
  if (!ValidId(id)) return E_INVALIDARG;
  // Only the id is checked here; the position goes to the link unchanged.
  Link().SetPosition(id, position);
  return S_OK;
}

HRESULT EngineFilterBase::GetPositionOf(int id, float* position) {
  if (position == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  *position = Link().GetPosition(id);
  return S_OK;
}

HRESULT EngineFilterBase::SetValueOf(int id, int value) {
  if (!ValidId(id)) return E_INVALIDARG;
  Link().SetValue(id, value);
  return S_OK;
}

HRESULT EngineFilterBase::GetValueOf(int id, int* value) {
  if (value == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  *value = Link().GetValue(id);
  return S_OK;
}

HRESULT EngineFilterBase::GetTextOf(int id, int form, char* buffer, int capacity) {
  if (buffer == nullptr) return E_POINTER;
  // Only forms 0 and 1 are cast to TextForm, and a capacity of at least 1 leaves room for the
  // terminator.
  if (!ValidId(id) || (form != 0 && form != 1) || capacity <= 0) return E_INVALIDARG;
  const std::size_t length = Link().GetText(id, buffer, static_cast<std::size_t>(capacity),
                                                  static_cast<TextForm>(form));
  // For example, with capacity 8, a reported length of 8 or more gives S_FALSE.
  return length < static_cast<std::size_t>(capacity) ? S_OK : S_FALSE;
}

HRESULT EngineFilterBase::SetTextOf(int id, const char* text) {
  if (text == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  Link().SetText(id, text);
  return S_OK;
}

HRESULT EngineFilterBase::ReadMeterOf(int slot, float* value) {
  if (value == nullptr) return E_POINTER;
  // Slots run from 0 to the record's MeterCount minus one.
  if (slot < 0 || static_cast<std::size_t>(slot) >= Plugin().MeterCount()) return E_INVALIDARG;
  *value = Link().ReadMeter(slot);
  return S_OK;
}

HRESULT EngineFilterBase::GetFormatOf(int index, WAVEFORMATEX* format) {
  if (format == nullptr) return E_POINTER;
  if (index != 0 && index != 1) return E_INVALIDARG;
  return Core().GetFormat(index, reinterpret_cast<std::uint8_t*>(format));
}

HRESULT EngineFilterBase::GetRecordSizeOf(int* size) {
  if (size == nullptr) return E_POINTER;
  *size = static_cast<int>(recordSize_);
  return S_OK;
}

HRESULT EngineFilterBase::SaveRecordOf(BYTE* record, int size) {
  if (record == nullptr) return E_POINTER;
  // Only recordSize_ bytes are written. A 100-byte buffer for a 64-byte record keeps its last 36
  // bytes untouched.
  if (size < 0 || static_cast<std::size_t>(size) < recordSize_) return E_INVALIDARG;
  return Control().SaveRecord(std::span<std::uint8_t>(record, recordSize_)) ? S_OK : E_UNEXPECTED;
}

HRESULT EngineFilterBase::LoadRecordOf(const BYTE* record, int size) {
  if (record == nullptr) return E_POINTER;
  if (size < 0) return E_INVALIDARG;
  // The size goes to the engine as given, and its refusal becomes E_INVALIDARG, not E_FAIL as in
  // Load. The dirty flag is not touched; IsDirty sees the change by comparison.
  return Control().LoadRecord(std::span<const std::uint8_t>(record, static_cast<std::size_t>(size)))
             ? S_OK
             : E_INVALIDARG;
}

}  // namespace velmora::win
