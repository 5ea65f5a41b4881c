// Memory given at the start for every setting changes nothing a listener
// hears: the same stream, with the settings that size the lines and buffers
// changing while it plays, gives the same bits with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "effects/registry.h"
#include "shell/effect_instance.h"
#include "shell/window_port.h"

namespace velmora {
namespace {

// Renders blocks of noise, applying changes[k] before block k.
std::vector<float> Render(const char* effect, bool reserve, std::uint16_t channels,
                          const std::vector<std::vector<std::pair<std::string, std::int32_t>>>& changes) {
  // Each call builds a fresh instance, so the run with reserving and the run without it start from
  // the same state.
  NoWindows windows;
  const auto instance = EffectInstance::Create(*FindEffect(effect), windows);
  instance->SetFormat(0, FloatFormat(channels, 48000));
  // The output is always stereo at 48000 Hz, while the input is mono or stereo depending on the
  // test.
  instance->SetFormat(1, FloatFormat(2, 48000));
  // Reserving is done before StartStreaming, which is the order whose effect these tests compare.
  if (reserve) instance->Processor().ReserveForEverySetting();
  EXPECT_EQ(instance->Processor().StartStreaming(), S_OK);
  constexpr std::uint32_t kFrames = 2000;
  std::vector<float> in(kFrames * channels), out(kFrames * 2), all;
  std::uint32_t seed = 12345;
  for (std::size_t k = 0; k < changes.size(); ++k) {
    for (const auto& [name, value] : changes[k]) {
      // FindField is assumed to find every name used in the change lists.
      instance->Control().PutField(static_cast<std::size_t>(instance->Plugin().descriptor.FindField(name)),
                                   value);
    }
    for (float& v : in) {
      // The generator starts from the same seed on every call, so both renders get identical
      // noise.
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the state are scaled into the range -0.5 to just under 0.5.
      v = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    std::uint32_t inFrames = kFrames;
    std::uint32_t outFrames = kFrames;
    // Only the first block is flagged kProcessFirst, so later blocks continue the same stream.
    EXPECT_EQ(instance->Processor().ProcessFloat(k == 0 ? kProcessFirst : kProcessContinue,
                                                 in.data(), &inFrames, out.data(), &outFrames),
              S_OK);
    EXPECT_EQ(outFrames, kFrames);
    all.insert(all.end(), out.begin(), out.end());
  }
  instance->Processor().StopStreaming();
  return all;
}

// Bit patterns are compared with memcmp, so two matching NaNs count as equal, and +0 and -0 do
// not.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) {
           return std::memcmp(&x, &y, sizeof x) == 0;
         });
}

TEST(ReserveForEverySetting, EchorinsTimesChangeAsTheyDoWithoutIt) {
  // Empty entries let the last change play for a whole block before the next one, and ranges and
  // times move both up and down.
  const std::vector<std::vector<std::pair<std::string, std::int32_t>>> changes = {
      {}, {{"LeftTime", 3000}}, {}, {{"RightTime", 15000}, {"RightRange", 2}},
      {{"LeftRange", 1}}, {{"LeftTime", 1}}, {}, {{"RightTime", 7000}, {"RightRange", 0}}, {}};
  // Mono input takes the effect's mono path, and stereo input takes its stereo path.
  for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
    EXPECT_TRUE(SameBits(Render("echorin", false, channels, changes),
                         Render("echorin", true, channels, changes)))
        << channels;
  }
}

TEST(ReserveForEverySetting, HallmeresRoomPrecisionAndPredelayChangeAsTheyDoWithoutIt) {
  // Room size, precision and predelay change while the stream plays, including back to their
  // smallest values.
  const std::vector<std::vector<std::pair<std::string, std::int32_t>>> changes = {
      {}, {{"RoomSize", 200}}, {}, {{"Bits", 1}}, {{"Predelay", 100}}, {{"RoomSize", 1}},
      {{"Predelay", 0}}, {{"Bits", 0}, {"RoomSize", 120}}, {{"Predelay", 40}}, {}};
  for (const std::uint16_t channels : {std::uint16_t{1}, std::uint16_t{2}}) {
    EXPECT_TRUE(SameBits(Render("hallmere", false, channels, changes),
                         Render("hallmere", true, channels, changes)))
        << channels;
  }
}

}  // namespace
}  // namespace velmora
