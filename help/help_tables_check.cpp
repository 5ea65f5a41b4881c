// Every topic a panel can ask for must be in its help file's map, so a
// control cannot ship without its page. The map headers are made by
// tools/helpc from the help sources; a missing number stops the build
// here, and the compiler names it ("In instantiation of ... [with unsigned
// int kMissingTopic = 30]", required from the line of the table at fault).
#include <cstdint>
#include <string_view>

#include "duo_help_map.h"
#include "echorin_help_map.h"
#include "effects/echorin/echorin_help.h"
#include "effects/hallmere/hallmere_help.h"
#include "effects/mirellon/mirellon_help.h"
#include "effects/orvane/orvane_help.h"
#include "effects/swirlen/swirlen_help.h"
#include "effects/tavelin/tavelin_help.h"
#include "hallmere_help_map.h"
#include "mirellon_help_map.h"
#include "shell/help.h"
#include "swirlen_help_map.h"

namespace {

constexpr std::uint32_t kAllMapped = 0xFFFFFFFFu;

template <typename Map>
constexpr bool IsMapped(std::uint32_t topic, const Map& map) {
  for (const auto& entry : map) {
    if (entry.number == topic) return true;
  }
  return false;
}

// The first topic of a help table that the map lacks, or kAllMapped.
template <typename Map>
constexpr std::uint32_t FirstUnmapped(velmora::HelpTable table, std::uint32_t contents,
                                      const Map& map) {
  if (!IsMapped(contents, map)) return contents;
  for (std::size_t i = 0; i + 1 < table.size() && table[i] != 0; i += 2) {
    if (!IsMapped(table[i + 1], map)) return table[i + 1];
  }
  return kAllMapped;
}

template <typename Help, typename Map>
constexpr std::uint32_t FirstUnmappedParameter(const Help& help, std::uint32_t extra,
                                               const Map& map) {
  if (!IsMapped(extra, map)) return extra;
  for (const auto& entry : help) {
    if (!IsMapped(entry.topic, map)) return entry.topic;
  }
  return kAllMapped;
}

// Instantiated with the first missing topic; fails unless there is none.
template <std::uint32_t kMissingTopic>
constexpr bool NoTopicMissing() {
  static_assert(kMissingTopic == kAllMapped, "a help table names a topic its help file lacks");
  return true;
}

namespace maps = velmora::help_map;
namespace echorin = velmora::echorin;
namespace hallmere = velmora::hallmere;
namespace swirlen = velmora::swirlen;
namespace mirellon = velmora::mirellon;
namespace orvane = velmora::orvane;
namespace tavelin = velmora::tavelin;

static_assert(velmora::IsClosedHelpTable(echorin::kHelpTable));
static_assert(velmora::IsClosedHelpTable(hallmere::kHelpTable));
static_assert(velmora::IsClosedHelpTable(swirlen::kHelpTable));
static_assert(velmora::IsClosedHelpTable(mirellon::kHelpTable));

static_assert(std::string_view(echorin::kHelpFile) == maps::echorin::kFileName);
static_assert(std::string_view(hallmere::kHelpFile) == maps::hallmere::kFileName);
static_assert(std::string_view(swirlen::kHelpFile) == maps::swirlen::kFileName);
static_assert(std::string_view(mirellon::kHelpFile) == maps::mirellon::kFileName);
static_assert(std::string_view(orvane::kHelpFile) == maps::duo::kFileName);
static_assert(std::string_view(tavelin::kHelpFile) == maps::duo::kFileName);

static_assert(NoTopicMissing<FirstUnmapped(echorin::kHelpTable, echorin::kHelpContents,
                            maps::echorin::kTopics)>(),
              "echorin.HLP lacks a topic of Echorin's help table");
static_assert(NoTopicMissing<FirstUnmapped(hallmere::kHelpTable, hallmere::kHelpContents,
                            maps::hallmere::kTopics)>(),
              "hallmere.HLP lacks a topic of Hallmere's help table");
static_assert(NoTopicMissing<FirstUnmapped(swirlen::kHelpTable, swirlen::kHelpContents,
                            maps::swirlen::kTopics)>(),
              "swirlen.HLP lacks a topic of Swirlen's help table");
static_assert(NoTopicMissing<FirstUnmapped(mirellon::kHelpTable, mirellon::kHelpContents,
                            maps::mirellon::kTopics)>(),
              "mirellon.HLP lacks its contents topic");
static_assert(NoTopicMissing<FirstUnmappedParameter(orvane::kParameterHelp, orvane::kMeterHelp,
                                     maps::duo::kTopics)>(),
              "duo.HLP lacks a topic of an Orvane control");
static_assert(NoTopicMissing<FirstUnmappedParameter(tavelin::kParameterHelp, tavelin::kMeterHelp,
                                     maps::duo::kTopics)>(),
              "duo.HLP lacks a topic of a Tavelin control");
static_assert(IsMapped(orvane::kHelpContents, maps::duo::kTopics) &&
                  IsMapped(tavelin::kHelpContents, maps::duo::kTopics),
              "duo.HLP lacks its contents topic");

}  // namespace
