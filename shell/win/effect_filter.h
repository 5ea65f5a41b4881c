// The filter every dialog-page plug-in registers: our transform filter over
// the plug-in's EffectCore and engine, with its persistent stream, property
// page, factory programs and parameter interface. A plug-in passes its
// record and derives from EffectFilter<ItsParameterInterface>, adding only
// its get/put pairs (from its field macro) and plain methods.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shell/effect_core.h"
#include "shell/effect_processor.h"
#include "shell/transform_loop.h"
#include "shell/win/filter_services.h"

namespace velmora::win {

class EffectFilterBase : public FilterServices {
 public:
  explicit EffectFilterBase(const PluginRecord& plugin);

  // Second step of creation: the engine, then program 0, so a new filter
  // holds the default settings and reports itself dirty.
  HRESULT Initialize();

  // IPersistStream: the parameter record.
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
  HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;

  // IFactoryPresets: applies one of the plug-in's built-in programs.
  HRESULT STDMETHODCALLTYPE Select(int index) override;

  // TransformFilter
  HRESULT CheckTransform(const AM_MEDIA_TYPE& input, const AM_MEDIA_TYPE& output) override;
  HRESULT SetMediaType(PIN_DIRECTION direction, const AM_MEDIA_TYPE& type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT StartStreaming() override;
  HRESULT StopStreaming() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  void StreamTypeChanged() override;

  using FilterServices::Core;

 protected:
  ~EffectFilterBase() override;

  // The output channel count for a mono input where the plug-in lets the
  // user choose (kMonoSelectable): as its setting says (the descriptor's
  // mono output field, 1 when it is 0, else 2); 2 for a plug-in without one.
  virtual std::uint16_t MonoOutputChannels();
  std::uint16_t OutputChannelsFor(std::uint16_t inputChannels) override;
  std::size_t RecordBytes() override;

  // The parameter interface's common methods, for EffectFilter<> and the
  // plug-ins' get/put pairs.
  HRESULT GetParametersOf(int* block);
  HRESULT SetParametersOf(const int* block);
  HRESULT GetFormatOf(int index, WAVEFORMATEX* format);
  HRESULT GetField(int index, int* value);
  HRESULT PutField(int index, int value);
  // The filter's IPersistStream with a reference for the caller, or null.
  IPersistStream* PersistStream();

 private:
  // Before the first output sample of each input sample is filled: where the
  // user chooses the channel count of a mono input, a changed choice becomes
  // a new output type, if downstream accepts it, carried by that sample.
  class OutputLayoutCheck final : public IFirstOutputHook {
   public:
    explicit OutputLayoutCheck(EffectFilterBase& filter) : filter_(filter) {}
    HRESULT OnFirstOutput(IMediaBuffer& output) override;

   private:
    EffectFilterBase& filter_;
  };


  const PluginRecord& effect_;
  OutputLayoutCheck layoutCheck_{*this};
  std::unique_ptr<IEffectProcessor> processor_;
};

// Adds the plug-in's parameter interface, answered first by QueryInterface.
template <class Parameters>
class EffectFilter : public EffectFilterBase, public Parameters {
 public:
  explicit EffectFilter(const PluginRecord& plugin) : EffectFilterBase(plugin) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, ParametersIid())) {
      *object = static_cast<Parameters*>(this);
      AddRef();
      return S_OK;
    }
    return EffectFilterBase::QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return EffectFilterBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return EffectFilterBase::Release(); }

  HRESULT STDMETHODCALLTYPE GetParameters(int* block) override { return GetParametersOf(block); }
  HRESULT STDMETHODCALLTYPE SetParameters(const int* block) override {
    return SetParametersOf(block);
  }
  HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) override {
    return GetFormatOf(index, format);
  }
  HRESULT STDMETHODCALLTYPE RegisterWindow(HWND window, int id) override {
    return RegisterWindowOf(window, id);
  }

 protected:
  ~EffectFilter() override = default;
};

}  // namespace velmora::win
