// The persistent stream: the 76-byte record through a memory stream, the
// dirty flag, loading the current and the older records, refusals and
// stream errors.
#include <gtest/gtest.h>
#include <objidl.h>
#include <windows.h>

#include <cstring>

#include "echorin_module.h"
#include "graph_test_support.h"
#include "stream_records.h"

namespace velmora::wine_test {
namespace {

// Creates an Echorin filter from the loaded module and queries its persistence and parameter
// interfaces; Ok() is false when creation or either query failed, and ASSERT_FILTER stops the test
// in that case.
struct Filter {
  Filter() {
    EXPECT_HR(S_OK, EchorinModule::Instance().CreateFilter(filter.Put()));
    if (filter) {
      persist = filter.As<IPersistStream>(IID_IPersistStream);
      parameters = filter.As<IEchorinParameters>(IID_IEchorinParameters);
    }
  }
  bool Ok() const { return persist && parameters; }
  ComPtr<IBaseFilter> filter;
  ComPtr<IPersistStream> persist;
  ComPtr<IEchorinParameters> parameters;
};

#define ASSERT_FILTER(f) ASSERT_TRUE((f).Ok()) << "no filter with IPersistStream and parameters"

std::vector<int> AsVector(const EchorinBlock& block) {
  return {block.begin(), block.end()};
}

TEST(Persistence, NewFilterSavesTheDefaultRecord) {
  Filter f;
  ASSERT_FILTER(f);
  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  // A 76-byte record is 20 bytes of length and identifier followed by fourteen 4-byte fields, 20 +
  // 14 * 4 = 76, and GetSizeMax reports that same size.
  EXPECT_EQ(Contents(stream.Get()), Record(76, IID_IEchorinParameters, AsVector(kDefaultProgram)));
  ULARGE_INTEGER size{};
  ASSERT_HR(S_OK, f.persist->GetSizeMax(&size));
  EXPECT_EQ(size.QuadPart, 76u);
}

TEST(Persistence, DirtyFlagFollowsChangesAndSaves) {
  Filter f;
  ASSERT_FILTER(f);
  EXPECT_HR(S_OK, f.persist->IsDirty()) << "a new filter reports itself dirty";
  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  ASSERT_HR(S_OK, f.parameters->PutMix(0));  // the value already stored
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  // The mix accepts nothing above 0, so 5 is stored as 0 and the flag stays clear; -10 differs
  // from the stored 0 and sets it.
  ASSERT_HR(S_OK, f.parameters->PutMix(5));  // clamped to the stored 0
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  ASSERT_HR(S_OK, f.parameters->PutMix(-10));
  EXPECT_HR(S_OK, f.persist->IsDirty());
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), FALSE));
  EXPECT_HR(S_OK, f.persist->IsDirty()) << "Save without clearing leaves the flag set";
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  const EchorinBlock same = ReadBlock(f.parameters.Get());
  // Writing back the block just read changes no value, yet unlike PutMix, SetParameters sets the
  // flag without comparing.
  ASSERT_HR(S_OK, f.parameters->SetParameters(same.data()));
  EXPECT_HR(S_OK, f.persist->IsDirty()) << "SetParameters marks dirty even without a change";
}

TEST(Persistence, LoadingARecordRestoresItsBlockAndSavesItBack) {
  Filter f;
  ASSERT_FILTER(f);
  // Fourteen in-range fields, a full 76-byte block; saving right after the load must give back the
  // identical bytes.
  const std::vector<int> fields = {-50, -600, -20, 15000, 1, 100, 0, 1, 77, 200, 2, 1, 99, 1};
  const std::vector<BYTE> record = Record(76, IID_IEchorinParameters, fields);
  ASSERT_HR(S_OK, f.persist->Load(StreamOf(record).Get()));
  EXPECT_EQ(AsVector(ReadBlock(f.parameters.Get())), fields);
  // A load marks the filter dirty, since its state no longer matches what was last saved.
  EXPECT_HR(S_OK, f.persist->IsDirty());
  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  EXPECT_EQ(Contents(stream.Get()), record);
}

TEST(Persistence, LoadedValuesAreClamped) {
  Filter f;
  ASSERT_FILTER(f);
  // Each field is clamped to its own range, as the expected block shows: 50 becomes 0, -700
  // becomes -600, 20000 becomes 15000 and the last 7 becomes 1.
  const std::vector<int> fields = {50, -700, 3, 0, 20000, -1, 101, 0, 1000, -300, 3, -1, 101, 7};
  ASSERT_HR(S_OK, f.persist->Load(StreamOf(Record(76, IID_IEchorinParameters, fields)).Get()));
  EXPECT_EQ(AsVector(ReadBlock(f.parameters.Get())),
            (std::vector<int>{0, -600, 0, 1, 15000, 0, 100, 1, 100, -200, 2, 0, 100, 1}));
}

// A 60-byte record holds ten fields; each old time becomes a time and a range stored in fields 3,
// 4, 10 and 11. For example 4000 becomes 12000 with range 0, 7000 becomes 10500 with range 1, and
// 12000 stays 12000 with range 2.
TEST(Persistence, SixtyByteRecordsConvertTheOldTimes) {
  const struct {
    int left, right;
    int leftTime, leftRange, rightTime, rightRange;
  } cases[] = {{4000, 12000, 12000, 0, 12000, 2},
               {7000, 5000, 10500, 1, 15000, 0},
               {10000, 5001, 15000, 1, 7501, 1},
               {1, 15000, 3, 0, 15000, 2}};
  for (const auto& c : cases) {
    Filter f;
    ASSERT_FILTER(f);
    // Non-zero values in the trailing fields, so the test can see that loading a short record
    // resets them to 0 instead of keeping them.
    ASSERT_HR(S_OK, f.parameters->PutSpare(40));
    ASSERT_HR(S_OK, f.parameters->PutBypass(1));
    const std::vector<int> fields = {-10, -20, -30, c.left, c.right, 11, 22, 33, 44, 55};
    ASSERT_HR(S_OK, f.persist->Load(StreamOf(Record(60, IID_IEchorinParameters, fields)).Get()));
    EXPECT_EQ(AsVector(ReadBlock(f.parameters.Get())),
              (std::vector<int>{-10, -20, -30, c.leftTime, c.rightTime, 11, 22, 33, 44, 55,
                                c.leftRange, c.rightRange, 0, 0}))
        << "old times " << c.left << " and " << c.right;
  }
}

TEST(Persistence, SixtyEightAndSeventyTwoByteRecordsFillTheMissingFields) {
  const std::vector<int> all = {-10, -20, -30, 900, 800, 11, 22, 33, 44, 55, 2, 1, 66, 1};
  for (const int length : {68, 72}) {
    Filter f;
    ASSERT_FILTER(f);
    ASSERT_HR(S_OK, f.parameters->PutSpare(40));
    ASSERT_HR(S_OK, f.parameters->PutBypass(1));
    // A record of length bytes holds (length - 20) / 4 fields: 12 for 68 bytes and 13 for 72.
    const std::vector<int> stored(all.begin(), all.begin() + (length - 20) / 4);
    ASSERT_HR(S_OK,
              f.persist->Load(StreamOf(Record(length, IID_IEchorinParameters, stored)).Get()));
    std::vector<int> expected = all;
    // Field 13 is missing from both lengths and field 12 from the 68-byte record; the load sets
    // them to 0 rather than keeping the values put above.
    expected[13] = 0;
    if (length == 68) expected[12] = 0;
    EXPECT_EQ(AsVector(ReadBlock(f.parameters.Get())), expected) << length << " bytes";
  }
}

TEST(Persistence, UnknownLengthsAndOtherIdentifiersAreRefused) {
  // An identifier other than the parameters interface, used to show that only that identifier is
  // accepted.
  const GUID other = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  const std::vector<int> fields(14, 1);
  for (const auto& record :
       {Record(64, IID_IEchorinParameters, fields), Record(80, IID_IEchorinParameters, fields),
        Record(76, other, fields)}) {
    Filter f;
    ASSERT_FILTER(f);
    ComPtr<IStream> stream;
    ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
    // Saving first clears the dirty flag, so the checks after the refused load show that a refusal
    // changes neither the block nor the flag.
    ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
    EXPECT_HR(E_FAIL, f.persist->Load(StreamOf(record).Get()));
    EXPECT_EQ(ReadBlock(f.parameters.Get()), kDefaultProgram);
    EXPECT_HR(S_FALSE, f.persist->IsDirty());
  }
}

// A stream whose reads and writes fail.
class BrokenStream final : public IStream {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      *out = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
  STDMETHODIMP_(ULONG) Release() override { return --refs_; }  // lives on the stack
  // Reads and writes fail with different storage codes, so the test can tell that Save and Load
  // each return the stream's own error.
  STDMETHODIMP Read(void*, ULONG, ULONG* read) override {
    if (read != nullptr) *read = 0;
    return STG_E_READFAULT;
  }
  STDMETHODIMP Write(const void*, ULONG, ULONG* written) override {
    if (written != nullptr) *written = 0;
    return STG_E_MEDIUMFULL;
  }
  STDMETHODIMP Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP Commit(DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 private:
  ULONG refs_ = 1;
};

TEST(Persistence, StreamErrorsAreReturnedAsTheyAre) {
  Filter f;
  ASSERT_FILTER(f);
  BrokenStream broken;
  EXPECT_HR(STG_E_MEDIUMFULL, f.persist->Save(&broken, TRUE));
  EXPECT_HR(S_OK, f.persist->IsDirty()) << "a failed save cleared the dirty flag";
  EXPECT_HR(STG_E_READFAULT, f.persist->Load(&broken));
  // A failed load leaves the block at the default program.
  EXPECT_EQ(ReadBlock(f.parameters.Get()), kDefaultProgram);
}

TEST(Persistence, ClassIdAndTheParametersPersistStreamAccessor) {
  Filter f;
  ASSERT_FILTER(f);
  CLSID clsid = GUID_NULL;
  ASSERT_HR(S_OK, f.persist->GetClassID(&clsid));
  EXPECT_EQ(clsid, CLSID_EchorinFilter);
  IPersistStream* accessor = f.parameters->GetPersistStream();
  ASSERT_NE(accessor, nullptr);
  // Adopt takes over the reference GetPersistStream returned, so it is released once when held
  // goes out of scope.
  const ComPtr<IPersistStream> held = ComPtr<IPersistStream>::Adopt(accessor);
  // COM object identity is compared through IUnknown, so both sides are queried for it before
  // their pointers are compared.
  const ComPtr<IUnknown> a = held.As<IUnknown>(IID_IUnknown);
  const ComPtr<IUnknown> b = f.filter.As<IUnknown>(IID_IUnknown);
  EXPECT_EQ(a.Get(), b.Get()) << "GetPersistStream is not the filter's own";
}

}  // namespace
}  // namespace velmora::wine_test
