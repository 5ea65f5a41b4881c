/*
 * Provides the COM services shared by both filter kinds on top of TransformFilter. It answers
 * ISpecifyPropertyPages with the plug-in's page, sizes the persistent stream from the derived
 * class's RecordBytes and lists the descriptor's programs. It proposes output types by copying the
 * connected input type and reshaping it to the derived class's OutputChannelsFor. It owns the
 * EffectCore whose formats are cleared on disconnect, and sizes output buffers after the upstream
 * allocator.
 */
#include "filter_services.h"

#include <algorithm>
#include <cwchar>

#include "input_pin.h"
#include "media_type.h"
#include "shell/format.h"

namespace velmora::win {

namespace {
// An output allocator whose granted buffers are smaller than this is refused by
// SizeBuffersLikeInput.
constexpr std::int32_t kMinOutputBufferBytes = 512;
}  // namespace

FilterServices::FilterServices(const PluginRecord& plugin)
    : TransformFilter(ToGUID(plugin.filterClass)),
      plugin_(plugin),
      descriptor_(plugin.descriptor),
      pageClsid_(ToGUID(plugin.pageClass)),
      parametersIid_(ToGUID(plugin.descriptor.parametersIid)),
      core_(plugin.descriptor, port_) {}

FilterServices::~FilterServices() = default;

HRESULT STDMETHODCALLTYPE FilterServices::QueryInterface(REFIID iid, void** object) {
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
  // One reference is added for whichever of the three interfaces was chosen; the TransformFilter
  // path handles its own.
  AddRef();
  return S_OK;
}

// --- ISpecifyPropertyPages

HRESULT STDMETHODCALLTYPE FilterServices::GetPages(CAUUID* pages) {
  if (pages == nullptr) return E_POINTER;
  // A one-element array from the COM task allocator, which the caller frees with CoTaskMemFree.
  pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (pages->pElems == nullptr) {
    pages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  pages->cElems = 1;
  pages->pElems[0] = pageClsid_;
  return S_OK;
}

// --- IPersistStream

HRESULT STDMETHODCALLTYPE FilterServices::GetSizeMax(ULARGE_INTEGER* size) {
  if (size == nullptr) return E_POINTER;
  // The derived class's record size, the number of bytes Save writes.
  size->QuadPart = static_cast<ULONGLONG>(RecordBytes());
  return S_OK;
}

// --- IFactoryPresets

bool FilterServices::ValidProgram(int index) const {
  // A negative index is refused before the cast to an unsigned size.
  return index >= 0 && static_cast<std::size_t>(index) < descriptor_.programs.size();
}

HRESULT STDMETHODCALLTYPE FilterServices::GetCount(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(descriptor_.programs.size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterServices::GetName(int index, WCHAR* name, int capacity) {
  // The index is checked first, so a bad index gives E_INVALIDARG even with a null buffer.
  if (!ValidProgram(index)) return E_INVALIDARG;
  if (name == nullptr) return E_POINTER;
  // A zero or negative capacity writes nothing and still succeeds.
  if (capacity <= 0) return S_OK;
  // Names are ANSI text of at most 64 bytes, in the system's code page.
  wchar_t wide[128] = {};
  // A failed conversion leaves an empty name.
  if (MultiByteToWideChar(CP_ACP, 0, descriptor_.programs[index].name, -1, wide, 128) <= 0) {
    wide[0] = L'\0';
  }
  // Truncates to capacity minus one for the terminator, so "Large Hall" into capacity 6 becomes
  // "Large".
  const std::size_t length = std::min<std::size_t>(wcslen(wide), std::size_t(capacity) - 1);
  wmemcpy(name, wide, length);
  name[length] = L'\0';
  return S_OK;
}

// --- Types

HRESULT FilterServices::CheckInputType(const AM_MEDIA_TYPE& type) {
  return velmora::CheckInputType(ViewOf(type));
}

HRESULT FilterServices::GetMediaType(int position, AM_MEDIA_TYPE* type) {
  InputPin* input = Input();
  // ProposalResult decides from the input's connection and the position, and anything but S_OK is
  // returned as it is.
  const HRESULT hr = ProposalResult(input != nullptr && input->IsConnected(), position);
  if (hr != S_OK) return hr;
  return OutputTypeFor(input->CurrentType(), type);
}

HRESULT FilterServices::OutputTypeFor(const AM_MEDIA_TYPE& input, AM_MEDIA_TYPE* output) {
  const HRESULT hr = CopyMediaType(output, input);
  if (FAILED(hr)) return hr;
  // A copy without a usable wave format block is freed and refused, so the caller never owns a
  // half-valid type.
  if (output->pbFormat == nullptr || output->cbFormat < kMinWaveFormatSize) {
    FreeMediaType(*output);
    return E_INVALIDARG;
  }
  const WaveFields fields = ReadWaveFields(output->pbFormat);
  // Only the channel count is changed, to what the derived class's OutputChannelsFor gives for the
  // input's count.
  ReshapeFormat(output->pbFormat, output->cbFormat, OutputChannelsFor(fields.channels));
  return S_OK;
}

HRESULT FilterServices::BreakConnect(PIN_DIRECTION direction) {
  // The same indices as SetMediaType: 0 for the input and 1 for any other direction.
  core_.ClearFormat(direction == PINDIR_INPUT ? 0 : 1);
  return S_OK;
}

HRESULT FilterServices::SizeBuffersLikeInput(IMemAllocator* allocator,
                                             ALLOCATOR_PROPERTIES* request,
                                             bool doubleMonoToStereo) {
  InputPin* input = Input();
  if (input != nullptr && input->IsConnected() && input->Allocator() != nullptr) {
    ALLOCATOR_PROPERTIES upstream{};
    // Count, size, alignment and prefix follow the upstream allocator when it can report them;
    // otherwise the request stays as given.
    if (SUCCEEDED(input->Allocator()->GetProperties(&upstream))) {
      request->cBuffers = upstream.cBuffers;
      request->cbBuffer = upstream.cbBuffer;
      request->cbAlign = upstream.cbAlign;
      request->cbPrefix = upstream.cbPrefix;
    }
  }
  if (doubleMonoToStereo) {
    const ConnectedFormat* in = core_.Format(0);
    const ConnectedFormat* out = core_.Format(1);
    // Doubling applies only to a mono input with a stereo output, so 4096 bytes becomes 8192.
    if (in != nullptr && out != nullptr && in->channels == 1 && out->channels == 2) {
      request->cbBuffer *= 2;
    }
  }
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // A successful SetProperties still fails when the granted buffers are under 512 bytes.
  return actual.cbBuffer < kMinOutputBufferBytes ? E_FAIL : hr;
}

// --- Parameter interfaces

HRESULT FilterServices::RegisterWindowOf(HWND window, int id) {
  // The id is passed on as unsigned; Core handles registering, unregistering and the limit on
  // windows.
  return core_.RegisterWindow(reinterpret_cast<WindowHandle>(window),
                              static_cast<std::uint32_t>(id));
}

}  // namespace velmora::win
