// The renderer's hosting of the plug-ins that keep their parameters in their
// engines: fader positions on the command line and settings applied in
// order (presets and meters are checked end to end by test_cli_compressors.py).
#include <gtest/gtest.h>

#include <sstream>
#include <string_view>
#include <vector>

#include "cli_error.h"
#include "effect_setup.h"
#include "options.h"

namespace velmora::cli {
namespace {

// Every test here renders orvane from in.wav to out.wav, so only the options under test vary, and
// only the render part of the parse result is returned.
RenderOptions Options(std::initializer_list<std::string_view> extra) {
  std::vector<std::string_view> args = {"render", "orvane", "in.wav", "out.wav"};
  args.insert(args.end(), extra.begin(), extra.end());
  return ParseCommandLine(args).render;
}

// The three spellings must land in one assignments list, in the order typed. A plain --set leaves
// position empty, while --set-position, given with a separate value or joined by an equals sign,
// carries its fader fraction.
TEST(CliPositions, ParsedInOrderWithTheValues) {
  const RenderOptions r = Options(
      {"--set", "Threshold=-600", "--set-position", "Release=0.5", "--set-position=Knee=1"});
  ASSERT_EQ(r.assignments.size(), 3u);
  EXPECT_EQ(r.assignments[0], (FieldAssignment{"Threshold", -600}));
  EXPECT_FALSE(r.assignments[0].position);
  EXPECT_EQ(r.assignments[1].field, "Release");
  EXPECT_EQ(r.assignments[1].position, 0.5);
  EXPECT_EQ(r.assignments[2].position, 1.0);

  // Each of these must throw: a missing name or value, a position outside 0 to 1, NaN, or trailing
  // characters. Zero itself, the lower end, is accepted just below.
  for (const std::string_view bad : {"Release", "=0.5", "Release=", "Release=1.01", "Release=-0.1",
                                     "Release=nan", "Release=0.5x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParsePositionAssignment(bad), UsageError);
  }
  EXPECT_EQ(ParsePositionAssignment("Ratio=0").position, 0.0);
}

TEST(CliEngineSettings, ProgramPresetValuesAndPositionsInOrder) {
  const PluginRecord& plugin = RequireEffect("orvane");
  NoWindows windows;
  std::unique_ptr<EffectInstance> effect = EffectInstance::Create(plugin, windows);
  ASSERT_TRUE(effect);
  std::ostringstream notes;
  // Settings apply in the order typed. Program 0 comes first, then Ceiling, clamped to -3000 with
  // a note. Then position 0.5 becomes 3066, and Release=7 replaces it, so field 2 reads 7, not
  // 3066.
  const AppliedSettings applied =
      ApplySettings(*effect,
                    Options({"--program", "0", "--set", "Ceiling=-9999", "--set-position",
                             "Release=0.5", "--set", "Release=7"}),
                    notes);
  EXPECT_EQ(applied.description,
            "0 \"(Default)\", then Ceiling=-3000, Release@0.5=3066, Release=7");
  EXPECT_EQ(notes.str(), "velmora: note: Ceiling=-9999 is out of range -3000..0; using -3000\n");
  EXPECT_EQ(effect->Link()->GetValue(2), 7);

  // Names are checked before anything is applied.
  std::unique_ptr<EffectInstance> fresh = EffectInstance::Create(plugin, windows);
  EXPECT_THROW(
      ApplySettings(*fresh, Options({"--set", "Threshold=-900", "--set", "Nope=1"}), notes),
      UsageError);
  // Threshold=-900 came before the unknown name, yet the field still reads -200, so a bad name
  // leaves the instance untouched.
  EXPECT_EQ(fresh->Link()->GetValue(0), -200);
  EXPECT_THROW(ApplySettings(*fresh, Options({"--program", "1"}), notes), UsageError);

  // The dialog-page plug-ins have no fader positions.
  std::unique_ptr<EffectInstance> echorin =
      EffectInstance::Create(RequireEffect("echorin"), windows);
  // A position assignment on echorin is a usage error rather than being skipped.
  RenderOptions positions = Options({"--set-position", "Mix=0.5"});
  EXPECT_THROW(ApplySettings(*echorin, positions, notes), UsageError);
}

}  // namespace
}  // namespace velmora::cli
