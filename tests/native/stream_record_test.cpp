/*
 * Checks how an effect's parameter record is saved to and loaded from a byte stream, using the
 * Echorin descriptor. Each test works on one EffectCore and compares its whole field block, read
 * through GetParameters, before and after. Records are built by hand as a 4-byte length, a 16-byte
 * identifier and then 4-byte fields. The tests cover the current 76-byte form, older shorter
 * forms, refused records, streams that fail partway and values that must be clamped. FailingStream
 * wraps a MemoryStream so that reads and writes fail after a set number of bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effects/echorin/echorin_descriptor.h"
#include "effects/echorin/echorin_fields.h"
#include "effects/registry.h"
#include "shell/memory_stream.h"
#include "shell/stream_record.h"
#include "test_support.h"

namespace velmora {
namespace {

using namespace echorin;

// The length is written as given, not computed, so a test can make it disagree with the real size;
// 14 fields give 20 + 14 * 4 = 76 bytes.
std::vector<std::uint8_t> Record(std::int32_t length, const std::vector<std::int32_t>& fields,
                                 const Guid& iid = Descriptor().parametersIid) {
  std::vector<std::uint8_t> bytes(20 + 4 * fields.size());
  std::memcpy(bytes.data(), &length, 4);
  GuidToBytes(iid, bytes.data() + 4);
  std::memcpy(bytes.data() + 20, fields.data(), 4 * fields.size());
  return bytes;
}

// A stream that fails every read or write after a number of bytes.
class FailingStream final : public IByteStream {
 public:
  // The budget is shared by reads and writes and shrinks with each call that passes; a call asking
  // for more than is left fails whole, never reaches the inner stream and spends nothing.
  explicit FailingStream(MemoryStream& inner, std::uint32_t budget)
      : inner_(inner), budget_(budget) {}
  HRESULT Read(void* b, std::uint32_t n, std::uint32_t* r) override {
    if (n > budget_) return STG_E_READFAULT;
    budget_ -= n;
    return inner_.Read(b, n, r);
  }
  HRESULT Write(const void* b, std::uint32_t n, std::uint32_t* w) override {
    if (n > budget_) return STG_E_WRITEFAULT;
    budget_ -= n;
    return inner_.Write(b, n, w);
  }

 private:
  MemoryStream& inner_;
  std::uint32_t budget_;
};

class StreamRecordTest : public ::testing::Test {
 protected:
  testing::RecordingWindows windows;
  EffectCore core{Descriptor(), windows};
  // Each test starts from program 0's block, so the default record and the later comparisons are
  // fixed.
  void SetUp() override { core.SelectProgram(0); }

  std::vector<std::int32_t> Block() {
    std::vector<std::int32_t> b(kFieldCount);
    core.GetParameters(b.data());
    return b;
  }
  HRESULT Load(const std::vector<std::uint8_t>& bytes) {
    MemoryStream stream(bytes);
    return LoadRecord(core, stream);
  }
};

TEST_F(StreamRecordTest, AFreshFilterSavesItsDefaultRecord) {
  MemoryStream stream;
  ASSERT_EQ(SaveRecord(core, stream, true), S_OK);
  const auto& bytes = stream.Bytes();
  // 76 bytes are the 20-byte header plus 14 fields of 4 bytes.
  ASSERT_EQ(bytes.size(), 76u);
  EXPECT_EQ(bytes, Record(76, {0, -136, -136, 14520, 14520, 30, 30, 100, 100, -15, 0, 0, 0, 0}));
  EXPECT_FALSE(core.IsDirty());
}

TEST_F(StreamRecordTest, SaveWithoutClearingMarksDirtyAndAFailedWriteChangesNothing) {
  core.SetDirty(false);
  MemoryStream stream;
  ASSERT_EQ(SaveRecord(core, stream, false), S_OK);
  EXPECT_TRUE(core.IsDirty());

  MemoryStream target;
  // A 20-byte budget is smaller than the 76-byte record, so some write must fail; the dirty flag
  // must then stay as it was.
  FailingStream failing(target, 20);
  EXPECT_EQ(SaveRecord(core, failing, true), STG_E_WRITEFAULT);
  EXPECT_TRUE(core.IsDirty());
}

TEST_F(StreamRecordTest, LoadRoundTripsAndTellsThePanel) {
  windows.alive = {77};
  core.RegisterWindow(77, 32700);
  core.Put(kLeftSpin, 10);
  core.Put(kBypass, 1);
  MemoryStream saved;
  SaveRecord(core, saved, true);
  const auto expected = Block();

  core.SelectProgram(1);
  ASSERT_EQ(Load(saved.Bytes()), S_OK);
  EXPECT_EQ(Block(), expected);
  EXPECT_EQ(windows.Count(kReloadNotification), 1u);
  EXPECT_TRUE(core.IsDirty());
  EXPECT_TRUE(core.ChangedPending());
}

TEST_F(StreamRecordTest, OlderVersionsFillWhatTheyLack) {
  // 72 bytes: no Bypass, so bypass is off whatever was set before.
  core.Put(kBypass, 1);
  // 72 bytes hold 13 fields, ending with Spare; the 68-byte form below also lacks Spare, which
  // becomes 0.
  ASSERT_EQ(Load(Record(72, {-10, -20, -30, 300, 400, 1, 2, 3, 4, 5, 1, 2, 50})), S_OK);
  auto b = Block();
  EXPECT_EQ(b[kSpare], 50);
  EXPECT_EQ(b[kBypass], 0);
  EXPECT_EQ(b[kRightRange], 2);

  ASSERT_EQ(Load(Record(68, {-10, -20, -30, 300, 400, 1, 2, 3, 4, 5, 1, 2})), S_OK);
  b = Block();
  EXPECT_EQ(b[kSpare], 0);
  EXPECT_EQ(b[kBypass], 0);
  EXPECT_EQ(b[kLeftRange], 1);
}

TEST_F(StreamRecordTest, SixtyByteRecordsConvertTheirAbsoluteTimes) {
  // 60 bytes hold 10 fields. The times 4000 and 12000 come back as 12000 in range 0 and 12000 in
  // range 2; 7000 and 5000 come back as 10500 in range 1 and 15000 in range 0.
  ASSERT_EQ(Load(Record(60, {0, -136, -136, 4000, 12000, 30, 30, 100, 100, -15})), S_OK);
  auto b = Block();
  EXPECT_EQ(b[kLeftTime], 12000);
  EXPECT_EQ(b[kLeftRange], 0);
  EXPECT_EQ(b[kRightTime], 12000);
  EXPECT_EQ(b[kRightRange], 2);

  ASSERT_EQ(Load(Record(60, {0, -136, -136, 7000, 5000, 30, 30, 100, 100, -15})), S_OK);
  b = Block();
  EXPECT_EQ(b[kLeftTime], 10500);
  EXPECT_EQ(b[kLeftRange], 1);
  EXPECT_EQ(b[kRightTime], 15000);
  EXPECT_EQ(b[kRightRange], 0);

  // Times a damaged record may hold still end inside the ranges.
  ASSERT_EQ(Load(Record(60, {0, 0, 0, -2000000000, 2000000000, 0, 0, 0, 0, 0})), S_OK);
  b = Block();
  EXPECT_EQ(b[kLeftTime], 1);
  EXPECT_EQ(b[kRightTime], 15000);
}

TEST_F(StreamRecordTest, WrongRecordsAreRefusedAndChangeNothing) {
  const auto before = Block();
  core.SetDirty(false);
  const std::vector<std::int32_t> fields(14, 1);
  // 64 and 80 bytes are not lengths the loader takes, and an identifier differing in one bit
  // belongs to another record.
  EXPECT_EQ(Load(Record(64, std::vector<std::int32_t>(11, 1))), E_FAIL);
  EXPECT_EQ(Load(Record(80, std::vector<std::int32_t>(15, 1))), E_FAIL);
  Guid other = Descriptor().parametersIid;
  other.data4[7] ^= 1;
  EXPECT_EQ(Load(Record(76, fields, other)), E_FAIL);
  EXPECT_EQ(Block(), before);
  EXPECT_FALSE(core.IsDirty());
}

TEST_F(StreamRecordTest, AShortStreamReturnsTheReadErrorAndLeavesTheBlockWhole) {
  const auto before = Block();
  core.TakeSnapshot();
  auto truncated = Record(76, {-600, -600, -600, 1, 1, 100, 100, 1, 1, 200, 2, 2, 100, 1});
  // 50 bytes cut the record off inside its fields, so the read must fail before any field is
  // taken.
  truncated.resize(50);
  EXPECT_TRUE(FAILED(Load(truncated)));
  EXPECT_EQ(Block(), before);
  EXPECT_FALSE(core.ChangedPending());

  MemoryStream full(Record(76, std::vector<std::int32_t>(14, 0)));
  FailingStream failing(full, 30);
  EXPECT_EQ(LoadRecord(core, failing), STG_E_READFAULT);
  EXPECT_EQ(Block(), before);

  // Three bytes do not even hold the length field.
  EXPECT_TRUE(FAILED(Load({1, 2, 3})));
}

TEST_F(StreamRecordTest, OutOfRangeValuesAreClampedNotRefused) {
  ASSERT_EQ(Load(Record(76, {50, -9999, 0, 0, 99999, -1, 101, 0, 1000, 999, 7, -7, 500, 9})),
            S_OK);
  // Each field is clamped to its own range, e.g. -9999 becomes -600, 99999 becomes 15000 and 999
  // becomes 200.
  const std::vector<std::int32_t> expected = {0, -600, 0, 1, 15000, 0, 100,
                                              1, 100,  200, 2, 0, 100, 1};
  EXPECT_EQ(Block(), expected);
}

}  // namespace
}  // namespace velmora
