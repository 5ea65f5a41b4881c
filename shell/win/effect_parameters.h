// IEffectParameters: the shape every dialog-page plug-in's parameter
// interface starts with (IEchorinParameters, IHallmereParameters,
// ISwirlenParameters, IMirellonParameters); each adds one Get/Put pair per
// field in stored order, then its plain methods. Each module answers its
// own interface under an identifier of its own.
#pragma once

#include <windows.h>

#include <mmreg.h>
#include <unknwn.h>

struct IEffectParameters : public IUnknown {
  // Copies every field under the filter's lock into the caller's block.
  virtual HRESULT STDMETHODCALLTYPE GetParameters(int* block) = 0;
  // Replaces every field, clamping each; marks the settings changed and dirty.
  virtual HRESULT STDMETHODCALLTYPE SetParameters(const int* block) = 0;
  // Index 0 input, 1 output: the connected wave format (18 bytes of a
  // WAVEFORMATEX) into a 20-byte record; VFW_E_NOT_CONNECTED otherwise.
  virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) = 0;
  // Registers a window for notifications under a non-zero command id, or
  // unregisters it with id 0. Two windows at most: E_OUTOFMEMORY for a third.
  virtual HRESULT STDMETHODCALLTYPE RegisterWindow(HWND window, int id) = 0;
};
