// The control seam over a module's COM interfaces, for hosts and panels that
// reach a filter only through QueryInterface: fields, texts, meters, the
// stored record and the programs, as IEffectControl gives them for a filter
// in the same process. Made from the plug-in's record and the filter.
//
//   - Dialog-page plug-ins: fields through the parameter interface's get/put
//     pairs (FieldTable, from its field list), texts by the descriptor's
//     rules over GetParameters, the record through IPersistStream (so older
//     lengths load and an open panel is told), no meters.
//   - Plug-ins that keep their parameters in their engine: everything
//     through IEngineParameters by id.
//   - Programs through IFactoryPresets.
#pragma once

#include <windows.h>

#include <iterator>
#include <memory>
#include <new>

#include "shell/com_ptr.h"
#include "shell/effect_control.h"
#include "shell/plugin_record.h"
#include "shell/win/effect_parameters.h"
#include "shell/win/engine_parameters.h"
#include "shell/win/factory_presets.h"
#include "shell/win/guid.h"
#include "shell/win/parameter_pairs.h"

namespace velmora::win {

// What the two kinds share: the descriptor, programs and, for the dialog
// pages, the record through the filter's IPersistStream.
class ComEffectControl : public IEffectControl {
 public:
  const EffectDescriptor& Descriptor() const override { return plugin_.descriptor; }
  bool SelectProgram(std::size_t program) override;

 protected:
  ComEffectControl(const PluginRecord& plugin, IUnknown* filter);

  const PluginRecord& plugin_;
  ComPtr<IUnknown> filter_;
};

// A dialog-page plug-in's filter through IEffectParameters and its pairs.
class DialogPageControl : public ComEffectControl {
 public:
  std::int32_t GetField(std::size_t field) override;
  void PutField(std::size_t field, std::int32_t value) override;
  std::size_t FieldText(std::size_t field, TextForm form, char* buffer,
                        std::size_t size) override;
  void PutFieldText(std::size_t field, const char* text) override;
  std::size_t MeterCount() const override { return 0; }
  float ReadMeterLevel(std::size_t) override { return 0.0f; }
  std::size_t RecordSize() const override;
  bool SaveRecord(std::span<std::uint8_t> record) override;
  bool LoadRecord(std::span<const std::uint8_t> record) override;

 protected:
  DialogPageControl(const PluginRecord& plugin, IUnknown* filter);

  virtual HRESULT GetPair(std::size_t field, int* value) = 0;
  virtual HRESULT PutPair(std::size_t field, int value) = 0;

  ComPtr<IEffectParameters> parameters_;
};

template <class Interface>
class FieldPairControl final : public DialogPageControl {
 public:
  // Null when the filter does not answer the plug-in's interface.
  static std::unique_ptr<FieldPairControl> Create(const PluginRecord& plugin, IUnknown* filter) {
    std::unique_ptr<FieldPairControl> control(new (std::nothrow) FieldPairControl(plugin, filter));
    if (!control || !control->pairs_ || !control->parameters_) return nullptr;
    return control;
  }

 private:
  FieldPairControl(const PluginRecord& plugin, IUnknown* filter)
      : DialogPageControl(plugin, filter),
        pairs_(ComPtr<IUnknown>::Share(filter).As<Interface>(ToGUID(plugin.descriptor.parametersIid))) {}

  HRESULT GetPair(std::size_t field, int* value) override {
    if (field >= std::size(FieldTable<Interface>::kFields)) return E_INVALIDARG;
    return ((*pairs_).*(FieldTable<Interface>::kFields[field].get))(value);
  }
  HRESULT PutPair(std::size_t field, int value) override {
    if (field >= std::size(FieldTable<Interface>::kFields)) return E_INVALIDARG;
    return ((*pairs_).*(FieldTable<Interface>::kFields[field].put))(value);
  }

  ComPtr<Interface> pairs_;
};

// A compressor's filter through IEngineParameters.
class EngineParametersControl final : public ComEffectControl {
 public:
  // Null when the filter does not answer the plug-in's interface.
  static std::unique_ptr<EngineParametersControl> Create(const PluginRecord& plugin,
                                                         IUnknown* filter);

  std::int32_t GetField(std::size_t field) override;
  void PutField(std::size_t field, std::int32_t value) override;
  std::size_t FieldText(std::size_t field, TextForm form, char* buffer,
                        std::size_t size) override;
  void PutFieldText(std::size_t field, const char* text) override;
  std::size_t MeterCount() const override { return plugin_.MeterCount(); }
  float ReadMeterLevel(std::size_t meter) override;
  std::size_t RecordSize() const override;
  bool SaveRecord(std::span<std::uint8_t> record) override;
  bool LoadRecord(std::span<const std::uint8_t> record) override;

 private:
  EngineParametersControl(const PluginRecord& plugin, IUnknown* filter);

  ComPtr<IEngineParameters> engine_;
};

}  // namespace velmora::win
