// The page's hold on the filter it edits: the plug-in's parameter interface,
// reached only through QueryInterface, with its fields by index, the window
// registration, the meter source and the persistent stream. A plug-in makes
// its link from its field list:
//
//   VELMORA_PAGE_FIELD_LINK(IEchorinParameters, VELMORA_ECHORIN_FIELDS, kEchorinFields)
//   ... MakeFilterLink<IEchorinParameters>(object, IID_IEchorinParameters, kEchorinFields)
#pragma once

#include <ocidl.h>
#include <windows.h>

#include <concepts>
#include <memory>
#include <span>

#include "page/field_port.h"
#include "shell/com_ptr.h"

namespace velmora::win {

class IFilterLink : public page::IFieldPort {
 public:
  virtual ~IFilterLink() = default;
  virtual HRESULT RegisterWindow(HWND window, int id) = 0;
  // The filter's IPersistStream with a reference for the caller, or null.
  virtual IPersistStream* PersistStream() = 0;
};

// One field's pair of methods on a plug-in's parameter interface.
template <class Parameters>
struct FieldMethods {
  HRESULT (STDMETHODCALLTYPE Parameters::*get)(int*);
  HRESULT (STDMETHODCALLTYPE Parameters::*put)(int);
};

#define VELMORA_PAGE_FIELD_METHODS(index, name) {&Interface::Get##name, &Interface::Put##name},
#define VELMORA_PAGE_FIELD_LINK(interface_, fields_, table)      \
  using Interface = interface_;                                  \
  constexpr ::velmora::win::FieldMethods<interface_> table[] = { \
      fields_(VELMORA_PAGE_FIELD_METHODS)};

template <class Parameters>
concept HasMeterSource = requires(Parameters& p) {
  p.SetMeterSource(0);
  { p.GetMeterSource() } -> std::convertible_to<int>;
};

template <class Parameters>
class FilterLink final : public IFilterLink {
 public:
  FilterLink(ComPtr<Parameters> parameters, std::span<const FieldMethods<Parameters>> fields)
      : parameters_(std::move(parameters)), fields_(fields) {}

  std::int32_t Get(int field) override {
    int value = 0;
    if (Valid(field)) (parameters_.Get()->*fields_[static_cast<std::size_t>(field)].get)(&value);
    return value;
  }
  void Put(int field, std::int32_t value) override {
    if (Valid(field)) (parameters_.Get()->*fields_[static_cast<std::size_t>(field)].put)(value);
  }
  std::int32_t MeterSource() override {
    if constexpr (HasMeterSource<Parameters>) return parameters_->GetMeterSource();
    return -1;
  }
  void SetMeterSource(std::int32_t source) override {
    if constexpr (HasMeterSource<Parameters>) parameters_->SetMeterSource(source);
    (void)source;
  }
  int InputChannels() override {
    WAVEFORMATEX format{};
    if (FAILED(parameters_->GetFormat(0, &format))) return 0;
    return format.nChannels;
  }
  HRESULT RegisterWindow(HWND window, int id) override {
    return parameters_->RegisterWindow(window, id);
  }
  IPersistStream* PersistStream() override { return parameters_->GetPersistStream(); }

 private:
  bool Valid(int field) const {
    return field >= 0 && static_cast<std::size_t>(field) < fields_.size();
  }
  ComPtr<Parameters> parameters_;
  std::span<const FieldMethods<Parameters>> fields_;
};

// The link to the object the host gives the page, or null when it does not
// answer the plug-in's parameter interface.
template <class Parameters>
std::unique_ptr<IFilterLink> MakeFilterLink(IUnknown* object, const IID& iid,
                                            std::span<const FieldMethods<Parameters>> fields) {
  if (object == nullptr) return nullptr;
  ComPtr<Parameters> parameters;
  if (FAILED(object->QueryInterface(iid, parameters.PutVoid())) || !parameters) return nullptr;
  return std::make_unique<FilterLink<Parameters>>(std::move(parameters), fields);
}

}  // namespace velmora::win
