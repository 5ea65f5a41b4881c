/*
 * Answers IMediaSeeking and IMediaPosition on the output pin's behalf by forwarding each call to
 * the pin connected to the filter's input. The object has no reference count of its own:
 * QueryInterface, AddRef and Release all go to the owning pin, so its lifetime and interfaces are
 * the pin's. Forward looks the upstream pin up again on every call and keeps nothing between
 * calls; the IDispatch part offers no type information.
 */
#include "seeking_passthrough.h"

#include "shell/com_ptr.h"

namespace velmora::win {

// Two failure codes tell the cases apart: VFW_E_NOT_CONNECTED when the input has no upstream pin,
// E_NOTIMPL when that pin lacks the interface; otherwise the upstream result comes back unchanged
// and both references are released on return.
template <class Interface, class Call>
HRESULT SeekingPassthrough::Forward(REFIID iid, Call call) {
  ComPtr<IPin> upstream;
  if (FAILED(input_.ConnectedTo(upstream.Put())) || !upstream) return VFW_E_NOT_CONNECTED;
  ComPtr<Interface> target;
  if (FAILED(upstream->QueryInterface(iid, target.PutVoid())) || !target) return E_NOTIMPL;
  return call(target.Get());
}

// Asking this object for IMediaSeeking returns this same object through the pin's QueryInterface.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::QueryInterface(REFIID iid, void** object) {
  return owner_.QueryInterface(iid, object);
}
ULONG STDMETHODCALLTYPE SeekingPassthrough::AddRef() {
  return owner_.AddRef();
}
ULONG STDMETHODCALLTYPE SeekingPassthrough::Release() {
  return owner_.Release();
}

// --- IMediaSeeking

#define VELMORA_SEEK(call) \
  Forward<IMediaSeeking>(IID_IMediaSeeking, [&](IMediaSeeking* s) { return s->call; })

// Capabilities are the upstream pin's, whatever this filter does to the data.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetCapabilities(DWORD* capabilities) {
  return VELMORA_SEEK(GetCapabilities(capabilities));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::CheckCapabilities(DWORD* capabilities) {
  return VELMORA_SEEK(CheckCapabilities(capabilities));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::IsFormatSupported(const GUID* format) {
  return VELMORA_SEEK(IsFormatSupported(format));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::QueryPreferredFormat(GUID* format) {
  return VELMORA_SEEK(QueryPreferredFormat(format));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetTimeFormat(GUID* format) {
  return VELMORA_SEEK(GetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::IsUsingTimeFormat(const GUID* format) {
  return VELMORA_SEEK(IsUsingTimeFormat(format));
}
// A time format set here is set upstream; this object stores none.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::SetTimeFormat(const GUID* format) {
  return VELMORA_SEEK(SetTimeFormat(format));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetDuration(LONGLONG* duration) {
  return VELMORA_SEEK(GetDuration(duration));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetStopPosition(LONGLONG* stop) {
  return VELMORA_SEEK(GetStopPosition(stop));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetCurrentPosition(LONGLONG* current) {
  return VELMORA_SEEK(GetCurrentPosition(current));
}
// Pointer arguments are passed on as given, so null checks fall to the upstream implementation.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::ConvertTimeFormat(LONGLONG* target,
                                                                const GUID* targetFormat,
                                                                LONGLONG source,
                                                                const GUID* sourceFormat) {
  return VELMORA_SEEK(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
// Both positions and their flags reach upstream unchanged; any values written back come from
// there.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::SetPositions(LONGLONG* current, DWORD currentFlags,
                                                           LONGLONG* stop, DWORD stopFlags) {
  return VELMORA_SEEK(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetPositions(LONGLONG* current, LONGLONG* stop) {
  return VELMORA_SEEK(GetPositions(current, stop));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  return VELMORA_SEEK(GetAvailable(earliest, latest));
}
// The rate is set upstream only; nothing here scales times.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::SetRate(double rate) {
  return VELMORA_SEEK(SetRate(rate));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetRate(double* rate) {
  return VELMORA_SEEK(GetRate(rate));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetPreroll(LONGLONG* preroll) {
  return VELMORA_SEEK(GetPreroll(preroll));
}

#undef VELMORA_SEEK

// --- IDispatch

HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetTypeInfoCount(UINT* count) {
  // Zero type-information entries, so callers cannot look names up; the remaining IDispatch
  // methods return E_NOTIMPL.
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  // The out pointer is cleared even though the call fails.
  if (info != nullptr) *info = nullptr;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID,
                                                            DISPID*) {
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*,
                                                     VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// --- IMediaPosition

#define VELMORA_POSITION(call) \
  Forward<IMediaPosition>(IID_IMediaPosition, [&](IMediaPosition* p) { return p->call; })

// REFTIME values are passed upstream as given, with no conversion.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::get_Duration(REFTIME* length) {
  return VELMORA_POSITION(get_Duration(length));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::put_CurrentPosition(REFTIME time) {
  return VELMORA_POSITION(put_CurrentPosition(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::get_CurrentPosition(REFTIME* time) {
  return VELMORA_POSITION(get_CurrentPosition(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::get_StopTime(REFTIME* time) {
  return VELMORA_POSITION(get_StopTime(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::put_StopTime(REFTIME time) {
  return VELMORA_POSITION(put_StopTime(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::get_PrerollTime(REFTIME* time) {
  return VELMORA_POSITION(get_PrerollTime(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::put_PrerollTime(REFTIME time) {
  return VELMORA_POSITION(put_PrerollTime(time));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::put_Rate(double rate) {
  return VELMORA_POSITION(put_Rate(rate));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::get_Rate(double* rate) {
  return VELMORA_POSITION(get_Rate(rate));
}
// Answers through IMediaPosition upstream, so a filter offering only IMediaSeeking yields
// E_NOTIMPL here.
HRESULT STDMETHODCALLTYPE SeekingPassthrough::CanSeekForward(LONG* can) {
  return VELMORA_POSITION(CanSeekForward(can));
}
HRESULT STDMETHODCALLTYPE SeekingPassthrough::CanSeekBackward(LONG* can) {
  return VELMORA_POSITION(CanSeekBackward(can));
}

#undef VELMORA_POSITION

}  // namespace velmora::win
