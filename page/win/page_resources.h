// The GDI objects of one page window: its bitmaps, loaded in the layout's
// order, the read-out and edit brushes, the read-out font and the pens of
// the knobs and the needle. Created when the page window is initialised and
// deleted when it is destroyed; every handle made is also listed, so that
// tests can tell that none outlives the window.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <vector>

#include "page/panel_layout.h"

namespace velmora::win {

class PageResources {
 public:
  PageResources() = default;
  PageResources(const PageResources&) = delete;
  PageResources& operator=(const PageResources&) = delete;
  ~PageResources() { Delete(false); }

  // Loads the bitmaps until one fails (that one is reported, unless its
  // layout entry says otherwise, and the rest are not loaded), then makes
  // the brushes, the font and the pens.
  void Create(HINSTANCE instance, const page::PanelLayout& layout);
  // Deletes everything; with report set, an object that cannot be deleted
  // is reported ("Bitmap (x3) could not be deleted").
  void Delete(bool report);

  // A bitmap by its index in the layout, or null when it was not loaded.
  HBITMAP Bitmap(int index) const;
  SIZE BitmapSize(int index) const;
  HBRUSH TextBrush() const { return textBrush_; }
  HBRUSH EditBrush() const { return editBrush_; }
  HFONT Font() const { return font_; }
  HPEN KnobPen() const { return knobPen_; }
  HPEN NeedlePen() const { return needlePen_; }

  // Every handle made since Create.
  const std::vector<HGDIOBJ>& Made() const { return made_; }

 private:
  template <class Handle>
  Handle Keep(Handle handle) {
    if (handle != nullptr) made_.push_back(handle);
    return handle;
  }

  const page::PanelLayout* layout_ = nullptr;
  std::vector<HBITMAP> bitmaps_;
  HBRUSH textBrush_ = nullptr;
  HBRUSH editBrush_ = nullptr;
  HFONT font_ = nullptr;
  HPEN knobPen_ = nullptr;
  HPEN needlePen_ = nullptr;
  std::vector<HGDIOBJ> made_;
};

// COLORREF of a layout colour.
inline COLORREF ColourOf(page::Colour c) {
  return RGB(c.red, c.green, c.blue);
}

// Copies a bitmap's rectangle (source coordinates) to a device context.
void CopyBitmap(HDC target, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                int sourceY);

}  // namespace velmora::win
