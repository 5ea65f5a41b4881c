// Each dialog-page plug-in's parameter interface has one get/put pair per
// field, in field order. A plug-in lists its fields once as X(index, Name)
// and these macros declare the pairs in its interface, forward them to the
// effect core in its filter, and give hosts and panels the pairs by index.
#pragma once

#include <windows.h>

#define VELMORA_DECLARE_PARAMETER_PAIR(index, name)                      \
  virtual HRESULT STDMETHODCALLTYPE Get##name(int* value) = 0;           \
  virtual HRESULT STDMETHODCALLTYPE Put##name(int value) = 0;

#define VELMORA_IMPLEMENT_PARAMETER_PAIR(index, name)                                     \
  HRESULT STDMETHODCALLTYPE Get##name(int* value) override { return GetField(index, value); } \
  HRESULT STDMETHODCALLTYPE Put##name(int value) override { return PutField(index, value); }

namespace velmora::win {

// One field's pair of a parameter interface.
template <class Interface>
struct FieldAccessor {
  HRESULT (STDMETHODCALLTYPE Interface::*get)(int* value);
  HRESULT (STDMETHODCALLTYPE Interface::*put)(int value);
};

// A parameter interface's pairs in field order, as kFields; made for each
// interface from its field list by VELMORA_FIELD_TABLE.
template <class Interface>
struct FieldTable;

}  // namespace velmora::win

#define VELMORA_FIELD_ACCESSOR(index, name) {&Interface::Get##name, &Interface::Put##name},

#define VELMORA_FIELD_TABLE(ParametersInterface, FIELDS)                              \
  template <>                                                                         \
  struct velmora::win::FieldTable<ParametersInterface> {                              \
    using Interface = ParametersInterface;                                            \
    static constexpr FieldAccessor<Interface> kFields[] = {FIELDS(VELMORA_FIELD_ACCESSOR)}; \
  };
