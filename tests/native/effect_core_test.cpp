/*
 * Tests EffectCore, which holds an effect's clamped field values, its changed and dirty flags,
 * connected formats and two window slots. Values enter through Put, SetParameters and
 * SelectProgram and leave through Get, GetParameters and TakeSnapshot, which also clears the
 * changed flag. Window slots fill from the last index; notifications go only to live windows and
 * empty dead slots, while the meter lookup skips dead ones. A concurrency test checks that
 * snapshots never mix two blocks written from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/registry.h"
#include "shell/effect_core.h"
#include "test_support.h"

namespace velmora {
namespace {

using namespace echorin;
using testing::RecordingWindows;

class EffectCoreTest : public ::testing::Test {
 protected:
  RecordingWindows windows;
  EffectCore core{Descriptor(), windows};

  std::int32_t Value(Field f) {
    std::int32_t v = 0;
    EXPECT_EQ(core.Get(f, &v), S_OK);
    return v;
  }
};

TEST_F(EffectCoreTest, NewCoreIsZeroAndChangedUntilAProgramMakesItDirty) {
  EXPECT_EQ(Value(kLeftTime), 0);
  // A fresh core stores 0 even where a field's minimum is 1 and starts with a change pending but
  // not dirty; selecting a program loads its values and makes the core dirty.
  EXPECT_TRUE(core.ChangedPending());
  EXPECT_FALSE(core.IsDirty());
  core.SelectProgram(0);
  EXPECT_TRUE(core.IsDirty());
  std::int32_t block[kFieldCount];
  core.GetParameters(block);
  const auto& defaults = Descriptor().programs[0].values;
  for (int i = 0; i < kFieldCount; ++i) EXPECT_EQ(block[i], defaults[i]) << i;
}

TEST_F(EffectCoreTest, PutClampsToEachFieldsRange) {
  const struct {
    Field field;
    std::int32_t put, stored;
  } cases[] = {{kLeftTime, 0, 1},      {kLeftTime, 20000, 15000}, {kMix, 5, 0},
               {kBypass, -3, 0},       {kBypass, 7, 1},           {kLeftTone, 0, 1},
               {kGain, -201, -200},    {kRightRange, 3, 2},       {kMix, INT32_MIN, -600},
               {kSpare, INT32_MAX, 100}};
  // Each put stores the value clamped to its field's range, e.g. LeftTime 0 becomes 1 and 20000
  // becomes 15000; INT32_MIN and INT32_MAX clamp to the ends.
  for (const auto& c : cases) {
    EXPECT_EQ(core.Put(c.field, c.put), S_OK);
    EXPECT_EQ(Value(c.field), c.stored) << Descriptor().fields[c.field].name << " " << c.put;
  }
}

TEST_F(EffectCoreTest, OnlyARealChangeRaisesTheFlags) {
  core.SelectProgram(0);
  // The snapshot reports the change from selecting the program and clears it; SetDirty(false)
  // clears the dirty flag separately.
  EXPECT_TRUE(core.TakeSnapshot().changed);
  core.SetDirty(false);

  core.Put(kLeftSpin, 30);  // already 30
  core.Put(kLeftTime, 99999);
  core.Put(kLeftTime, 15000);  // the clamped value is the stored one now
  ParameterSnapshot s = core.TakeSnapshot();
  EXPECT_TRUE(s.changed);  // from the first clamp of LeftTime
  core.Put(kLeftTime, 20000);  // clamps to what is stored
  // Changed compares the clamped value with the stored one, so a put that clamps to the stored
  // value raises nothing.
  EXPECT_FALSE(core.TakeSnapshot().changed);

  core.Put(kLeftSpin, 31);
  EXPECT_TRUE(core.IsDirty());
  s = core.TakeSnapshot();
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.values[kLeftSpin], 31);
  EXPECT_FALSE(core.TakeSnapshot().changed);  // read and cleared
}

TEST_F(EffectCoreTest, SetParametersClampsAndAlwaysFlags) {
  core.SelectProgram(0);
  core.TakeSnapshot();
  core.SetDirty(false);
  std::int32_t block[kFieldCount];
  core.GetParameters(block);
  core.SetParameters(block);  // nothing differs
  // SetParameters raises both flags even when every value matches.
  EXPECT_TRUE(core.ChangedPending());
  EXPECT_TRUE(core.IsDirty());

  // Block values are clamped as Put does: tone 0 becomes 1 and time -5 becomes 1.
  block[kLeftTone] = 0;
  block[kRightTime] = -5;
  core.SetParameters(block);
  EXPECT_EQ(Value(kLeftTone), 1);
  EXPECT_EQ(Value(kRightTime), 1);
}

TEST_F(EffectCoreTest, BadArgumentsAreRefused) {
  std::int32_t v = 0;
  EXPECT_EQ(core.Get(kFieldCount, &v), E_INVALIDARG);
  EXPECT_EQ(core.Get(kMix, nullptr), E_POINTER);
  EXPECT_EQ(core.Put(kFieldCount, 1), E_INVALIDARG);
  EXPECT_EQ(core.GetParameters(nullptr), E_POINTER);
  EXPECT_EQ(core.SetParameters(nullptr), E_POINTER);
}

TEST_F(EffectCoreTest, FormatsAreReportedOnlyOnceConnected) {
  std::uint8_t record[20];
  EXPECT_EQ(core.GetFormat(0, record), VFW_E_NOT_CONNECTED);
  // Only pins 0 and 1 exist; 2 and -1 read as not connected.
  EXPECT_EQ(core.GetFormat(2, record), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(core.GetFormat(-1, record), VFW_E_NOT_CONNECTED);
  core.SetFormat(1, testing::Wave(kFormatTagPcm, 2, 44100));
  EXPECT_EQ(core.GetFormat(0, record), VFW_E_NOT_CONNECTED);
  ASSERT_EQ(core.GetFormat(1, record), S_OK);
  ConnectedFormat f;
  // 16-bit stereo gives a block align of 2 channels × 2 bytes = 4.
  std::memcpy(&f, record, sizeof f);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(f.blockAlign, 4);
}

TEST_F(EffectCoreTest, WindowSlotsFillFromTheLastAndRefuseAThirdWindow) {
  // The first registration takes slot 1; registering the same window again only replaces its id.
  EXPECT_EQ(core.RegisterWindow(100, 32700), S_OK);
  EXPECT_EQ(core.RegisterWindow(100, 5), S_OK);
  auto slots = core.WindowSlots();
  EXPECT_EQ(slots[1].window, 100u);
  EXPECT_EQ(slots[1].id, 5u);
  EXPECT_EQ(slots[0].window, 0u);

  EXPECT_EQ(core.RegisterWindow(200, 7), S_OK);
  // With both slots taken a third window is refused; id 0 unregisters, and freeing a slot lets the
  // third in.
  EXPECT_EQ(core.RegisterWindow(300, 9), E_OUTOFMEMORY);
  EXPECT_EQ(core.RegisterWindow(300, 0), S_OK);  // unregistering a stranger is harmless
  EXPECT_EQ(core.RegisterWindow(100, 0), S_OK);
  slots = core.WindowSlots();
  EXPECT_EQ(slots[1].window, 0u);
  EXPECT_EQ(slots[0].window, 200u);
  EXPECT_EQ(core.RegisterWindow(300, 9), S_OK);
}

TEST_F(EffectCoreTest, FormatNotificationCarriesPinAndIdAndForgetsDeadWindows) {
  windows.alive = {100};
  core.RegisterWindow(100, 32700);
  core.RegisterWindow(200, 12);  // never alive
  core.SetFormat(1, testing::Wave(kFormatTagFloat, 2, 48000));
  ASSERT_EQ(windows.posted.size(), 1u);
  EXPECT_EQ(windows.posted[0].window, 100u);
  EXPECT_EQ(windows.posted[0].message, kFormatNotification);
  // The pin sits in the high 16 bits and the window's id in the low 16: (1 << 16) | 32700.
  EXPECT_EQ(windows.posted[0].wParam, (1u << 16) | 32700u);
  EXPECT_EQ(windows.posted[0].lParam, 0);
  auto slots = core.WindowSlots();
  EXPECT_EQ(slots[0].window, 0u);  // the dead one was emptied

  windows.posted.clear();
  windows.alive.clear();
  // With no live window nothing is posted and the remaining slot is emptied too.
  core.NotifyWindows(kStreamNotification);
  EXPECT_TRUE(windows.posted.empty());
  EXPECT_EQ(core.WindowSlots()[1].window, 0u);
}

TEST_F(EffectCoreTest, MeterWindowIsTheHighestLiveSlotAndDeadOnesStay) {
  core.RegisterWindow(100, 1);  // slot 1
  core.RegisterWindow(200, 2);  // slot 0
  windows.alive = {200};
  ParameterSnapshot s = core.TakeSnapshot();
  // Slot 1 is checked first: while 100 is dead, 200 in slot 0 is returned; once 100 is alive it
  // wins.
  EXPECT_EQ(core.LiveMeterWindow(s), 200u);
  EXPECT_EQ(core.WindowSlots()[1].window, 100u);  // skipped, not forgotten
  windows.alive = {100, 200};
  EXPECT_EQ(core.LiveMeterWindow(core.TakeSnapshot()), 100u);
}

// The snapshot must never mix two settings, whatever the panel writes.
TEST(EffectCoreConcurrency, SnapshotsAreWholeBlocks) {
  NoWindows none;
  EffectCore core(Descriptor(), none);
  const auto& a = Descriptor().programs[0].values;
  const auto& b = Descriptor().programs[1].values;
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The writer alternates whole blocks, program 1 on even i and program 0 on odd.
    for (int i = 0; i < 20000; ++i) core.SetParameters((i % 2 ? a : b).data());
    stop = true;
  });
  int mixed = 0;
  int seen = 0;
  while (!stop) {
    const ParameterSnapshot s = core.TakeSnapshot();
    if (s.values[kLeftTime] == 0) continue;  // before the first write
    ++seen;
    const bool isA = std::equal(a.begin(), a.end(), s.values.begin());
    const bool isB = std::equal(b.begin(), b.end(), s.values.begin());
    mixed += !(isA || isB);
  }
  writer.join();
  EXPECT_EQ(mixed, 0) << "of " << seen;
}

}  // namespace
}  // namespace velmora
