/*
 * Describes Tavelin's property page to the shared compressor page: the parameters interface it
 * binds to, its title, its panel size, its help file and topic tables, and a factory that builds
 * Tavelin's panel over the host, the engine link and the bitmaps. The creation function builds the
 * page against this module's instance.
 */
#include "tavelin_page.h"

#include <memory>

#include "editor/win/compressor_page.h"
#include "effects/tavelin/tavelin_help.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/tavelin_panel.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "shell/win/module.h"

namespace velmora::tavelin {

namespace {

std::unique_ptr<editor::EditorPanel> CreatePanel(editor::EditorHost& host, editor::win::EngineLink& engine,
                                                 editor::IBitmapSource& bitmaps) {
  return std::make_unique<TavelinPanel>(host, engine, bitmaps);
}

const editor::win::CompressorPageClass kTavelinPage = {
    IID_ITavelinParameters, L"Tavelin",     layout::kPanelWidth, layout::kPanelHeight,
    kHelpFile,              kParameterHelp, kMeterHelp,          kHelpContents,
    CreatePanel,
};

}  // namespace

HRESULT CreateTavelinPage(REFIID iid, void** object) {
  return editor::win::CreateCompressorPage(kTavelinPage, win::ModuleInstance(), iid, object);
}

}  // namespace velmora::tavelin
