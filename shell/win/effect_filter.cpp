/*
 * Implements the audio effect filter over a plug-in processor made in Initialize: type checks,
 * format storage, persistence through the core's record, program selection and streaming. Receive
 * takes the in-place path or the path that spreads a sample over output samples, depending on the
 * plug-in's receive model. EndOfStream drains the tail only for the separate-with-tail model. The
 * core holds the connected formats in slot 0 (input) and slot 1 (output); SetMediaType writes them
 * and the streaming steps read them.
 */
#include "effect_filter.h"

#include "shell/win/in_place_step.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <type_traits>

#include "shell/com_ptr.h"
#include "input_pin.h"
#include "output_pin.h"
#include "sample_adapter.h"
#include "shell/stream_record.h"
#include "stream_adapter.h"

namespace velmora::win {

static_assert(std::is_same_v<int, std::int32_t>, "parameter records are 32-bit ints");
// Equal sizes let GetFormatOf write a connected format straight into the caller's WAVEFORMATEX.
static_assert(sizeof(WAVEFORMATEX) == sizeof(ConnectedFormat));

EffectFilterBase::EffectFilterBase(const PluginRecord& plugin)
    : FilterServices(plugin), effect_(plugin) {}

EffectFilterBase::~EffectFilterBase() = default;

HRESULT EffectFilterBase::Initialize() {
  try {
    // A thrown bad_alloc and a null processor both become E_OUTOFMEMORY.
    processor_ = effect_.createProcessor(Core());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!processor_) return E_OUTOFMEMORY;
  // A new filter starts with program 0 applied, and if that selection fails, creation fails too.
  return Select(0);
}

// --- IPersistStream

HRESULT STDMETHODCALLTYPE EffectFilterBase::IsDirty() {
  return Core().IsDirty() ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  StreamAdapter adapter(*stream);
  return LoadRecord(Core(), adapter);
}

HRESULT STDMETHODCALLTYPE EffectFilterBase::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  StreamAdapter adapter(*stream);
  // A nonzero clearDirty asks the core to clear its dirty flag once the record is written.
  return SaveRecord(Core(), adapter, clearDirty != FALSE);
}

std::size_t EffectFilterBase::RecordBytes() {
  return effect_.descriptor.RecordLength();
}

// --- IFactoryPresets

HRESULT STDMETHODCALLTYPE EffectFilterBase::Select(int index) {
  // The range check comes before the cast, so a negative index never wraps to a huge size_t.
  if (!ValidProgram(index)) return E_INVALIDARG;
  return Core().SelectProgram(static_cast<std::size_t>(index)) ? S_OK : E_INVALIDARG;
}

// --- Types

std::uint16_t EffectFilterBase::MonoOutputChannels() {
  return velmora::MonoOutputChannels(Core());
}

std::uint16_t EffectFilterBase::OutputChannelsFor(std::uint16_t inputChannels) {
  switch (effect_.descriptor.channelRule) {
    case ChannelRule::kAlwaysStereo:
      return 2;
    case ChannelRule::kMonoSelectable:
      // A mono input gets the core's current mono output count, and any other input gets 2. kAny
      // and kSameAsInput pass the input count through.
      return inputChannels == 1 ? MonoOutputChannels() : 2;
    case ChannelRule::kAny:
    case ChannelRule::kSameAsInput:
      break;
  }
  return inputChannels;
}

HRESULT EffectFilterBase::CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) {
  // An in-place filter delivers the input sample itself, so its output can
  // only be of the input's layout, whatever the plug-in's rule allows.
  const ChannelRule rule = effect_.receiveModel == ReceiveModel::kInPlace
                               ? ChannelRule::kSameAsInput
                               : effect_.descriptor.channelRule;
  return velmora::CheckTransform(ViewOf(input), ViewOf(output), rule, MonoOutputChannels());
}

HRESULT EffectFilterBase::SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) {
  // A format block missing or shorter than the minimal wave format is refused before any of it is
  // read.
  if (type.pbFormat == nullptr || type.cbFormat < kMinWaveFormatSize) return E_INVALIDARG;
  Core().SetFormat(direction == PINDIR_INPUT ? 0 : 1, MakeConnectedFormat(type.pbFormat));
  return S_OK;
}

HRESULT EffectFilterBase::DecideBufferSize(IMemAllocator* allocator,
                                           ALLOCATOR_PROPERTIES* request) {
  // Buffers like the ones that arrive, so one input sample rarely needs
  // more than one output sample.
  return SizeBuffersLikeInput(allocator, request, true);
}

// --- Streaming

HRESULT EffectFilterBase::StartStreaming() {
  return processor_->StartStreaming();
}

HRESULT EffectFilterBase::StopStreaming() {
  // The processor's stop result is not used; stopping always reports S_OK.
  processor_->StopStreaming();
  return S_OK;
}

void EffectFilterBase::StreamTypeChanged() {
  // New rates or channel counts need engine memory of another size.
  processor_->StopStreaming();
  processor_->StartStreaming();
}

HRESULT EffectFilterBase::Receive(IMediaSample* sample) {
  const ConnectedFormat* in = Core().Format(0);
  const ConnectedFormat* out = Core().Format(1);
  // A missing format in either slot means a pin is unconnected, so nothing is processed.
  if (in == nullptr || out == nullptr) return VFW_E_NOT_CONNECTED;
  if (effect_.receiveModel == ReceiveModel::kInPlace) {
    return ReceiveInPlaceOnPins(*this, sample, *processor_, *in);
  }
  SampleBuffer input(sample);
  OutputPort port(*Output(), *this);
  // The hook is passed so that the first output sample of each input sample can carry a change of
  // output type.
  const HRESULT hr = ReceiveSample(input, port, *processor_, *in, *out, &layoutCheck_);
  // A flush that cut the sample short is no error of the stream.
  return FAILED(hr) && IsFlushing() ? S_FALSE : hr;
}

HRESULT EffectFilterBase::OutputLayoutCheck::OnFirstOutput(IMediaBuffer& output) {
  EffectFilterBase& f = filter_;
  // Only a kMonoSelectable plug-in with mono input can change layout while streaming. For example,
  // if the output is connected as stereo and the core's mono output count is now 1, a new type is
  // proposed.
  if (f.effect_.descriptor.channelRule != ChannelRule::kMonoSelectable) return S_OK;
  const ConnectedFormat* in = f.Core().Format(0);
  const ConnectedFormat* out = f.Core().Format(1);
  if (in == nullptr || out == nullptr || in->channels != 1) return S_OK;
  if (out->channels == f.MonoOutputChannels()) return S_OK;

  MediaType next;
  // The proposed output type is derived from the input pin's current type.
  HRESULT hr = f.OutputTypeFor(f.Input()->CurrentType(), next.Out());
  if (FAILED(hr)) return hr;
  OutputPin* pin = f.Output();
  ComPtr<IPin> downstream;
  // Without a downstream pin there is nowhere to announce the type, so this returns
  // VFW_E_NOT_CONNECTED.
  if (FAILED(pin->ConnectedTo(downstream.Put())) || !downstream) return VFW_E_NOT_CONNECTED;
  // Refused: the output keeps its layout until downstream can take the new one.
  if (downstream->QueryAccept(&next.Get()) != S_OK) return S_OK;
  // The pin switches its own type first, and the sample is then marked, so downstream learns of
  // the change with the first data in the new layout.
  hr = pin->ChangeStreamType(next.Get());
  if (FAILED(hr)) return hr;
  // Every buffer the output port hands out is one of its sample buffers.
  return static_cast<SampleBuffer&>(output).Sample()->SetMediaType(
      const_cast<AM_MEDIA_TYPE*>(&next.Get()));
}

HRESULT EffectFilterBase::EndOfStream() {
  OutputPin* output = Output();
  // Without an output pin there is nothing to deliver.
  if (output == nullptr) return S_OK;
  const ConnectedFormat* in = Core().Format(0);
  const ConnectedFormat* out = Core().Format(1);
  // Without both formats, or for any model without a tail, the end of stream is passed on
  // directly.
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
  return Core().GetParameters(block);
}
HRESULT EffectFilterBase::SetParametersOf(const int* block) {
  return Core().SetParameters(block);
}

HRESULT EffectFilterBase::GetFormatOf(int index, WAVEFORMATEX* format) {
  if (format == nullptr) return E_POINTER;
  return Core().GetFormat(index, reinterpret_cast<std::uint8_t*>(format));
}

HRESULT EffectFilterBase::GetField(int index, int* value) {
  // A null out-pointer is refused before the core is asked for the field.
  if (value == nullptr) return E_POINTER;
  return Core().Get(static_cast<std::size_t>(index), value);
}

HRESULT EffectFilterBase::PutField(int index, int value) {
  return Core().Put(static_cast<std::size_t>(index), value);
}

IPersistStream* EffectFilterBase::PersistStream() {
  IPersistStream* stream = nullptr;
  // On success the caller receives the reference that QueryInterface added and must release it; on
  // failure the result is null.
  if (FAILED(QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&stream)))) {
    return nullptr;
  }
  return stream;
}

}  // namespace velmora::win
