// A panel's pictures from the module's own bitmap resources (RT_BITMAP by
// number), each read once and shared by the controls that draw it.
#pragma once

#include <windows.h>

#include <map>
#include <memory>

#include "editor/editor_panel.h"

namespace velmora::editor::win {

class ResourceBitmaps final : public IBitmapSource {
 public:
  explicit ResourceBitmaps(HMODULE module) : module_(module) {}
  // Null when the module has no such bitmap or it cannot be read.
  std::shared_ptr<const BitmapImage> Bitmap(std::int32_t id) override;

 private:
  HMODULE module_;
  std::map<std::int32_t, std::shared_ptr<const BitmapImage>> loaded_;
};

}  // namespace velmora::editor::win
