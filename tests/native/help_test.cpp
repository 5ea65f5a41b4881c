// The panels' help rules: topic per control (first pair wins), the choice
// between closing, a control's topic and the page's topic, and the help
// file's path beside the module.
#include "shell/help.h"

#include <gtest/gtest.h>

#include <string>

#include "effects/echorin/echorin_help.h"
#include "effects/hallmere/hallmere_help.h"
#include "effects/swirlen/swirlen_help.h"

namespace velmora {
namespace {

TEST(HelpTable, FirstPairWinsAndTheClosingPairEndsTheSearch) {
  // Echorin's ids 1005 to 1008 are both faders or readouts and lamp areas.
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 1005), 40u);
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 1006), 50u);
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 1007), 110u);
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 1008), 80u);
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 2001), 0u) << "topic 0 is a topic";
  EXPECT_EQ(HelpTopicForControl(echorin::kHelpTable, 1000), std::nullopt);
  EXPECT_EQ(HelpTopicForControl(hallmere::kHelpTable, 10004), 160u);
  EXPECT_EQ(HelpTopicForControl(swirlen::kHelpTable, 10007), 250u);

  const std::uint32_t after_close[] = {1, 10, 0, 0, 2, 20};
  EXPECT_EQ(HelpTopicForControl(after_close, 2), std::nullopt);
  EXPECT_EQ(HelpTopicForControl(after_close, 0), std::nullopt) << "0 is no control id";
  const std::uint32_t odd[] = {1, 10, 2};
  EXPECT_EQ(HelpTopicForControl(odd, 2), std::nullopt) << "a half pair is no pair";
}

TEST(HelpTable, ClosedTablesArePairsEndedByOneZeroPair) {
  EXPECT_TRUE(IsClosedHelpTable(echorin::kHelpTable));
  const std::uint32_t empty[] = {0, 0};
  EXPECT_TRUE(IsClosedHelpTable(empty));
  const std::uint32_t open[] = {1, 10};
  EXPECT_FALSE(IsClosedHelpTable(open));
  const std::uint32_t early[] = {1, 10, 0, 0, 2, 20, 0, 0};
  EXPECT_FALSE(IsClosedHelpTable(early));
  const std::uint32_t odd[] = {1, 0, 0};
  EXPECT_FALSE(IsClosedHelpTable(odd));
  const std::uint32_t zero_topic_end[] = {1, 10, 0, 5};
  EXPECT_FALSE(IsClosedHelpTable(zero_topic_end));
}

TEST(HelpChoice, NoRequestClosesAControlOpensItsTopicAnythingElseThePage) {
  const auto quit = ChooseHelp(false, true, 1016, echorin::kHelpTable, 10);
  EXPECT_EQ(quit.command, HelpCommand::kQuit);

  const auto mix = ChooseHelp(true, true, 1016, echorin::kHelpTable, 10);
  EXPECT_EQ(mix.command, HelpCommand::kControl);
  EXPECT_EQ(mix.topic, 30u);

  const auto unknown = ChooseHelp(true, true, 1000, echorin::kHelpTable, 10);
  EXPECT_EQ(unknown.command, HelpCommand::kContents);
  EXPECT_EQ(unknown.topic, 10u);

  // A menu item with a listed id is not a control.
  const auto menu = ChooseHelp(true, false, 1016, echorin::kHelpTable, 10);
  EXPECT_EQ(menu.command, HelpCommand::kContents);
  EXPECT_EQ(menu.topic, 10u);
}

TEST(HelpPath, TheModulesFileNameIsReplacedWithinMaxPath) {
  EXPECT_EQ(HelpFilePath("C:\\Plug-ins\\echorin.dll", "echorin.HLP"),
            "C:\\Plug-ins\\echorin.HLP");
  EXPECT_EQ(HelpFilePath("C:echorin.dll", "echorin.HLP"), "C:echorin.HLP");
  EXPECT_EQ(HelpFilePath("\\\\server\\share\\orvane.dll", "duo.HLP"),
            "\\\\server\\share\\duo.HLP");
  EXPECT_EQ(HelpFilePath("Z:/tmp/build/tavelin.dll", "duo.HLP"), "Z:/tmp/build/duo.HLP");
  EXPECT_EQ(HelpFilePath("echorin.dll", "echorin.HLP"), "echorin.HLP");

  // 259 characters and the NUL fill the 260 exactly; one more does not fit.
  const std::string folder = "C:\\" + std::string(259 - 11 - 4, 'a') + "\\";
  ASSERT_EQ(folder.size() + 11, 259u);
  const auto longest = HelpFilePath(folder + "x.dll", "echorin.HLP");
  ASSERT_TRUE(longest.has_value());
  EXPECT_EQ(longest->size(), 259u);
  EXPECT_EQ(HelpFilePath("a" + folder + "x.dll", "echorin.HLP"), std::nullopt);
  // A long module name does not count: only the folder is kept.
  EXPECT_TRUE(HelpFilePath(folder + std::string(300, 'm') + ".dll", "echorin.HLP"));
}

}  // namespace
}  // namespace velmora
