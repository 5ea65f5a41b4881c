/*
 * Maps a screenshot name to a PNG file in the folder VELMORA_SCREENSHOTS names, and saves window
 * captures or given pixels there. An unset or empty variable turns saving off.
 */
#include "gui/screenshots.h"

#include <cstdlib>

#include "tools/dshow_kit/module_files.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {

std::wstring ScreenshotPath(const std::string& name) {
  const char* folder = std::getenv("VELMORA_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return {};
  const std::wstring path = dshow_kit::WindowsPath(folder);
  // A failure here, for example because the folder already exists, is ignored.
  CreateDirectoryW(path.c_str(), nullptr);
  // The name is widened char by char, so "menu" becomes folder\menu.png.
  return path + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
}

void SaveScreenshot(HWND window, const std::string& name) {
  const std::wstring path = ScreenshotPath(name);
  if (!path.empty() && window != nullptr) win_ui::SavePng(win_ui::CaptureClient(window), path);
}

bool SaveScreenshot(const win_ui::Pixels& pixels, const std::string& name) {
  const std::wstring path = ScreenshotPath(name);
  return path.empty() || win_ui::SavePng(pixels, path);
}

}  // namespace velmora::wine_test
