// Orvane's panel built over the mastering engine: every control bound to
// its parameter or meter through the engine's ParameterLink, the read-outs
// following their faders, the input faders ganged through the Gang toggle,
// the A/B comparison over the engine's record and the format displays
// reading the engine's format.
#pragma once

#include <string>

#include "compare_group.h"
#include "editor/bitmap_font.h"
#include "editor/editor_panel.h"
#include "editor/level_bar.h"
#include "editor/preset_store.h"
#include "editor/text_display.h"
#include "gang_fader.h"
#include "mastering_engine.h"

namespace velmora::orvane {

class OrvanePanel final : public editor::EditorPanel {
 public:
  // The host's surface must be the panel's size (531 x 356).
  OrvanePanel(editor::EditorHost& host, MasteringEngine& engine, editor::IBitmapSource& bitmaps);

  // The engine was told of a new format: the displays read it again.
  void FormatChanged();

  // What the displays show for a format: "mono" for one channel, "stereo"
  // for more, the rate as a whole number; nothing before a format is known.
  static std::string ModeText(const EngineFormat& format);
  static std::string RateText(const EngineFormat& format);

  const editor::BitmapFont& LedFont() const { return ledFont_; }
  const editor::BitmapFont& LabelFont() const { return labelFont_; }
  const editor::BitmapFont& InfFont() const { return infFont_; }
  const editor::BitmapFont& StatusFont() const { return statusFont_; }

  GangFader& LeftInput() const { return *leftInput_; }
  GangFader& RightInput() const { return *rightInput_; }
  const CompareGroup& Compare() const { return *compare_; }
  const editor::TextDisplay& ModeDisplay() const { return *mode_; }
  const editor::TextDisplay& RateDisplay() const { return *rate_; }
  // In the layout's order of bars.
  const editor::LevelBar& Bar(std::size_t index) const { return *bars_[index]; }

 private:
  void AddInputs(MasteringEngine& engine, editor::IBitmapSource& bitmaps);
  void AddFaders(MasteringEngine& engine, editor::IBitmapSource& bitmaps);
  void AddSwitches(MasteringEngine& engine, editor::IBitmapSource& bitmaps);

  editor::EngineRecordOf<MasteringEngine> record_;
  editor::BitmapFont ledFont_;
  editor::BitmapFont labelFont_;
  editor::BitmapFont infFont_;
  editor::BitmapFont statusFont_;
  GangFader* leftInput_ = nullptr;
  GangFader* rightInput_ = nullptr;
  CompareGroup* compare_ = nullptr;
  editor::TextDisplay* mode_ = nullptr;
  editor::TextDisplay* rate_ = nullptr;
  editor::LevelBar* bars_[6] = {};
};

}  // namespace velmora::orvane
