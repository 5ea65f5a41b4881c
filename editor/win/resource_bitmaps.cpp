/*
 * Loads a panel's bitmaps from the module's resources by number and caches each result in a map by
 * id, so later requests for the same id return the same shared image.
 */
#include "resource_bitmaps.h"

#include <cstdint>
#include <span>

namespace velmora::editor::win {

std::shared_ptr<const BitmapImage> ResourceBitmaps::Bitmap(std::int32_t id) {
  if (const auto found = loaded_.find(id); found != loaded_.end()) return found->second;
  std::shared_ptr<const BitmapImage> image;
  HRSRC resource = FindResourceA(module_, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2) /* RT_BITMAP */);
  HGLOBAL handle = resource != nullptr ? LoadResource(module_, resource) : nullptr;
  const void* data = handle != nullptr ? LockResource(handle) : nullptr;
  if (data != nullptr) {
    const std::span<const std::uint8_t> bytes(static_cast<const std::uint8_t*>(data),
                                              SizeofResource(module_, resource));
    BitmapImage picture = BitmapImage::FromResource(bytes);
    if (!picture.Empty()) image = std::make_shared<const BitmapImage>(std::move(picture));
  }
  // Failures are stored as null too, so a missing or unreadable bitmap is looked up only once.
  loaded_[id] = image;
  return image;
}

}  // namespace velmora::editor::win
