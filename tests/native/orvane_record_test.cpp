// Orvane's parameter record: its layout, the checks that refuse another
// plug-in's or a damaged record, the load with clamping and the panel's
// reload notice; and the one program, which changes nothing.
#include <gtest/gtest.h>

#include "shell/little_endian.h"
#include "shell/record_header.h"

#include <vector>

#include "effects/orvane/mastering_engine.h"
#include "effects/orvane/orvane_descriptor.h"
#include "effects/registry.h"
#include "effects/tavelin/compressor_engine.h"

namespace velmora::orvane {
namespace {

// Counts the engine's notifications: in these tests each SetFormat call adds one to formats and
// each accepted Load adds one to reloads, while refused loads add nothing.
class CountingSink final : public IEngineNotifySink {
 public:
  int reloads = 0;
  int formats = 0;
  void ParametersReloaded() override { ++reloads; }
  void FormatChanged() override { ++formats; }
};

// Reads every whole 4-byte little-endian field after the header and drops any trailing 1 to 3
// bytes. For the 56-byte record that leaves (56 - 20) / 4 = 9 fields.
std::vector<std::int32_t> Fields(const std::vector<std::uint8_t>& record) {
  std::vector<std::int32_t> fields;
  for (std::size_t at = kRecordHeaderSize; at + 4 <= record.size(); at += 4) {
    fields.push_back(ReadLeInt32(record.data() + at));
  }
  return fields;
}

// The buffer is sized by StreamSize, so Save is expected to succeed. A smaller buffer makes it
// fail, as the 55-byte case below shows.
std::vector<std::uint8_t> Saved(MasteringEngine& engine) {
  std::vector<std::uint8_t> record(static_cast<std::size_t>(engine.StreamSize()));
  EXPECT_TRUE(engine.Save(record));
  return record;
}

TEST(OrvaneRecord, DefaultsAreStoredInFieldOrderWithoutCompare) {
  MasteringEngine engine;
  // Compare is excluded from the record. Setting it to 7 changes no field, and a load later resets
  // it to 0.
  engine.SetValue(kCompare, 7);
  const std::vector<std::uint8_t> record = Saved(engine);
  // The record's first int32 is its own total size. The 16-byte identifier follows at offset 4,
  // and the first parameter field starts at offset 20.
  ASSERT_EQ(record.size(), 56u);
  EXPECT_EQ(ReadLeInt32(record.data()), 56);
  EXPECT_EQ(GuidFromBytes(record.data() + 4), RecordIdentifier());
  EXPECT_EQ(Fields(record), (std::vector<std::int32_t>{-200, -200, 100, 0, 0, 1, 0, 0, 1}));
  std::vector<std::uint8_t> small(55);
  EXPECT_FALSE(engine.Save(small));
}

TEST(OrvaneRecord, LoadClampsSetsEveryFieldAndTellsThePanel) {
  MasteringEngine source;
  source.SetValue(kRelease, 777);
  source.SetValue(kLeftInput, -1000);
  source.SetValue(kRightInput, -1100);
  source.SetValue(kGang, 0);
  source.SetValue(kKnee, kKneeSoft);
  source.SetValue(kDither, kDitherOn);
  source.SetValue(kCeiling, -50);
  source.SetValue(kThresholdRight, -900);
  std::vector<std::uint8_t> record = Saved(source);
  // Offset 20 is the first field, Threshold. Loading clamps -5000 to -3000 instead of refusing the
  // record.
  WriteLeInt32(record.data() + 20, -5000);  // Threshold beyond its range

  MasteringEngine engine;
  CountingSink sink;
  engine.SetNotifySink(&sink);
  engine.SetFormat(44100.0f, 2);
  EXPECT_EQ(sink.formats, 1);
  engine.Restart();
  ASSERT_TRUE(engine.Inspect().ready);
  ASSERT_TRUE(engine.CheckHeader(record));
  ASSERT_TRUE(engine.Load(record));
  EXPECT_EQ(sink.reloads, 1);
  // Load clears the prepared state, so the next processed block prepares again with the loaded
  // values.
  EXPECT_FALSE(engine.Inspect().ready);  // the next block prepares again
  EXPECT_EQ(engine.GetValue(kThreshold), -3000);
  for (const std::int32_t id : {kThresholdRight, kRelease, kLeftInput, kRightInput, kGang,
                                kCeiling, kKnee, kDither}) {
    EXPECT_EQ(engine.GetValue(id), source.GetValue(id)) << id;
  }
  EXPECT_EQ(engine.GetValue(kCompare), 0);
}

TEST(OrvaneRecord, RecordsOfAnotherSizeOrPluginAreRefusedWhole) {
  MasteringEngine engine;
  CountingSink sink;
  engine.SetNotifySink(&sink);
  engine.SetValue(kCeiling, -700);
  std::vector<std::uint8_t> good = Saved(engine);
  // Offset 44 is the seventh field, Ceiling. After the bad loads it must still read -700, and
  // after the good load it must read -100, which shows that a refused record changes nothing.
  WriteLeInt32(good.data() + 44, -100);

  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> wrongSize = good;
  // The stored size then disagrees with the 56 bytes actually present.
  WriteLeInt32(wrongSize.data(), 60);
  std::vector<std::uint8_t> otherId = good;
  // Flipping one bit of the identifier is enough for the record to be treated as another
  // plug-in's.
  otherId[4] ^= 0x01;
  tavelin::CompressorEngine tavelin;
  // Tavelin's record is 68 bytes long, so it fails on both its size and its identifier.
  std::vector<std::uint8_t> tavelinRecord(68);
  ASSERT_TRUE(tavelin.Save(tavelinRecord));

  for (const auto* bad : {&longer, &shorter, &wrongSize, &otherId, &tavelinRecord}) {
    EXPECT_FALSE(engine.CheckHeader(*bad));
    EXPECT_FALSE(engine.Load(*bad));
  }
  // An empty record is refused as well, without a notice to the sink.
  EXPECT_FALSE(engine.Load({}));
  EXPECT_EQ(engine.GetValue(kCeiling), -700);
  EXPECT_EQ(sink.reloads, 0);
  EXPECT_TRUE(engine.Load(good));
  EXPECT_EQ(engine.GetValue(kCeiling), -100);
}

TEST(OrvanePrograms, OneDefaultProgramThatChangesNothing) {
  const EffectDescriptor& d = Descriptor();
  ASSERT_EQ(d.programs.size(), 1u);
  EXPECT_STREQ(d.programs[0].name, "(Default)");
  EXPECT_EQ(d.FindField("Release"), kRelease);
  EXPECT_EQ(d.channelRule, ChannelRule::kSameAsInput);

  const PluginRecord* plugin = FindEffect("orvane");
  ASSERT_NE(plugin, nullptr);
  ASSERT_NE(plugin->createEngine, nullptr);
  EXPECT_EQ(plugin->createProcessor, nullptr);
  EXPECT_EQ(plugin->receiveModel, ReceiveModel::kInPlace);
  std::unique_ptr<IEngineEffect> effect = plugin->createEngine();
  effect->Link().SetValue(kThreshold, -1234);
  // The only program is index 0. Selecting it leaves every value as it was, and index 1 is
  // refused.
  EXPECT_TRUE(effect->Control().SelectProgram(0));
  EXPECT_FALSE(effect->Control().SelectProgram(1));
  EXPECT_EQ(effect->Link().GetValue(kThreshold), -1234);
  EXPECT_EQ(plugin->MeterCount(), 6u);

  // The record through the host's view is the engine's own.
  const std::vector<std::uint8_t> record = SavedRecord(effect->Control());
  // The host's view gives the same 56-byte layout, with Threshold at offset 20. A second engine
  // can load it, but Tavelin refuses it.
  ASSERT_EQ(record.size(), 56u);
  EXPECT_EQ(ReadLeInt32(record.data() + 20), -1234);
  std::unique_ptr<IEngineEffect> other = plugin->createEngine();
  EXPECT_TRUE(other->Control().LoadRecord(record));
  EXPECT_EQ(other->Link().GetValue(kThreshold), -1234);
  EXPECT_FALSE(FindEffect("tavelin")->createEngine()->Control().LoadRecord(record));
}

TEST(OrvaneParameters, LinkOperationsByIdAndUnknownIds) {
  MasteringEngine engine;
  // Position 0.5 on the release range maps to 3066. A value of 0 is clamped up to the minimum of
  // 1.
  engine.SetPosition(kRelease, 0.5f);
  EXPECT_EQ(engine.GetValue(kRelease), 3066);
  engine.SetValue(kRelease, 0);
  EXPECT_EQ(engine.GetValue(kRelease), 1);
  engine.SetText(kCeiling, "-3.25");
  char text[16];
  // The edit form gives back exactly the text that was set, so two decimals of a dB survive the
  // round trip.
  engine.GetText(kCeiling, text, sizeof text, TextForm::kEdit);
  EXPECT_STREQ(text, "-3.25");
  // Ids no parameter has: writes are ignored, reads give nothing.
  engine.SetValue(42, 5);
  engine.SetText(10, "3");
  EXPECT_EQ(engine.GetValue(42), 0);
  EXPECT_EQ(engine.GetPosition(10), 0.0f);
  // For an unknown id the readout writes an empty string and returns a length of 0.
  EXPECT_EQ(engine.GetText(10, text, sizeof text, TextForm::kReadout), 0u);
  EXPECT_STREQ(text, "");
}

}  // namespace
}  // namespace velmora::orvane
