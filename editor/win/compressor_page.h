// The compressors' property page: an IPropertyPage whose only window is the
// editor window, showing the plug-in's panel over the filter's engine. The
// page reaches the engine only through the plug-in's IEngineParameters; its
// panel's right click opens the preset menu, F1 opens help in the shared
// help file, and the filter's reload notice redraws every control.
#pragma once

#include <windows.h>

#include <ocidl.h>

#include <cstdint>
#include <memory>
#include <span>

#include "editor/editor_panel.h"
#include "editor/win/engine_link.h"
#include "shell/parameter_object.h"
#include "shell/help.h"
#include "shell/win/com_object.h"

namespace velmora::editor::win {

// The window id the page registers with the filter for its notices.
inline constexpr int kPageNotifyId = 32700;

// What a compressor module tells its page.
struct CompressorPageClass {
  const GUID& parametersIid;  // the plug-in's IEngineParameters, also its records' identifier
  const wchar_t* title;       // "Tavelin"
  std::int32_t width;         // the panel's picture
  std::int32_t height;
  const char* helpFile;       // beside the module
  std::span<const ParameterHelp> help;
  std::uint32_t meterHelp;
  std::uint32_t contentsHelp;
  // Builds the panel over the host, the engine and the module's pictures.
  // The link is also the record, and reaches the filter's interface.
  std::unique_ptr<EditorPanel> (*createPanel)(EditorHost& host, EngineLink& engine,
                                              IBitmapSource& bitmaps);
};

// Makes a page of the class and asks it for an interface (the class
// table's creation function calls this with its module's class).
HRESULT CreateCompressorPage(const CompressorPageClass& page, HINSTANCE module, REFIID iid,
                             void** object);

}  // namespace velmora::editor::win
