// Orvane's panel: every control bound to its parameter or meter through the
// engine's ParameterLink, the read-outs following their faders, the input
// faders ganged through the Gang toggle, the A/B comparison over the
// engine's record and the format displays reading the stream's format.
#pragma once

#include <functional>
#include <memory>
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

// What the panel needs of the engine, however it reaches it (the engine
// itself, or the filter's parameter interface on the platform).
struct OrvaneEngine {
  ParameterLink& parameters;
  editor::IEngineRecord& record;
  // The format the engine was last told of; a zero record before that.
  std::function<EngineFormat()> format;
};

// The panel's four fonts, from the module's pictures.
struct OrvaneFonts {
  explicit OrvaneFonts(editor::IBitmapSource& bitmaps);
  editor::BitmapFont led;     // the read-outs
  editor::BitmapFont label;   // the 77-character font
  editor::BitmapFont inf;     // "+-.0123456789kInf"
  editor::BitmapFont status;  // the format displays
};

class OrvanePanel final : public editor::EditorPanel {
 public:
  // The host's surface must be the panel's size (531 x 356).
  OrvanePanel(editor::EditorHost& host, OrvaneEngine engine, editor::IBitmapSource& bitmaps);
  // Over the engine object itself.
  OrvanePanel(editor::EditorHost& host, MasteringEngine& engine, editor::IBitmapSource& bitmaps);

  // The engine was told of a new format: the displays read it again.
  void FormatChanged();

  // What the displays show for a format: "mono" for one channel, "stereo"
  // for more, the rate as a whole number; nothing before a format is known.
  static std::string ModeText(const EngineFormat& format);
  static std::string RateText(const EngineFormat& format);

  const OrvaneFonts& Fonts() const { return fonts_; }
  GangFader& LeftInput() const { return *leftInput_; }
  GangFader& RightInput() const { return *rightInput_; }
  const CompareGroup& Compare() const { return *compare_; }
  const editor::TextDisplay& ModeDisplay() const { return *mode_; }
  const editor::TextDisplay& RateDisplay() const { return *rate_; }
  // In the layout's order of bars.
  const editor::LevelBar& Bar(std::size_t index) const { return *bars_[index]; }

 private:
  void Build(const OrvaneEngine& engine, editor::IBitmapSource& bitmaps);
  void AddInputs(ParameterLink& engine, editor::IBitmapSource& bitmaps);
  void AddFaders(ParameterLink& engine, editor::IBitmapSource& bitmaps);
  void AddSwitches(const OrvaneEngine& engine, editor::IBitmapSource& bitmaps);
  void AddDisplays(const OrvaneEngine& engine);

  // The record operations when the panel is built over the engine itself.
  std::unique_ptr<editor::EngineRecordOf<MasteringEngine>> ownRecord_;
  OrvaneFonts fonts_;
  GangFader* leftInput_ = nullptr;
  GangFader* rightInput_ = nullptr;
  CompareGroup* compare_ = nullptr;
  editor::TextDisplay* mode_ = nullptr;
  editor::TextDisplay* rate_ = nullptr;
  editor::LevelBar* bars_[6] = {};
};

}  // namespace velmora::orvane
