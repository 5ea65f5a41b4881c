/*
 * Describes Orvane's property page to the editor's compressor page: its parameters interface,
 * panel size, help topics and a factory that builds Orvane's panel over the page's engine link.
 * The panel's displays are fed from the input pin's format.
 */
#include "orvane_page.h"

#include <mmreg.h>

#include <memory>

#include "editor/win/compressor_page.h"
#include "effects/orvane/orvane_help.h"
#include "effects/orvane/orvane_layout.h"
#include "effects/orvane/orvane_panel.h"
#include "effects/orvane/win/orvane_ids.h"
#include "shell/win/module.h"

namespace velmora::orvane {

namespace {

// The displays show what the filter's input pin carries; a zero record
// while it is not connected.
EngineFormat InputFormat(editor::win::EngineLink& link) {
  WAVEFORMATEX wave{};
  if (FAILED(link.Parameters()->GetFormat(0, &wave))) return {};
  EngineFormat format;
  format.sampleRate = static_cast<float>(wave.nSamplesPerSec);
  format.channels = wave.nChannels;
  format.bits = wave.wBitsPerSample;
  format.formatTag = wave.wFormatTag;
  return format;
}

std::unique_ptr<editor::EditorPanel> CreatePanel(editor::EditorHost& host,
                                                 editor::win::EngineLink& engine,
                                                 editor::IBitmapSource& bitmaps) {
  // The link serves as both of the engine's first two seams. The lambda reads the format afresh on
  // each call through a reference to engine, so it follows later reconnections.
  OrvaneEngine seams{engine, engine, [&engine] { return InputFormat(engine); }};
  return std::make_unique<OrvanePanel>(host, seams, bitmaps);
}

const editor::win::CompressorPageClass kOrvanePage = {
    IID_IOrvaneParameters, L"Orvane",       layout::kPanelWidth, layout::kPanelHeight,
    kHelpFile,             kParameterHelp, kMeterHelp,          kHelpContents,
    CreatePanel,
};

}  // namespace

// Builds the compressor page from kOrvanePage with this module's instance handle, then hands back
// through object the interface that iid asks for.
HRESULT CreateOrvanePage(REFIID iid, void** object) {
  return editor::win::CreateCompressorPage(kOrvanePage, win::ModuleInstance(), iid, object);
}

}  // namespace velmora::orvane
