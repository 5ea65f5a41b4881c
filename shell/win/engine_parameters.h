// IEngineParameters: how a host, and the plug-in's own panel, reach the
// parameters and meters of a plug-in whose engine keeps its own parameters
// (the compressors). Each module answers it under an interface identifier of
// its own (IOrvaneParameters, ITavelinParameters), which is also the
// identifier its persistent record carries; the layout is the same for all.
//
// Parameters are addressed by id, 0 .. count - 1, as the module's header
// lists them. Values are the stored integers in display units (hundredths of
// a decibel, hundredths of a ratio, switch positions); a position is the
// same value mapped onto 0..1 as the panel's faders show it.
//
// Threading: every method may be called from any thread at any time, also
// while the filter streams. Each call holds the engine's lock for its whole
// length, so a block is always processed with one consistent setting and a
// caller never sees half a change. A write takes effect at the next block.
// No method calls back into the caller; the filter only posts window
// messages to windows registered with RegisterWindow.
//
// Results: S_OK; E_POINTER for a null pointer argument; E_INVALIDARG for an
// id, slot, form or size the plug-in does not have. Writes never fail on a
// value: out-of-range values are clamped.
#pragma once

#include <windows.h>

#include <mmreg.h>
#include <unknwn.h>

struct IEngineParameters : public IUnknown {
  // Sets the parameter from a position 0..1 by its mapping. A position
  // outside 0..1 counts as the nearer end, one that is not a number as 0.
  virtual HRESULT STDMETHODCALLTYPE SetPosition(int id, float position) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPosition(int id, float* position) = 0;

  // The stored integer; SetValue clamps to the parameter's range.
  virtual HRESULT STDMETHODCALLTYPE SetValue(int id, int value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetValue(int id, int* value) = 0;

  // The value as ASCII text, zero-terminated, in a buffer of capacity bytes
  // (at least 1). form 0 is the panel's read-out (cut to a few characters),
  // 1 the full text for an edit field. S_FALSE when the text was cut short
  // to fit the buffer.
  virtual HRESULT STDMETHODCALLTYPE GetText(int id, int form, char* buffer, int capacity) = 0;
  // Reads a decimal number ("-12.5") in the parameter's display units and
  // stores it as SetValue does. The number is read as far as the text is one
  // (a text with no leading number reads as 0); only "nan" changes nothing.
  virtual HRESULT STDMETHODCALLTYPE SetText(int id, const char* text) = 0;

  // A meter of the engine, by slot (the module's header lists them). A read
  // returns the level held since the previous read and lets the next block
  // replace it, so one reader (normally the panel, on a timer) should poll.
  virtual HRESULT STDMETHODCALLTYPE ReadMeter(int slot, float* value) = 0;

  // Index 0 input, 1 output: the connected wave format (the 18 bytes of a
  // WAVEFORMATEX); VFW_E_NOT_CONNECTED while that pin has none.
  virtual HRESULT STDMETHODCALLTYPE GetFormat(int index, WAVEFORMATEX* format) = 0;

  // Registers a window for the filter's notifications under a non-zero
  // command id, or unregisters it with id 0. Two windows at most; a third
  // is refused with E_OUTOFMEMORY. The filter posts 0x8006 (wParam 0) after
  // the parameters were loaded from a record, and WM_COMMAND with
  // wParam = (pin index << 16) | id when a pin's format was set.
  virtual HRESULT STDMETHODCALLTYPE RegisterWindow(HWND window, int id) = 0;

  // The engine's own record, as the persistent stream and the panel's
  // preset files hold it: its size in bytes, a copy of it (size must be at
  // least that), and loading one (exactly that size with the plug-in's
  // identifier, else E_INVALIDARG and nothing changes).
  virtual HRESULT STDMETHODCALLTYPE GetRecordSize(int* size) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveRecord(BYTE* record, int size) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadRecord(const BYTE* record, int size) = 0;
};
