// What our two plug-in filters share: the transform filter with the property
// page, the persistent stream's fixed parts, the factory programs' names, the
// connected formats and registered windows in an EffectCore, and the media
// types and buffers of a filter whose output follows its input. Each filter
// adds how it keeps its parameters, its record and its program selection.
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "shell/effect_core.h"
#include "shell/plugin_record.h"
#include "shell/win/factory_presets.h"
#include "shell/win/transform_filter.h"
#include "shell/win/window_port_win.h"

namespace velmora::win {

class FilterServices : public TransformFilter,
                       public ISpecifyPropertyPages,
                       public IPersistStream,
                       public IFactoryPresets {
 public:
  explicit FilterServices(const PluginRecord& plugin);

  // ISpecifyPropertyPages, IPersistStream, IFactoryPresets, then the base
  // filter's interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return TransformFilter::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return TransformFilter::Release(); }
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override {
    return TransformFilter::GetClassID(clsid);
  }

  // ISpecifyPropertyPages: the plug-in's one page.
  HRESULT STDMETHODCALLTYPE GetPages(CAUUID* pages) override;

  // IPersistStream: the size of the filter's record.
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;

  // IFactoryPresets: the descriptor's program count and names.
  HRESULT STDMETHODCALLTYPE GetCount(int* count) override;
  HRESULT STDMETHODCALLTYPE GetName(int index, WCHAR* name, int capacity) override;

  // TransformFilter: the output type is the input's with the channel count
  // OutputChannelsFor gives.
  HRESULT CheckInputType(const AM_MEDIA_TYPE& type) override;
  HRESULT GetMediaType(int position, AM_MEDIA_TYPE* type) override;
  HRESULT OutputTypeFor(const AM_MEDIA_TYPE& input, AM_MEDIA_TYPE* output) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;

  const GUID& ParametersIid() const { return parametersIid_; }
  const PluginRecord& Plugin() const { return plugin_; }

 protected:
  ~FilterServices() override;

  EffectCore& Core() { return core_; }
  const EffectCore& Core() const { return core_; }
  // True for an index of one of the descriptor's programs.
  bool ValidProgram(int index) const;

  // The record's length in bytes, for GetSizeMax.
  virtual std::size_t RecordBytes() = 0;
  // The output channel count for an input of inputChannels.
  virtual std::uint16_t OutputChannelsFor(std::uint16_t inputChannels) = 0;

  // Asks for output buffers like the ones that arrive, twice their size when
  // doubleMonoToStereo is set and a mono input becomes a stereo output.
  HRESULT SizeBuffersLikeInput(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request,
                               bool doubleMonoToStereo);

  HRESULT RegisterWindowOf(HWND window, int id);

 private:
  const PluginRecord& plugin_;
  const EffectDescriptor& descriptor_;
  const CLSID pageClsid_;
  const GUID parametersIid_;
  WindowPortWin port_;
  EffectCore core_;
};

}  // namespace velmora::win
