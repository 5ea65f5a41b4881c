/*
 * Makes and frees the GDI objects of one page window from its layout. Create first frees anything
 * left from an earlier call, then fills bitmap slots indexed like layout.bitmaps and makes the
 * brushes, the font and the pens, passing each handle through Keep so that Made lists it. Delete
 * frees them, naming each bitmap through the layout that Create kept.
 */
#include "page/win/page_resources.h"

#include <string>

#include "page/win/page_messages.h"

namespace velmora::win {

void PageResources::Create(HINSTANCE instance, const page::PanelLayout& layout) {
  // Delete runs before layout_ changes, because it names the old bitmaps through the old layout;
  // on the first call bitmaps_ is empty and layout_ is not read.
  Delete(false);
  layout_ = &layout;
  made_.clear();
  // Slots start null, so after a failure the remaining bitmaps stay null and Bitmap reports them
  // as not loaded.
  bitmaps_.assign(layout.bitmaps.size(), nullptr);
  for (std::size_t i = 0; i < layout.bitmaps.size(); ++i) {
    const page::BitmapSpec& spec = layout.bitmaps[i];
    const char* name =
        spec.resourceName != nullptr ? spec.resourceName : MAKEINTRESOURCEA(spec.resource);
    bitmaps_[i] = Keep(
        static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (bitmaps_[i] == nullptr) {
      if (spec.reportsLoadFailure) {
        ShowPageMessage(page::BitmapLoadMessage(spec).c_str());
      }
      break;
    }
  }
  textBrush_ = Keep(CreateSolidBrush(ColourOf(layout.readoutBackground)));
  editBrush_ = Keep(CreateSolidBrush(ColourOf(layout.readoutBackground)));
  LOGFONTA font{};
  font.lfHeight = layout.fontHeight;
  lstrcpynA(font.lfFaceName, layout.fontFace, LF_FACESIZE);
  font_ = Keep(CreateFontIndirectA(&font));
  knobPen_ = Keep(CreatePen(PS_SOLID, 1, ColourOf(layout.knobColour)));
  if (layout.meter != nullptr) {
    needlePen_ = Keep(CreatePen(PS_SOLID, 1, ColourOf(layout.meter->gauge.colour)));
  }
}

void PageResources::Delete(bool report) {
  const auto remove = [report](HGDIOBJ& object, const std::string& what) {
    if (object == nullptr) return;
    if (!DeleteObject(object) && report) ShowPageMessage((what + " could not be deleted").c_str());
    object = nullptr;
  };
  for (std::size_t i = 0; i < bitmaps_.size(); ++i) {
    HGDIOBJ bitmap = bitmaps_[i];
    // The HBITMAP is copied into an HGDIOBJ for remove, so the slot itself is cleared here.
    remove(bitmap, std::string("Bitmap (") + layout_->bitmaps[i].messageName + ")");
    bitmaps_[i] = nullptr;
  }
  HGDIOBJ objects[] = {textBrush_, editBrush_, font_, knobPen_, needlePen_};
  const char* names[] = {"brush (text)", "brush (edit)", "font", "pen (knob)", "pen (needle)"};
  for (std::size_t i = 0; i < 5; ++i) remove(objects[i], names[i]);
  textBrush_ = editBrush_ = nullptr;
  font_ = nullptr;
  knobPen_ = needlePen_ = nullptr;
}

HBITMAP PageResources::Bitmap(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= bitmaps_.size()) return nullptr;
  return bitmaps_[static_cast<std::size_t>(index)];
}

SIZE PageResources::BitmapSize(int index) const {
  BITMAP info{};
  if (HBITMAP b = Bitmap(index); b != nullptr && GetObjectA(b, sizeof info, &info) != 0) {
    return {info.bmWidth, info.bmHeight};
  }
  return {0, 0};
}

void CopyBitmap(HDC target, int x, int y, int width, int height, HBITMAP bitmap, int sourceX,
                int sourceY) {
  if (bitmap == nullptr) return;
  HDC source = CreateCompatibleDC(target);
  if (source == nullptr) return;
  // The earlier object is selected back before DeleteDC, so the page's bitmap is left selected in
  // no device context and Delete can free it later.
  HGDIOBJ old = SelectObject(source, bitmap);
  BitBlt(target, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace velmora::win
