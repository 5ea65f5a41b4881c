// The programs interface through which hosts list and apply a plug-in's
// factory settings. Its identifier is the same in every Velmora module.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {F41310AA-E725-414A-B643-D058959D05B3}
inline constexpr GUID IID_IFactoryPresets = {
    0xf41310aa, 0xe725, 0x414a, {0xb6, 0x43, 0xd0, 0x58, 0x95, 0x9d, 0x05, 0xb3}};

struct IFactoryPresets : public IUnknown {
  // Number of programs.
  virtual HRESULT STDMETHODCALLTYPE GetCount(int* count) = 0;
  // The program's name in the caller's buffer of capacity characters;
  // E_INVALIDARG for an index out of range.
  virtual HRESULT STDMETHODCALLTYPE GetName(int index, WCHAR* name, int capacity) = 0;
  // Applies the program's settings; E_INVALIDARG for an index out of range.
  virtual HRESULT STDMETHODCALLTYPE Select(int index) = 0;
};
