// Tavelin's parameter record and program, and its parameters through the
// link the panel uses.
#include <gtest/gtest.h>

#include "shell/little_endian.h"
#include "shell/record_header.h"

#include <vector>

#include "effects/orvane/mastering_engine.h"
#include "effects/registry.h"
#include "effects/tavelin/compressor_engine.h"
#include "effects/tavelin/tavelin_descriptor.h"

namespace velmora::tavelin {
namespace {

// Counts ParametersReloaded calls, so the tests can check that a successful Load notifies exactly
// once and a refused one not at all.
class CountingSink final : public IEngineNotifySink {
 public:
  int reloads = 0;
  void ParametersReloaded() override { ++reloads; }
  void FormatChanged() override {}
};

// Sizes the buffer from StreamSize and fails the test if Save refuses it.
std::vector<std::uint8_t> Saved(CompressorEngine& engine) {
  std::vector<std::uint8_t> record(static_cast<std::size_t>(engine.StreamSize()));
  EXPECT_TRUE(engine.Save(record));
  return record;
}

// Reads the little-endian 32-bit value that starts at the given byte offset.
std::int32_t Field(const std::vector<std::uint8_t>& record, std::size_t offset) {
  return ReadLeInt32(record.data() + offset);
}

TEST(TavelinRecord, FieldsSitAtTheirOffsets) {
  CompressorEngine engine;
  // The values are listed in parameter id order and indexed by id below, so the array needs
  // kParameterCount entries.
  const std::int32_t values[kParameterCount] = {1500, -2500, 120, 40000, 700,
                                                -800, -350, 1,   1,     1,  0, 3};
  for (std::int32_t id = 0; id < kParameterCount; ++id) engine.SetValue(id, values[id]);
  const std::vector<std::uint8_t> record = Saved(engine);
  // 68 bytes in all: a length field at 0 that holds 68, an identifier from byte 4 read as a GUID,
  // and twelve 4-byte values from offset 20 (20 + 12 × 4 = 68).
  ASSERT_EQ(record.size(), 68u);
  EXPECT_EQ(Field(record, 0), 68);
  EXPECT_EQ(GuidFromBytes(record.data() + 4), RecordIdentifier());
  // The offsets are paired with ids explicitly, so the test assumes nothing about the record order
  // matching the id order.
  const std::pair<std::size_t, std::int32_t> layout[] = {
      {20, kThreshold}, {24, kRatio},      {28, kAttack}, {32, kRelease},
      {36, kInputGain}, {40, kOutputGain}, {44, kKnee},   {48, kMeterMode},
      {52, kAutoRelease}, {56, kCeiling},  {60, kWall},   {64, kDetector}};
  for (const auto& [offset, id] : layout) EXPECT_EQ(Field(record, offset), values[id]) << offset;

  CompressorEngine defaults;
  const std::vector<std::uint8_t> d = Saved(defaults);
  // The default values in record order, from offset 20 onward in 4-byte steps.
  const std::int32_t expected[] = {0, 500, 5000, 10000, 0, 0, 0, 1, 0, 0, 0, 1};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(Field(d, 20 + 4 * i), expected[i]) << i;
}

TEST(TavelinRecord, LoadRoundTripsClampsAndRefusesOthers) {
  CompressorEngine source;
  source.SetValue(kRatio, 2000);
  source.SetValue(kAttack, 33);
  source.SetValue(kWall, 1);
  source.SetValue(kDetector, 0);
  std::vector<std::uint8_t> record = Saved(source);
  // Out-of-range fields are clamped, not refused: a ratio of 99999 loads as 3000, and a meter mode
  // of -4 loads as 0.
  WriteLeInt32(record.data() + 24, 99999);  // Ratio beyond its range
  WriteLeInt32(record.data() + 48, -4);     // MeterMode below its range

  CompressorEngine engine;
  CountingSink sink;
  engine.SetNotifySink(&sink);
  engine.SetSampleRate(44100.0f);
  engine.Restart();
  ASSERT_TRUE(engine.Load(record));
  EXPECT_EQ(sink.reloads, 1);
  // A successful load leaves the engine not ready, so it must be prepared again before it
  // processes.
  EXPECT_FALSE(engine.Inspect().ready);
  EXPECT_EQ(engine.GetValue(kRatio), 3000);
  EXPECT_EQ(engine.GetValue(kMeterMode), 0);
  EXPECT_EQ(engine.GetValue(kAttack), 33);
  EXPECT_EQ(engine.GetValue(kWall), 1);
  EXPECT_EQ(engine.GetValue(kDetector), 0);

  // An Orvane record (56 bytes) and damaged ones are refused whole.
  orvane::MasteringEngine orvane;
  // A record from another effect. Its 56 bytes already differ from the 68 this one expects.
  std::vector<std::uint8_t> orvaneRecord(56);
  ASSERT_TRUE(orvane.Save(orvaneRecord));
  std::vector<std::uint8_t> grown = record;
  // The length field is rewritten to 72 to match the larger buffer, and the record is still
  // refused.
  grown.resize(72);
  WriteLeInt32(grown.data(), 72);
  std::vector<std::uint8_t> otherId = record;
  // Byte 19 is the last byte of the identifier (bytes 4 to 19). Flipping one bit there makes the
  // identifier differ.
  otherId[19] ^= 0x80;
  for (const auto* bad : {&orvaneRecord, &grown, &otherId}) {
    EXPECT_FALSE(engine.CheckHeader(*bad));
    EXPECT_FALSE(engine.Load(*bad));
  }
  // Refused records neither notify nor change any value.
  EXPECT_EQ(sink.reloads, 1);
  EXPECT_EQ(engine.GetValue(kRatio), 3000);
  EXPECT_TRUE(engine.CheckHeader(record));
}

TEST(TavelinPrograms, OneDefaultProgramAndTheHostView) {
  const EffectDescriptor& d = Descriptor();
  // The descriptor carries exactly one program, "(Default)", with no values. Its field names and
  // defaults must follow ParameterSpecs id for id.
  ASSERT_EQ(d.programs.size(), 1u);
  EXPECT_STREQ(d.programs[0].name, "(Default)");
  EXPECT_TRUE(d.programs[0].values.empty());
  ASSERT_EQ(d.FieldCount(), static_cast<std::size_t>(kParameterCount));
  for (std::int32_t id = 0; id < kParameterCount; ++id) {
    EXPECT_STREQ(d.fields[id].name, ParameterSpecs()[id].name);
    EXPECT_EQ(d.fields[id].defaultValue, ParameterSpecs()[id].defaultValue);
  }

  std::unique_ptr<IEngineEffect> effect = FindEffect("Tavelin")->createEngine();
  effect->Link().SetValue(kRatio, 250);
  // Selecting program 0 succeeds yet leaves the ratio set through the link at 250. Program 1 does
  // not exist.
  EXPECT_TRUE(effect->Control().SelectProgram(0));
  EXPECT_FALSE(effect->Control().SelectProgram(1));
  EXPECT_EQ(effect->Link().GetValue(kRatio), 250);
  EXPECT_EQ(FindEffect("Tavelin")->MeterCount(), 1u);
  EXPECT_EQ(SavedRecord(effect->Control()).size(), 68u);
}

}  // namespace
}  // namespace velmora::tavelin
