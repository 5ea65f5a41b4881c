#include "engine_filter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "input_pin.h"
#include "output_pin.h"
#include "sample_adapter.h"
#include "shell/transform_loop.h"

namespace velmora::win {

static_assert(sizeof(WAVEFORMATEX) == sizeof(ConnectedFormat));

namespace {

constexpr std::int32_t kMinOutputBufferBytes = 512;
constexpr std::uint32_t kRecordHeaderBytes = 20;

// Reads exactly size bytes; a short read is a failure of its own.
HRESULT ReadExactly(IStream& stream, void* buffer, ULONG size) {
  ULONG read = 0;
  const HRESULT hr = stream.Read(buffer, size, &read);
  if (FAILED(hr)) return hr;
  return read == size ? S_OK : STG_E_READFAULT;
}

HRESULT WriteExactly(IStream& stream, const void* buffer, ULONG size) {
  ULONG written = 0;
  const HRESULT hr = stream.Write(buffer, size, &written);
  if (FAILED(hr)) return hr;
  return written == size ? S_OK : STG_E_WRITEFAULT;
}

std::int32_t RecordWord(const std::uint8_t* at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
      (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24));
}

}  // namespace

// --- Creation

EngineFilterBase::EngineFilterBase(const EngineClass& engine)
    : TransformFilter(engine.filterClsid),
      engine_(engine),
      parametersIid_(ToGUID(engine.descriptor.parametersIid)),
      core_(engine.descriptor, port_) {}

EngineFilterBase::~EngineFilterBase() = default;

HRESULT EngineFilterBase::Initialize() {
  if (!CreateEngine()) return E_OUTOFMEMORY;
  const std::int32_t size = RecordSize();
  if (size < static_cast<std::int32_t>(kRecordHeaderBytes) ||
      static_cast<std::size_t>(size) > kMaxEngineRecord) {
    return E_UNEXPECTED;
  }
  recordSize_ = static_cast<std::size_t>(size);
  if (!SaveEngineRecord(std::span(clean_.data(), recordSize_))) return E_UNEXPECTED;
  SetEngineSink(this);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_ISpecifyPropertyPages)) {
    *object = static_cast<ISpecifyPropertyPages*>(this);
  } else if (IsEqualIID(iid, IID_IPersistStream)) {
    *object = static_cast<IPersistStream*>(this);
  } else if (IsEqualIID(iid, IID_IFactoryPresets)) {
    *object = static_cast<IFactoryPresets*>(this);
  } else {
    return TransformFilter::QueryInterface(iid, object);
  }
  AddRef();
  return S_OK;
}

// --- ISpecifyPropertyPages

HRESULT STDMETHODCALLTYPE EngineFilterBase::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = engine_.pageClsid;
  return S_OK;
}

// --- IPersistStream

std::span<std::uint8_t> EngineFilterBase::CurrentRecord(Record& buffer) {
  const std::span<std::uint8_t> record(buffer.data(), recordSize_);
  if (!SaveEngineRecord(record)) return {};
  return record;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::IsDirty() {
  if (dirty_.load(std::memory_order_relaxed)) return S_OK;
  Record buffer;
  const std::span<std::uint8_t> current = CurrentRecord(buffer);
  std::lock_guard guard(recordLock_);
  const bool same =
      !current.empty() && std::memcmp(current.data(), clean_.data(), recordSize_) == 0;
  return same ? S_FALSE : S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  Record record{};
  HRESULT hr = ReadExactly(*stream, record.data(), kRecordHeaderBytes);
  if (FAILED(hr)) return hr;
  // A record of another size or plug-in is refused before its body is read.
  if (RecordWord(record.data()) != static_cast<std::int32_t>(recordSize_) ||
      !(GuidFromBytes(record.data() + 4) == engine_.descriptor.parametersIid)) {
    return E_FAIL;
  }
  hr = ReadExactly(*stream, record.data() + kRecordHeaderBytes,
                   static_cast<ULONG>(recordSize_ - kRecordHeaderBytes));
  if (FAILED(hr)) return hr;
  // The engine checks the record again, sets every value (clamped) and has
  // the registered windows told.
  return LoadEngineRecord(std::span<const std::uint8_t>(record.data(), recordSize_)) ? S_OK
                                                                                     : E_FAIL;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  Record buffer;
  const std::span<std::uint8_t> record = CurrentRecord(buffer);
  if (record.empty()) return E_UNEXPECTED;
  const HRESULT hr = WriteExactly(*stream, record.data(), static_cast<ULONG>(record.size()));
  if (FAILED(hr)) return hr;
  if (clearDirty != FALSE) {
    std::lock_guard guard(recordLock_);
    std::memcpy(clean_.data(), record.data(), recordSize_);
    dirty_.store(false, std::memory_order_relaxed);
  } else {
    dirty_.store(true, std::memory_order_relaxed);
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = static_cast<ULONGLONG>(recordSize_);
  return S_OK;
}

// --- IFactoryPresets

HRESULT STDMETHODCALLTYPE EngineFilterBase::GetCount(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(engine_.descriptor.programs.size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::GetName(int index, WCHAR* name, int capacity) {
  const auto& programs = engine_.descriptor.programs;
  if (index < 0 || static_cast<std::size_t>(index) >= programs.size()) return E_INVALIDARG;
  if (name == nullptr) return E_POINTER;
  if (capacity <= 0) return S_OK;
  // Names are ANSI text of at most 64 bytes, in the system's code page.
  wchar_t wide[128] = {};
  if (MultiByteToWideChar(CP_ACP, 0, programs[index].name, -1, wide, 128) <= 0) wide[0] = L'\0';
  const std::size_t length = std::min<std::size_t>(wcslen(wide), std::size_t(capacity) - 1);
  wmemcpy(name, wide, length);
  name[length] = L'\0';
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EngineFilterBase::Select(int index) {
  const auto& programs = engine_.descriptor.programs;
  if (index < 0 || static_cast<std::size_t>(index) >= programs.size()) return E_INVALIDARG;
  return S_OK;
}

// --- Types

std::uint16_t EngineFilterBase::OutputChannelsFor(std::uint16_t inputChannels) const {
  return engine_.descriptor.channelRule == ChannelRule::kAlwaysStereo ? 2 : inputChannels;
}

HRESULT EngineFilterBase::CheckInputType(const AM_MEDIA_TYPE& type) {
  return velmora::CheckInputType(ViewOf(type));
}

HRESULT EngineFilterBase::CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) {
  return velmora::CheckTransform(ViewOf(input), ViewOf(output), engine_.descriptor.channelRule);
}

HRESULT EngineFilterBase::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  InputPin* input = Input();
  const HRESULT hr = ProposalResult(input != nullptr && input->IsConnected(), position);
  if (hr != S_OK) return hr;
  return OutputTypeFor(input->CurrentType(), type);
}

HRESULT EngineFilterBase::OutputTypeFor(const AM_MEDIA_TYPE& input, AM_MEDIA_TYPE* output) {
  const HRESULT hr = CopyMediaType(output, input);
  if (FAILED(hr)) return hr;
  if (output->pbFormat == nullptr || output->cbFormat < kMinWaveFormatSize) {
    FreeMediaType(*output);
    return E_INVALIDARG;
  }
  const WaveFields fields = ReadWaveFields(output->pbFormat);
  ReshapeFormat(output->pbFormat, output->cbFormat, OutputChannelsFor(fields.channels));
  return S_OK;
}

HRESULT EngineFilterBase::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) {
  if (type.pbFormat == nullptr || type.cbFormat < kMinWaveFormatSize) return E_INVALIDARG;
  const ConnectedFormat format = MakeConnectedFormat(type.pbFormat);
  if (direction == PINDIR_INPUT) SetEngineFormat(format);
  core_.SetFormat(direction == PINDIR_INPUT ? 0 : 1, format);
  return S_OK;
}

HRESULT EngineFilterBase::BreakConnect(PIN_DIRECTION direction) {
  core_.ClearFormat(direction == PINDIR_INPUT ? 0 : 1);
  return S_OK;
}

HRESULT EngineFilterBase::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  // Samples are delivered in place; the output's own buffers only hold copies
  // of read-only input samples, so they are sized like the input's.
  InputPin* input = Input();
  if (input != nullptr && input->IsConnected() && input->Allocator() != nullptr) {
    ALLOCATOR_PROPERTIES upstream{};
    if (SUCCEEDED(input->Allocator()->GetProperties(&upstream))) {
      request->cBuffers = upstream.cBuffers;
      request->cbBuffer = upstream.cbBuffer;
      request->cbAlign = upstream.cbAlign;
      request->cbPrefix = upstream.cbPrefix;
    }
  }
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < kMinOutputBufferBytes ? E_FAIL : hr;
}

// --- Streaming

HRESULT EngineFilterBase::StartStreaming() {
  return Processor().StartStreaming();
}

HRESULT EngineFilterBase::StopStreaming() {
  Processor().StopStreaming();
  return S_OK;
}

HRESULT EngineFilterBase::Receive(IMediaSample* sample) {
  const ConnectedFormat* in = core_.Format(0);
  if (in == nullptr || core_.Format(1) == nullptr) return VFW_E_NOT_CONNECTED;
  return ReceiveInPlaceOnPins(*this, sample, Processor(), *in);
}

// --- Notifications

void EngineFilterBase::ParametersReloaded() {
  core_.NotifyWindows(kReloadNotification);
}

// --- Parameter interface

bool EngineFilterBase::ValidId(int id) const {
  return id >= 0 && static_cast<std::size_t>(id) < engine_.descriptor.FieldCount();
}

HRESULT EngineFilterBase::SetPositionOf(int id, float position) {
  if (!ValidId(id)) return E_INVALIDARG;
  Parameters().SetPosition(id, position);
  return S_OK;
}

HRESULT EngineFilterBase::GetPositionOf(int id, float* position) {
  if (position == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  *position = Parameters().GetPosition(id);
  return S_OK;
}

HRESULT EngineFilterBase::SetValueOf(int id, int value) {
  if (!ValidId(id)) return E_INVALIDARG;
  Parameters().SetValue(id, value);
  return S_OK;
}

HRESULT EngineFilterBase::GetValueOf(int id, int* value) {
  if (value == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  *value = Parameters().GetValue(id);
  return S_OK;
}

HRESULT EngineFilterBase::GetTextOf(int id, int form, char* buffer, int capacity) {
  if (buffer == nullptr) return E_POINTER;
  if (!ValidId(id) || (form != 0 && form != 1) || capacity <= 0) return E_INVALIDARG;
  const std::size_t length = Parameters().GetText(id, buffer, static_cast<std::size_t>(capacity),
                                                  static_cast<TextForm>(form));
  return length < static_cast<std::size_t>(capacity) ? S_OK : S_FALSE;
}

HRESULT EngineFilterBase::SetTextOf(int id, const char* text) {
  if (text == nullptr) return E_POINTER;
  if (!ValidId(id)) return E_INVALIDARG;
  Parameters().SetText(id, text);
  return S_OK;
}

HRESULT EngineFilterBase::ReadMeterOf(int slot, float* value) {
  if (value == nullptr) return E_POINTER;
  if (slot < 0 || slot >= engine_.meterCount) return E_INVALIDARG;
  *value = Parameters().ReadMeter(slot);
  return S_OK;
}

HRESULT EngineFilterBase::GetFormatOf(int index, WAVEFORMATEX* format) {
  if (format == nullptr) return E_POINTER;
  if (index != 0 && index != 1) return E_INVALIDARG;
  return core_.GetFormat(index, reinterpret_cast<std::uint8_t*>(format));
}

HRESULT EngineFilterBase::RegisterWindowOf(HWND window, int id) {
  return core_.RegisterWindow(reinterpret_cast<WindowHandle>(window),
                              static_cast<std::uint32_t>(id));
}

HRESULT EngineFilterBase::GetRecordSizeOf(int* size) {
  if (size == nullptr) return E_POINTER;
  *size = static_cast<int>(recordSize_);
  return S_OK;
}

HRESULT EngineFilterBase::SaveRecordOf(BYTE* record, int size) {
  if (record == nullptr) return E_POINTER;
  if (size < 0 || static_cast<std::size_t>(size) < recordSize_) return E_INVALIDARG;
  return SaveEngineRecord(std::span<std::uint8_t>(record, recordSize_)) ? S_OK : E_UNEXPECTED;
}

HRESULT EngineFilterBase::LoadRecordOf(const BYTE* record, int size) {
  if (record == nullptr) return E_POINTER;
  if (size < 0) return E_INVALIDARG;
  return LoadEngineRecord(std::span<const std::uint8_t>(record, static_cast<std::size_t>(size)))
             ? S_OK
             : E_INVALIDARG;
}

}  // namespace velmora::win
