// The filter of a plug-in whose engine keeps its own parameters under its own
// lock (the compressors): our transform filter over the plug-in's processor,
// processing every media sample in place, with the persistent stream carrying
// the engine's record, the property page, the factory programs and the
// IEngineParameters interface. A plug-in passes its record (whose engine
// factory makes the engine) and names EngineFilter<ItsParametersInterface>;
// nothing else.
//
// The filter keeps the connected formats and the two registered windows in
// an EffectCore, whose parameter block it leaves unused: the parameters live
// in the engine and are reached only through it.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "shell/effect_core.h"
#include "shell/engine_effect.h"
#include "shell/parameter_object.h"
#include "shell/win/engine_parameters.h"
#include "shell/win/filter_services.h"
#include "shell/win/in_place_step.h"

namespace velmora::win {

class EngineFilterBase : public FilterServices, private IEngineNotifySink {
 public:
  explicit EngineFilterBase(const PluginRecord& plugin);

  // Second step of creation: the engine, with the filter as its sink. A new
  // filter holds the engine's defaults and is not dirty.
  HRESULT Initialize();

  // IPersistStream: the engine's record. The filter is dirty after a save
  // that kept the flag, or while the engine's record differs from the one
  // last saved with the flag cleared (the defaults, for a new filter): a
  // setting changed and changed back is clean again.
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;

  // IFactoryPresets: the descriptor's programs carry no values: selecting
  // one leaves the engine's parameters as they are.
  HRESULT STDMETHODCALLTYPE Select(int index) override;

  // TransformFilter
  HRESULT CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) override;
  // The input's format also goes to the engine, which restarts with it.
  HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  // The engine's start: prepared, envelopes and meters cleared. When it
  // cannot be prepared the result is 14, a success code: the graph runs and
  // blocks pass through unchanged until a preparation succeeds.
  HRESULT StartStreaming() override;
  // Resets the meters.
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;

  const ConnectedFormat* Format(int index) const { return Core().Format(index); }

 protected:
  ~EngineFilterBase() override;

  // The parameter interface's bodies, for EngineFilter<>.
  HRESULT SetPositionOf(int id, float position);
  HRESULT GetPositionOf(int id, float* position);
  HRESULT SetValueOf(int id, int value);
  HRESULT GetValueOf(int id, int* value);
  HRESULT GetTextOf(int id, int form, char* buffer, int capacity);
  HRESULT SetTextOf(int id, const char* text);
  HRESULT ReadMeterOf(int slot, float* value);
  HRESULT GetFormatOf(int index, WAVEFORMATEX* format);
  HRESULT GetRecordSizeOf(int* size);
  HRESULT SaveRecordOf(BYTE* record, int size);
  HRESULT LoadRecordOf(const BYTE* record, int size);

 private:
  using Record = std::array<std::uint8_t, kMaxRecordLength>;

  // IEngineNotifySink: a load tells the registered windows to re-read; the
  // format notice is posted by SetMediaType for both pins, so the engine's
  // own is not repeated.
  void ParametersReloaded() override;
  void FormatChanged() override {}

  bool ValidId(int id) const;
  std::span<std::uint8_t> CurrentRecord(Record& buffer);
  IEngineEffect& Engine() { return *engine_; }
  IEffectControl& Control() { return engine_->Control(); }
  ParameterLink& Link() { return engine_->Link(); }
  std::uint16_t OutputChannelsFor(std::uint16_t inputChannels) override;
  std::size_t RecordBytes() override { return recordSize_; }

  std::unique_ptr<IEngineEffect> engine_;
  // Dirty bookkeeping: the record last saved with the flag cleared, and the
  // flag a save without clearing leaves set. Host threads only.
  CriticalSection recordLock_;
  Record clean_{};
  std::size_t recordSize_ = 0;
  std::atomic<bool> dirty_{false};
};

// Adds the plug-in's parameter interface, answered first by QueryInterface.
template <class ParametersInterface>
class EngineFilter : public EngineFilterBase, public ParametersInterface {
 public:
  explicit EngineFilter(const PluginRecord& plugin) : EngineFilterBase(plugin) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, ParametersIid())) {
      *object = static_cast<ParametersInterface*>(this);
      AddRef();
      return S_OK;
    }
    return EngineFilterBase::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return EngineFilterBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return EngineFilterBase::Release(); }

  HRESULT STDMETHODCALLTYPE SetPosition(int id, float position) override {
    return SetPositionOf(id, position);
  }
  HRESULT STDMETHODCALLTYPE GetPosition(int id, float* position) override {
    return GetPositionOf(id, position);
  }
  HRESULT STDMETHODCALLTYPE SetValue(int id, int value) override { return SetValueOf(id, value); }
  HRESULT STDMETHODCALLTYPE GetValue(int id, int* value) override { return GetValueOf(id, value); }
  HRESULT STDMETHODCALLTYPE GetText(int id, int form, char* buffer, int capacity) override {
    return GetTextOf(id, form, buffer, capacity);
  }
  HRESULT STDMETHODCALLTYPE SetText(int id, const char* text) override {
    return SetTextOf(id, text);
  }
  HRESULT STDMETHODCALLTYPE ReadMeter(int slot, float* value) override {
    return ReadMeterOf(slot, value);
  }
  HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) override {
    return GetFormatOf(index, format);
  }
  HRESULT STDMETHODCALLTYPE RegisterWindow(HWND window, int id) override {
    return RegisterWindowOf(window, id);
  }
  HRESULT STDMETHODCALLTYPE GetRecordSize(int* size) override { return GetRecordSizeOf(size); }
  HRESULT STDMETHODCALLTYPE SaveRecord(BYTE* record, int size) override {
    return SaveRecordOf(record, size);
  }
  HRESULT STDMETHODCALLTYPE LoadRecord(const BYTE* record, int size) override {
    return LoadRecordOf(record, size);
  }

 protected:
  ~EngineFilter() override = default;
};

}  // namespace velmora::win
