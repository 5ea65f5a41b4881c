// The rules the window side follows that arithmetic decides: which palette
// a display takes, where the DIB blit reads, which help topic F1 opens over
// Tavelin's panel, and the preset folder on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/editor_help.h"
#include "editor/palette_rules.h"
#include "editor/preset_directory.h"
#include "editor_test_support.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_help.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/tavelin_panel.h"
#include "stand_in_art.h"

namespace velmora::editor {
namespace {

namespace fs = std::filesystem;

TEST(DisplayPalette, OnlyShallowDisplaysTakeOne) {
  // 24 and 32-bit displays: none made, none selected.
  for (const std::int32_t depth : {24, 32}) {
    EXPECT_EQ(PaletteToMake(depth, true, 24), PaletteSource::kNone);
    EXPECT_FALSE(SelectsPalette(depth));
  }
  // 8 bits: the surface's own colours, on a palette device only.
  EXPECT_EQ(PaletteToMake(8, true, 24), PaletteSource::kFromSurface);
  EXPECT_EQ(PaletteToMake(8, true, 32), PaletteSource::kFromSurface);
  EXPECT_EQ(PaletteToMake(8, false, 24), PaletteSource::kNone);
  EXPECT_EQ(PaletteToMake(8, true, 8), PaletteSource::kNone);
  EXPECT_EQ(PaletteToMake(8, true, 12), PaletteSource::kHalftone);
  // 15 and 16 bits: the halftone palette.
  EXPECT_EQ(PaletteToMake(15, false, 24), PaletteSource::kHalftone);
  EXPECT_EQ(PaletteToMake(16, true, 24), PaletteSource::kHalftone);
  for (const std::int32_t depth : {8, 15, 16}) EXPECT_TRUE(SelectsPalette(depth));
}

TEST(DisplayPalette, TheBlitCountsSourceRowsFromTheBottom) {
  EXPECT_EQ(BlitSourceRow(135, 135, 0), 0);    // the whole picture
  EXPECT_EQ(BlitSourceRow(135, 14, 19), 102);  // a read-out near the top
  EXPECT_EQ(BlitSourceRow(135, 1, 134), 0);    // the last row
}

class PanelHelp : public ::testing::Test {
 protected:
  testing::StandInArt art = [] {
    testing::StandInArt a;
    a.Pattern(tavelin::layout::kBackground, 650, 135);
    return a;
  }();
  testing::RecordingHost host{650, 135};
  tavelin::CompressorEngine engine;
  tavelin::TavelinPanel panel{host, engine, art};

  std::uint32_t At(std::int32_t x, std::int32_t y) {
    return HelpTopicAt(panel, x, y, tavelin::kParameterHelp, tavelin::kMeterHelp,
                       tavelin::kHelpContents);
  }
};

TEST_F(PanelHelp, F1OpensTheTopicOfWhatLiesUnderThePointer) {
  EXPECT_EQ(At(396, 60), 240u);  // the Ratio fader
  EXPECT_EQ(At(390, 25), 240u);  // and its read-out
  EXPECT_EQ(At(150, 40), 230u);  // Threshold
  EXPECT_EQ(At(70, 60), 220u);   // input gain
  EXPECT_EQ(At(200, 95), 250u);  // the knee lamps
  EXPECT_EQ(At(585, 85), 290u);  // the meter selector
  // The needle meter reads meter 0, which is not the Ratio parameter.
  EXPECT_EQ(At(510, 60), 290u);
  EXPECT_EQ(At(5, 5), 100u);     // no control: the panel's topic
  EXPECT_EQ(At(640, 130), 100u);
}

class PresetDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("velmora-presets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  static std::vector<std::uint8_t> Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path root;
};

TEST_F(PresetDirectory, WritesExactBytesIntoAFolderItMakes) {
  DirectoryPresetFolder folder(root / "Presets");
  EXPECT_TRUE(folder.List().empty());  // no folder yet
  // Line ends and zero bytes are kept as they are.
  const std::vector<std::uint8_t> record = {68, 0, 0, 0, 0x0A, 0x0D, 0x0A, 0, 255};
  ASSERT_TRUE(folder.Write("slow.stp", record));
  EXPECT_EQ(Contents(root / "Presets" / "slow.stp"), record);
  EXPECT_TRUE(folder.Exists("slow.stp"));
  std::vector<std::uint8_t> read;
  ASSERT_TRUE(folder.Read("slow.stp", read));
  EXPECT_EQ(read, record);

  // A save replaces the file whole and leaves nothing else behind.
  ASSERT_TRUE(folder.Write("slow.stp", std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(Contents(root / "Presets" / "slow.stp"), (std::vector<std::uint8_t>{1, 2}));
  const auto entries = folder.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "slow.stp");
  EXPECT_FALSE(entries[0].directory);
}

TEST_F(PresetDirectory, FailuresLeaveWhatWasThere) {
  // A file where the folder should be: nothing can be saved.
  { std::ofstream(root / "Presets") << "not a folder"; }
  DirectoryPresetFolder blocked(root / "Presets");
  EXPECT_FALSE(blocked.Write("a.stp", std::vector<std::uint8_t>{1}));
  EXPECT_EQ(Contents(root / "Presets").size(), 12u);

  // A folder under the preset's name is never read, written or removed.
  DirectoryPresetFolder folder(root);
  fs::create_directories(root / "d.stp");
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(folder.Read("d.stp", bytes));
  EXPECT_FALSE(folder.Write("d.stp", std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(folder.Remove("d.stp"));
  EXPECT_TRUE(fs::is_directory(root / "d.stp"));
  bool sawFolder = false;
  for (const FolderEntry& entry : folder.List()) sawFolder |= entry.name == "d.stp" && entry.directory;
  EXPECT_TRUE(sawFolder);

  EXPECT_FALSE(folder.Read("missing.stp", bytes));
  EXPECT_FALSE(folder.Exists("missing.stp"));
  EXPECT_FALSE(folder.Remove("missing.stp"));
  ASSERT_TRUE(folder.Write("x.stp", std::vector<std::uint8_t>{7}));
  EXPECT_TRUE(folder.Remove("x.stp"));
  EXPECT_FALSE(fs::exists(root / "x.stp"));
}

}  // namespace
}  // namespace velmora::editor
