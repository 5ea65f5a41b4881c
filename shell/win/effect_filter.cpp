#include "effect_filter.h"

#include "shell/win/in_place_step.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "com_ptr.h"
#include "input_pin.h"
#include "output_pin.h"
#include "sample_adapter.h"
#include "shell/stream_record.h"
#include "stream_adapter.h"

namespace velmora::win {

static_assert(std::is_same_v<int, std::int32_t>, "parameter records are 32-bit ints");
static_assert(sizeof(WAVEFORMATEX) == sizeof(ConnectedFormat));

namespace {
constexpr std::int32_t kMinOutputBufferBytes = 512;
}  // namespace

EffectFilterBase::EffectFilterBase(const EffectClass& effect)
    : TransformFilter(effect.filterClsid),
      effect_(effect),
      parametersIid_(ToGUID(effect.descriptor.parametersIid)),
      core_(effect.descriptor, port_) {}

EffectFilterBase::~EffectFilterBase() = default;

HRESULT EffectFilterBase::Initialize() {
  try {
    processor_ = effect_.createProcessor(core_);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!processor_) return E_OUTOFMEMORY;
  return Select(0);
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::QueryInterface(REFIID iid, void** object) {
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

HRESULT STDMETHODCALLTYPE EffectFilterBase::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = effect_.pageClsid;
  return S_OK;
}

// --- IPersistStream

HRESULT STDMETHODCALLTYPE EffectFilterBase::IsDirty() {
  return core_.IsDirty() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  StreamAdapter adapter(*stream);
  return LoadRecord(core_, adapter);
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  StreamAdapter adapter(*stream);
  return SaveRecord(core_, adapter, clearDirty != FALSE);
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  size->QuadPart = static_cast<ULONGLONG>(effect_.descriptor.RecordLength());
  return S_OK;
}

// --- IFactoryPresets

HRESULT STDMETHODCALLTYPE EffectFilterBase::GetCount(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(effect_.descriptor.programs.size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::GetName(int index, WCHAR* name, int capacity) {
  const auto& programs = effect_.descriptor.programs;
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

HRESULT STDMETHODCALLTYPE EffectFilterBase::Select(int index) {
  const auto& programs = effect_.descriptor.programs;
  if (index < 0 || static_cast<std::size_t>(index) >= programs.size()) return E_INVALIDARG;
  return core_.SetParameters(programs[index].values.data());
}

// --- Types

std::uint16_t EffectFilterBase::MonoOutputChannels() {
  const int field = effect_.descriptor.monoOutputField;
  if (field < 0) return 2;
  std::int32_t stereo = 1;
  core_.Get(static_cast<std::size_t>(field), &stereo);
  return stereo != 0 ? 2 : 1;
}

std::uint16_t EffectFilterBase::OutputChannelsFor(std::uint16_t inputChannels) {
  switch (effect_.descriptor.channelRule) {
    case ChannelRule::kAlwaysStereo:
      return 2;
    case ChannelRule::kMonoSelectable:
      return inputChannels == 1 ? MonoOutputChannels() : 2;
    case ChannelRule::kAny:
    case ChannelRule::kSameAsInput:
      break;
  }
  return inputChannels;
}

HRESULT EffectFilterBase::CheckInputType(const AM_MEDIA_TYPE& type) {
  return velmora::CheckInputType(ViewOf(type));
}

HRESULT EffectFilterBase::CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) {
  // An in-place filter delivers the input sample itself, so its output can
  // only be of the input's layout, whatever the plug-in's rule allows.
  const ChannelRule rule = effect_.receiveModel == ReceiveModel::kInPlace
                               ? ChannelRule::kSameAsInput
                               : effect_.descriptor.channelRule;
  return velmora::CheckTransform(ViewOf(input), ViewOf(output), rule, MonoOutputChannels());
}

HRESULT EffectFilterBase::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  InputPin* input = Input();
  const HRESULT hr = ProposalResult(input != nullptr && input->IsConnected(), position);
  if (hr != S_OK) return hr;
  return OutputTypeFor(input->CurrentType(), type);
}

HRESULT EffectFilterBase::OutputTypeFor(const AM_MEDIA_TYPE& input, AM_MEDIA_TYPE* output) {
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

HRESULT EffectFilterBase::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) {
  if (type.pbFormat == nullptr || type.cbFormat < kMinWaveFormatSize) return E_INVALIDARG;
  core_.SetFormat(direction == PINDIR_INPUT ? 0 : 1, MakeConnectedFormat(type.pbFormat));
  return S_OK;
}

HRESULT EffectFilterBase::BreakConnect(PIN_DIRECTION direction) {
  core_.ClearFormat(direction == PINDIR_INPUT ? 0 : 1);
  return S_OK;
}

HRESULT EffectFilterBase::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  // Buffers like the ones that arrive, so one input sample rarely needs
  // more than one output sample.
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
  const ConnectedFormat* in = core_.Format(0);
  const ConnectedFormat* out = core_.Format(1);
  if (in != nullptr && out != nullptr && in->channels == 1 && out->channels == 2) {
    request->cbBuffer *= 2;
  }
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < kMinOutputBufferBytes ? E_FAIL : hr;
}

// --- Streaming

HRESULT EffectFilterBase::StartStreaming() {
  return processor_->StartStreaming();
}

HRESULT EffectFilterBase::StopStreaming() {
  processor_->StopStreaming();
  return S_OK;
}

void EffectFilterBase::StreamTypeChanged() {
  // New rates or channel counts need engine memory of another size.
  processor_->StopStreaming();
  processor_->StartStreaming();
}

HRESULT EffectFilterBase::Receive(IMediaSample* sample) {
  const ConnectedFormat* in = core_.Format(0);
  const ConnectedFormat* out = core_.Format(1);
  if (in == nullptr || out == nullptr) return VFW_E_NOT_CONNECTED;
  if (effect_.receiveModel == ReceiveModel::kInPlace) {
    return ReceiveInPlaceOnPins(*this, sample, *processor_, *in);
  }
  SampleBuffer input(sample);
  OutputPort port(*Output(), *this);
  const HRESULT hr = ReceiveSample(input, port, *processor_, *in, *out, &layoutCheck_);
  // A flush that cut the sample short is no error of the stream.
  return FAILED(hr) && IsFlushing() ? S_FALSE : hr;
}

HRESULT EffectFilterBase::OutputLayoutCheck::OnFirstOutput(IMediaBuffer& output) {
  EffectFilterBase& f = filter_;
  if (f.effect_.descriptor.channelRule != ChannelRule::kMonoSelectable) return S_OK;
  const ConnectedFormat* in = f.core_.Format(0);
  const ConnectedFormat* out = f.core_.Format(1);
  if (in == nullptr || out == nullptr || in->channels != 1) return S_OK;
  if (out->channels == f.MonoOutputChannels()) return S_OK;

  MediaType next;
  HRESULT hr = f.OutputTypeFor(f.Input()->CurrentType(), next.Out());
  if (FAILED(hr)) return hr;
  OutputPin* pin = f.Output();
  ComPtr<IPin> downstream;
  if (FAILED(pin->ConnectedTo(downstream.Put())) || !downstream) return VFW_E_NOT_CONNECTED;
  // Refused: the output keeps its layout until downstream can take the new one.
  if (downstream->QueryAccept(&next.Get()) != S_OK) return S_OK;
  hr = pin->ChangeStreamType(next.Get());
  if (FAILED(hr)) return hr;
  // Every buffer the output port hands out is one of its sample buffers.
  return static_cast<SampleBuffer&>(output).Sample()->SetMediaType(
      const_cast<AM_MEDIA_TYPE*>(&next.Get()));
}

HRESULT EffectFilterBase::EndOfStream() {
  OutputPin* output = Output();
  if (output == nullptr) return S_OK;
  const ConnectedFormat* in = core_.Format(0);
  const ConnectedFormat* out = core_.Format(1);
  if (in == nullptr || out == nullptr || effect_.receiveModel != ReceiveModel::kSeparateWithTail) {
    return output->DeliverEndOfStream();
  }
  OutputPort port(*output, *this);
  const HRESULT hr = DrainToEndOfStream(port, *processor_, *in, *out);
  // A flush ends the drain, and the end of stream goes with the flushed data.
  return FAILED(hr) && IsFlushing() ? S_FALSE : hr;
}

// --- Parameter interface

HRESULT EffectFilterBase::GetParametersOf(int* block) {
  return core_.GetParameters(block);
}
HRESULT EffectFilterBase::SetParametersOf(const int* block) {
  return core_.SetParameters(block);
}

HRESULT EffectFilterBase::GetFormatOf(int index, WAVEFORMATEX* format) {
  if (format == nullptr) return E_POINTER;
  return core_.GetFormat(index, reinterpret_cast<std::uint8_t*>(format));
}

HRESULT EffectFilterBase::RegisterWindowOf(HWND window, int id) {
  return core_.RegisterWindow(reinterpret_cast<WindowHandle>(window),
                              static_cast<std::uint32_t>(id));
}

HRESULT EffectFilterBase::GetField(int index, int* value) {
  if (value == nullptr) return E_POINTER;
  return core_.Get(static_cast<std::size_t>(index), value);
}

HRESULT EffectFilterBase::PutField(int index, int value) {
  return core_.Put(static_cast<std::size_t>(index), value);
}

IPersistStream* EffectFilterBase::PersistStream() {
  IPersistStream* stream = nullptr;
  if (FAILED(QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&stream)))) {
    return nullptr;
  }
  return stream;
}

}  // namespace velmora::win
