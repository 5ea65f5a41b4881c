// The filter's persistent stream through streams on global memory.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Persistent stream

class PersistTest : public FilterTest {
 protected:
  // The stream is created to free its global memory on release, and it starts empty.
  // IPersistStream is queried only after the base fixture has made the filter, because Query goes
  // through that filter.
  void SetUp() override {
    FilterTest::SetUp();
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
    persist = Query<IPersistStream>(IID_IPersistStream);
  }
  void TearDown() override {
    // Dropped before the base TearDown, which expects the filter's final Release to return 0; a
    // reference still held here would leave a count behind.
    persist.Reset();
    FilterTest::TearDown();
  }

  // The stream may already hold an earlier, longer save. The position after Save, not the stream's
  // size, therefore gives the length of this save alone, and only that many bytes are read back.
  std::vector<BYTE> Saved(BOOL clearDirty) {
    Rewind();
    EXPECT_EQ(persist->Save(stream.Get(), clearDirty), S_OK);
    ULARGE_INTEGER end{};
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
    std::vector<BYTE> bytes(static_cast<std::size_t>(end.QuadPart));
    Rewind();
    ULONG read = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    EXPECT_EQ(read, bytes.size());
    return bytes;
  }

  // A record of the given length whose fields are block's first ones.
  HRESULT LoadRecord(int length, const std::vector<int>& fields, const GUID& iid) {
    // Layout: a 4-byte length, a 16-byte interface id, then 4 bytes per field. For example, 10
    // fields give 20 + 40 = 60 bytes. The length word is written as passed, not counted, so a
    // record can claim more bytes than it holds.
    std::vector<BYTE> bytes(20 + 4 * fields.size());
    std::memcpy(bytes.data(), &length, 4);
    std::memcpy(bytes.data() + 4, &iid, 16);
    std::memcpy(bytes.data() + 20, fields.data(), 4 * fields.size());
    ComPtr<IStream> source;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, source.Put()), S_OK);
    source->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
    // Rewound so that Load reads from the length word, not from the end where Write left the
    // position.
    source->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    return persist->Load(source.Get());
  }

  void Rewind() { stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr); }

  ComPtr<IStream> stream;
  ComPtr<IPersistStream> persist;
};

TEST_F(PersistTest, SavesTheSeventySixByteRecord) {
  const std::vector<BYTE> bytes = Saved(TRUE);
  // 76 bytes = 4 for the length + 16 for the interface id + 14 fields × 4.
  ASSERT_EQ(bytes.size(), 76u);
  std::int32_t length = 0;
  std::memcpy(&length, bytes.data(), 4);
  EXPECT_EQ(length, 76);
  EXPECT_EQ(std::memcmp(bytes.data() + 4, &IID_IEchorinParameters, 16), 0);
  // The fourteen fields of a new filter, in record order, as they follow the 20-byte header.
  const std::int32_t expected[] = {0, -136, -136, 14520, 14520, 30, 30, 100, 100, -15, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(bytes.data() + 20, expected, sizeof expected), 0);

  ULARGE_INTEGER size{};
  // GetSizeMax must report the same size that Save wrote.
  EXPECT_EQ(persist->GetSizeMax(&size), S_OK);
  EXPECT_EQ(size.QuadPart, 76u);
}

TEST_F(PersistTest, DirtyFollowsChangesAndSaves) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // Before any save, the filter already counts as changed.
  EXPECT_EQ(persist->IsDirty(), S_OK) << "a new filter applied its default program";
  Saved(TRUE);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  EXPECT_EQ(parameters->PutMix(0), S_OK);
  // Writing a value equal to the current one does not mark the filter dirty.
  EXPECT_EQ(persist->IsDirty(), S_FALSE) << "the value did not change";
  EXPECT_EQ(parameters->PutMix(-10), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_OK);
  // Saving with clearDirty FALSE writes the record but leaves the flag as it was.
  Saved(FALSE);
  EXPECT_EQ(persist->IsDirty(), S_OK) << "a save that keeps dirty sets it";
  Saved(TRUE);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

TEST_F(PersistTest, LoadsASavedRecordAndTellsThePanel) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  ListeningWindow panel;
  // The window is registered with the id 32700 so that the load below has somewhere to post its
  // notice.
  ASSERT_EQ(parameters->RegisterWindow(panel.Handle(), 32700), S_OK);
  parameters->PutBypass(1);
  parameters->PutSpare(42);
  Saved(TRUE);
  // Selecting another preset changes the block, so that only a working Load can bring back the
  // saved values.
  ASSERT_EQ(Query<IFactoryPresets>(IID_IFactoryPresets)->Select(1), S_OK);
  Rewind();
  EXPECT_EQ(persist->Load(stream.Get()), S_OK);
  // The saved record carries bypass and spare along with program 0's values, so both must come
  // back.
  auto expected = ProgramBlock(0);
  expected[echorin::kBypass] = 1;
  expected[echorin::kSpare] = 42;
  EXPECT_EQ(Block(), expected);
  EXPECT_EQ(persist->IsDirty(), S_OK) << "a load goes through SetParameters";
  // Exactly one message 0x8006 reaches the panel for the load, with both parameters 0.
  const auto reloads = panel.Take(0x8006);
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].wParam, 0u);
  EXPECT_EQ(reloads[0].lParam, 0);
}

TEST_F(PersistTest, ForgetsAPanelWindowThatIsGone) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  ListeningWindow gone, other, third;
  ASSERT_EQ(parameters->RegisterWindow(gone.Handle(), 32700), S_OK);
  ASSERT_EQ(parameters->RegisterWindow(other.Handle(), 32700), S_OK);
  // The first registered window is destroyed before the load, so posting to it can no longer
  // succeed.
  gone.Destroy();
  Saved(TRUE);
  Rewind();
  EXPECT_EQ(persist->Load(stream.Get()), S_OK);
  // The live window still gets its one notice even though a dead one was registered before it.
  EXPECT_EQ(other.Take(0x8006).size(), 1u);
  EXPECT_EQ(parameters->RegisterWindow(third.Handle(), 32700), S_OK)
      << "the dead window's slot was emptied";
}

TEST_F(PersistTest, UpgradesTheSixtyByteRecord) {
  // Fields 0 to 9, the times in the old absolute form.
  EXPECT_EQ(
      LoadRecord(60, {0, -136, -136, 4000, 12000, 30, 30, 100, 100, -15}, IID_IEchorinParameters),
      S_OK);
  // A 60-byte record holds 20 + 10 × 4 bytes, with no spare or bypass field; both of these load as
  // 0. The expected time and range values are the filter's conversion of the old time fields,
  // which sets a time and a range for each side.
  auto block = Block();
  EXPECT_EQ(block[echorin::kLeftTime], 12000);
  EXPECT_EQ(block[echorin::kLeftRange], 0);
  EXPECT_EQ(block[echorin::kRightTime], 12000);
  EXPECT_EQ(block[echorin::kRightRange], 2);
  EXPECT_EQ(block[echorin::kSpare], 0);
  EXPECT_EQ(block[echorin::kBypass], 0);

  EXPECT_EQ(
      LoadRecord(60, {0, -136, -136, 7000, 7000, 30, 30, 100, 100, -15}, IID_IEchorinParameters),
      S_OK);
  // A different old time gives a different time and range pair, so the range is chosen by the
  // value loaded.
  block = Block();
  EXPECT_EQ(block[echorin::kLeftTime], 10500);
  EXPECT_EQ(block[echorin::kLeftRange], 1);
}

TEST_F(PersistTest, ShorterRecordsLoadWithBypassOff) {
  // Bypass is turned on first, to show that the shorter record resets it rather than keeping the
  // earlier value.
  Query<IEchorinParameters>(IID_IEchorinParameters)->PutBypass(1);
  std::vector<int> fields(ProgramBlock(0).begin(), ProgramBlock(0).end());
  fields.resize(13);
  fields[echorin::kSpare] = 9;
  // 72 bytes = 20 + 13 × 4: the record holds spare but not bypass.
  EXPECT_EQ(LoadRecord(72, fields, IID_IEchorinParameters), S_OK);
  const auto block = Block();
  EXPECT_EQ(block[echorin::kSpare], 9);
  EXPECT_EQ(block[echorin::kBypass], 0);
}

TEST_F(PersistTest, RefusesForeignAndDamagedRecords) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // A known mix value is saved and the flag cleared, so that any change made by a refused load
  // would show.
  parameters->PutMix(-77);
  Saved(TRUE);
  const std::vector<int> fields(14, 5);
  // A length of 64 (11 fields) is refused even though the bytes match it.
  EXPECT_EQ(LoadRecord(64, std::vector<int>(11, 5), IID_IEchorinParameters), E_FAIL);
  // A record of the right size but tagged with another interface id is refused.
  EXPECT_EQ(LoadRecord(76, fields, IID_IFactoryPresets), E_FAIL);
  // Promises 76 bytes, holds 40.
  EXPECT_TRUE(FAILED(LoadRecord(76, std::vector<int>(5, 5), IID_IEchorinParameters)));
  int mix = 0;
  parameters->GetMix(&mix);
  // Each of the three refused loads leaves both the values and the dirty flag untouched.
  EXPECT_EQ(mix, -77) << "a refused record changes nothing";
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
}

}  // namespace
}  // namespace velmora::win::test
