// Every help file opens in Wine's own help engine at every topic its panel
// can ask for: WinHelpA with HELP_CONTEXT, and the topic's text read back
// from the help window.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <set>
#include <span>
#include <string>

#include "duo_help_map.h"
#include "echorin_help_map.h"
#include "effects/echorin/echorin_help.h"
#include "effects/hallmere/hallmere_help.h"
#include "effects/mirellon/mirellon_help.h"
#include "effects/orvane/orvane_help.h"
#include "effects/swirlen/swirlen_help.h"
#include "effects/tavelin/tavelin_help.h"
#include "hallmere_help_map.h"
#include "help_files.h"
#include "help_viewer.h"
#include "mirellon_help_map.h"
#include "swirlen_help_map.h"

namespace velmora::wine_test {
namespace {

// Milliseconds allowed both for each topic's text to reach the help window and for winhlp32 to
// leave after HELP_QUIT.
constexpr DWORD kShowTimeout = 15000;

// Reads the panel's table as pairs, stopping at the first pair whose first entry is zero or when
// no whole pair is left, and keeps the second entry of each pair, the map number. For example,
// table {10, 100, 20, 200, 0, 0} with contents 1 gives {1, 100, 200}. The set opens a number
// shared by several pairs only once.
std::set<std::uint32_t> TableTopics(std::span<const std::uint32_t> table,
                                    std::uint32_t contents) {
  std::set<std::uint32_t> topics{contents};
  for (std::size_t i = 0; i + 1 < table.size() && table[i] != 0; i += 2) {
    topics.insert(table[i + 1]);
  }
  return topics;
}

// For files whose panel has no table, every number the help map lists is a topic to open.
template <typename Map>
std::set<std::uint32_t> MapNumbers(const Map& map) {
  std::set<std::uint32_t> numbers;
  for (const auto& topic : map) numbers.insert(topic.number);
  return numbers;
}

// An ASSERT here returns only from this helper, so a missing file or unknown number ends the
// checks for this module while the calling test goes on; the Duo test still checks the second
// compressor after the first fails.
template <typename Map>
void ExpectEveryTopicOpens(const char* module, const char* file,
                           const std::set<std::uint32_t>& numbers, const Map& map) {
  const HelpFile help = HelpFileOf(module, file);
  ASSERT_TRUE(help.exists) << help.path << " is not beside " << module << ".dll";
  for (const std::uint32_t number : numbers) {
    // The title comes from the map header, so a number the panel can ask for but the file's map
    // lacks fails before WinHelpA is called.
    const std::string title = TitleOf(map, number);
    ASSERT_FALSE(title.empty()) << file << " has no topic " << number;
    EXPECT_TRUE(WinHelpA(nullptr, help.path.c_str(), HELP_CONTEXT, number)) << number;
    // Only the start of the shown text is compared, because a topic's text goes on past its title
    // line.
    const std::string shown = WaitForTopic(title, kShowTimeout);
    EXPECT_EQ(shown.substr(0, title.size()), title)
        << file << " topic " << number << " shows \"" << shown.substr(0, 80) << "\"";
  }
  // The engine is closed once per file after all its topics, and the empty window text confirms no
  // help window is left for the next file's checks.
  EXPECT_TRUE(CloseHelpEngine(help.path.c_str(), kShowTimeout)) << "winhlp32 did not close";
  EXPECT_TRUE(HelpWindowText().empty());
}

TEST(HelpFiles, EchorinOpensAtEveryTopicOfItsTable) {
  ExpectEveryTopicOpens("echorin", echorin::kHelpFile,
                        TableTopics(echorin::kHelpTable, echorin::kHelpContents),
                        help_map::echorin::kTopics);
}

TEST(HelpFiles, HallmereOpensAtEveryTopicOfItsTable) {
  ExpectEveryTopicOpens("hallmere", hallmere::kHelpFile,
                        TableTopics(hallmere::kHelpTable, hallmere::kHelpContents),
                        help_map::hallmere::kTopics);
}

TEST(HelpFiles, SwirlenOpensAtEveryTopicOfItsTable) {
  ExpectEveryTopicOpens("swirlen", swirlen::kHelpFile,
                        TableTopics(swirlen::kHelpTable, swirlen::kHelpContents),
                        help_map::swirlen::kTopics);
}

// Mirellon has no table: every topic of its file, contents first.
TEST(HelpFiles, MirellonOpensAtEveryTopic) {
  ExpectEveryTopicOpens("mirellon", mirellon::kHelpFile,
                        MapNumbers(help_map::mirellon::kTopics), help_map::mirellon::kTopics);
}

// duo.HLP lies beside both compressors; each copy opens at every topic.
TEST(HelpFiles, DuoOpensAtEveryTopicBesideBothCompressors) {
  const auto numbers = MapNumbers(help_map::duo::kTopics);
  // MapNumbers does not add a contents number the way TableTopics does, so the compressor's
  // contents topic must already be among duo.HLP's map numbers.
  ASSERT_TRUE(numbers.count(orvane::kHelpContents));
  ExpectEveryTopicOpens("orvane", orvane::kHelpFile, numbers, help_map::duo::kTopics);
  ExpectEveryTopicOpens("tavelin", tavelin::kHelpFile, numbers, help_map::duo::kTopics);
}

}  // namespace
}  // namespace velmora::wine_test
