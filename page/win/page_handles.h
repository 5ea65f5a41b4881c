// A private interface of the dialog page for tests: the GDI objects and the
// child windows its last page window made, so a test can tell that none of
// them outlives the window.
#pragma once

#include <unknwn.h>
#include <windows.h>

// {7D3C2B1A-5E4F-4A6B-9C8D-0E1F2A3B4C5D}
inline constexpr GUID IID_IPageHandles = {
    0x7d3c2b1a, 0x5e4f, 0x4a6b, {0x9c, 0x8d, 0x0e, 0x1f, 0x2a, 0x3b, 0x4c, 0x5d}};

struct IPageHandles : public IUnknown {
  // Copies up to capacity handles; count receives how many there are.
  virtual HRESULT STDMETHODCALLTYPE GetObjectsMade(HGDIOBJ* objects, UINT capacity,
                                                   UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChildrenMade(HWND* windows, UINT capacity, UINT* count) = 0;
};
