/*
 * These tests cover preset file handling. Encoding turns each line feed (0x0A) into CR LF, and
 * decoding reverses it. IsPresetFileName accepts a name ending in ".stp" in any letter case, but
 * only when its second argument is true, and PresetName strips that ending. Whole files are
 * written and read back in a temporary folder that each test creates in SetUp and removes in
 * TearDown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "presets/preset_file.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(PresetBytes, LineEndsAreEncodedAndDecoded) {
  // The record mixes a lone LF, a CR LF pair, a lone CR and a final LF, so each encoding case
  // appears once.
  const std::vector<std::uint8_t> record = {0x0A, 1, 0x0D, 0x0A, 0x0D, 2, 0x0A};
  const auto file = EncodePresetBytes(record);
  // Each 0x0A gains a 0x0D in front, and a 0x0D not followed by 0x0A stays as it is: 7 bytes with
  // three line feeds become 10.
  const std::vector<std::uint8_t> expected = {0x0D, 0x0A, 1,    0x0D, 0x0D, 0x0A,
                                              0x0D, 2,    0x0D, 0x0A};
  EXPECT_EQ(file, expected);
  EXPECT_EQ(DecodePresetBytes(file), record);
  // A lone carriage return, even at the very end, is kept.
  const std::vector<std::uint8_t> lone = {0x0D, 5, 0x0D};
  EXPECT_EQ(DecodePresetBytes(lone), lone);
}

TEST(PresetBytes, AnyRecordSurvivesTheRoundTrip) {
  std::mt19937 random(7);
  for (int n = 0; n < 200; ++n) {
    std::vector<std::uint8_t> record(static_cast<std::size_t>(random() % 200));
    // About a quarter of the bytes are forced to 0x0A, and the rest are random, so CR LF pairs and
    // lone CRs arise by chance.
    for (auto& b : record) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0x0A : random());
    ASSERT_EQ(DecodePresetBytes(EncodePresetBytes(record)), record);
  }
}

TEST(PresetNames, OnlyPlainFilesEndingInStpInAnyCase) {
  EXPECT_TRUE(IsPresetFileName("A.STP", true));
  EXPECT_TRUE(IsPresetFileName("b.stp", true));
  EXPECT_TRUE(IsPresetFileName("c.Stp", true));
  EXPECT_TRUE(IsPresetFileName(".stp", true));
  EXPECT_FALSE(IsPresetFileName("d.stp", false));
  EXPECT_FALSE(IsPresetFileName("stp", true));
  EXPECT_FALSE(IsPresetFileName("e.stpx", true));
  EXPECT_FALSE(IsPresetFileName("f.wav", true));
  EXPECT_EQ(PresetName("A.STP"), "A");
  EXPECT_EQ(PresetName("Long Hall.stp"), "Long Hall");
}

class PresetFileTest : public ::testing::Test {
 protected:
  // The random seed and the test name in the folder name keep runs and tests from sharing a
  // folder.
  fs::path dir = fs::temp_directory_path() /
                 ("velmora-presets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(PresetFileTest, WrittenFilesReadBackAndReplaceOldOnesWhole) {
  const fs::path path = dir / "echo.stp";
  const std::vector<std::uint8_t> first(76, 0x0A);
  ASSERT_TRUE(WritePresetFile(path, first));
  // Each of the 76 line feeds is written as two bytes, giving 152.
  EXPECT_EQ(fs::file_size(path), 152u);
  const std::vector<std::uint8_t> second = {1, 2, 3, 0x0A};
  ASSERT_TRUE(WritePresetFile(path, second));
  // Three bytes plus one encoded line feed give 5, so the second write replaced the longer file
  // instead of overwriting only its start.
  EXPECT_EQ(fs::file_size(path), 5u);
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(ReadPresetFile(path, back));
  EXPECT_EQ(back, second);
  // Nothing but the preset is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(PresetFileTest, MissingFoldersAndFilesFailCleanly) {
  std::vector<std::uint8_t> back;
  EXPECT_FALSE(ReadPresetFile(dir / "none.stp", back));
  EXPECT_FALSE(WritePresetFile(dir / "no-such-folder" / "x.stp", std::vector<std::uint8_t>(4)));
  // A failed write must not create the folder it was given.
  EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

}  // namespace
}  // namespace velmora
