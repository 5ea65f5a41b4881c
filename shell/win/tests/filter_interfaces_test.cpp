// The Echorin filter without a graph: its interfaces, the parameter
// interface, the programs and the property page.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// --- Interfaces

TEST_F(FilterTest, AnswersItsInterfacesWithOneIdentity) {
  // Every interface must lead back by QueryInterface to the same IUnknown pointer, the identity
  // COM requires.
  const IID* const supported[] = {&IID_IEchorinParameters, &IID_ISpecifyPropertyPages,
                                  &IID_IPersistStream,     &IID_IFactoryPresets,
                                  &IID_IBaseFilter,        &IID_IMediaFilter,
                                  &IID_IPersist,           &IID_IUnknown};
  ComPtr<IUnknown> identity;
  ASSERT_EQ(filter->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
  for (const IID* iid : supported) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(filter->QueryInterface(*iid, part.PutVoid()), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
    EXPECT_EQ(back.Get(), identity.Get());
    // Every interface reaches every other one.
    ComPtr<IUnknown> parameters;
    EXPECT_EQ(part->QueryInterface(IID_IEchorinParameters, parameters.PutVoid()), S_OK);
  }
}

TEST_F(FilterTest, RefusesOtherInterfaces) {
  const IID* const refused[] = {
      &IID_IPin,         &IID_IMediaSeeking,   &IID_IMediaPosition,  &IID_IDispatch,
      &IID_IAMovieSetup, &IID_IQualityControl, &IID_IPersistStorage, &IID_IClassFactory};
  for (const IID* iid : refused) {
    // A non-null starting value shows that the refusal also clears the out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(filter->QueryInterface(*iid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  EXPECT_EQ(filter->QueryInterface(IID_IBaseFilter, nullptr), E_POINTER);
}

TEST_F(FilterTest, ReportsItsClassAndNoVendor) {
  CLSID clsid{};
  EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_EchorinFilter));
  EXPECT_EQ(Query<IPersistStream>(IID_IPersistStream)->GetClassID(&clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_EchorinFilter));
  EXPECT_EQ(filter->GetClassID(nullptr), E_POINTER);
  LPWSTR vendor = nullptr;
  EXPECT_EQ(filter->QueryVendorInfo(&vendor), E_NOTIMPL);
}

// --- Parameter interface

TEST_F(FilterTest, NewFilterHoldsTheDefaultProgram) {
  // Block reads the current parameter block; it must equal program 0 from the start.
  EXPECT_EQ(Block(), ProgramBlock(0));
}

TEST_F(FilterTest, PutsClampToTheFieldRanges) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  int value = 0;
  // Traced ranges: LeftTime 0 becomes 1 and 20000 becomes 15000; Mix 5 becomes 0; Bypass -3
  // becomes 0 and 7 becomes 1; Gain -201 becomes -200; RightRange 3 becomes 2.
  EXPECT_EQ(parameters->PutLeftTime(0), S_OK);
  EXPECT_EQ(parameters->GetLeftTime(&value), S_OK);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(parameters->PutLeftTime(20000), S_OK);
  parameters->GetLeftTime(&value);
  EXPECT_EQ(value, 15000);
  EXPECT_EQ(parameters->PutMix(5), S_OK);
  parameters->GetMix(&value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(parameters->PutBypass(-3), S_OK);
  parameters->GetBypass(&value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(parameters->PutBypass(7), S_OK);
  parameters->GetBypass(&value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(parameters->PutGain(-201), S_OK);
  parameters->GetGain(&value);
  EXPECT_EQ(value, -200);
  EXPECT_EQ(parameters->PutRightRange(3), S_OK);
  parameters->GetRightRange(&value);
  EXPECT_EQ(value, 2);
}

TEST_F(FilterTest, EachPairReachesItsOwnField) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // One in-range value per field, all distinct from the defaults.
  const int values[echorin::kFieldCount] = {-10, -20, -30, 400, 500, 6, 7, 8, 9, 10, 1, 2, 13, 1};
  HRESULT (STDMETHODCALLTYPE IEchorinParameters::*const puts[])
  (int) = {&IEchorinParameters::PutMix,
           &IEchorinParameters::PutLeftDelayLevel,
           &IEchorinParameters::PutRightDelayLevel,
           &IEchorinParameters::PutLeftTime,
           &IEchorinParameters::PutRightTime,
           &IEchorinParameters::PutLeftSpin,
           &IEchorinParameters::PutRightSpin,
           &IEchorinParameters::PutLeftTone,
           &IEchorinParameters::PutRightTone,
           &IEchorinParameters::PutGain,
           &IEchorinParameters::PutLeftRange,
           &IEchorinParameters::PutRightRange,
           &IEchorinParameters::PutSpare,
           &IEchorinParameters::PutBypass};
  for (int i = 0; i < echorin::kFieldCount; ++i) {
    // Calls each member-function pointer on the parameter interface with the matching value.
    EXPECT_EQ((parameters.Get()->*puts[i])(values[i]), S_OK);
  }
  const auto block = Block();
  for (int i = 0; i < echorin::kFieldCount; ++i) EXPECT_EQ(block[i], values[i]) << i;
}

TEST_F(FilterTest, SetParametersClampsEveryField) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  auto block = ProgramBlock(0);
  block[echorin::kLeftTone] = 0;
  block[echorin::kSpare] = 1000;
  // SetParameters clamps a whole block at once: LeftTone 0 becomes 1, Spare 1000 becomes 100, and
  // in-range fields such as LeftTime are kept.
  EXPECT_EQ(parameters->SetParameters(block.data()), S_OK);
  const auto stored = Block();
  EXPECT_EQ(stored[echorin::kLeftTone], 1);
  EXPECT_EQ(stored[echorin::kSpare], 100);
  EXPECT_EQ(stored[echorin::kLeftTime], block[echorin::kLeftTime]);
}

TEST_F(FilterTest, FormatsAreMissingWhileUnconnected) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  BYTE record[20] = {};
  auto* format = reinterpret_cast<WAVEFORMATEX*>(record);
  // While unconnected, indexes inside and outside 0 and 1 all give VFW_E_NOT_CONNECTED.
  EXPECT_EQ(parameters->GetFormat(0, format), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(parameters->GetFormat(1, format), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(parameters->GetFormat(2, format), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(parameters->GetFormat(-1, format), VFW_E_NOT_CONNECTED);
}

TEST_F(FilterTest, RegistersTwoWindowsAtMost) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  ListeningWindow a, b, c;
  // Trace of two slots: a takes one, and re-registering a with 5 keeps that slot; b takes the
  // other; c is refused. Id 0 unregisters, even for c, which holds no slot; removing a frees a
  // slot that c then gets.
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 32700), S_OK);
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 5), S_OK) << "the same window keeps its slot";
  EXPECT_EQ(parameters->RegisterWindow(b.Handle(), 1), S_OK);
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 1), E_OUTOFMEMORY);
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 0), S_OK) << "unregistering never fails";
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 0), S_OK);
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 1), S_OK) << "a freed slot is used again";
}

TEST_F(FilterTest, MeterSourceIsStoredAsGiven) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // The default is 1, and values are stored without clamping, so -7 reads back as -7.
  EXPECT_EQ(parameters->GetMeterSource(), 1);
  parameters->SetMeterSource(2);
  EXPECT_EQ(parameters->GetMeterSource(), 2);
  parameters->SetMeterSource(-7);
  EXPECT_EQ(parameters->GetMeterSource(), -7);
}

TEST_F(FilterTest, GetPersistStreamHandsOutTheFiltersStream) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // The pointer from the parameter interface must be the filter's own IPersistStream.
  ComPtr<IPersistStream> fromSlot = ComPtr<IPersistStream>::Adopt(parameters->GetPersistStream());
  ASSERT_TRUE(fromSlot);
  EXPECT_EQ(fromSlot.Get(), Query<IPersistStream>(IID_IPersistStream).Get());
}

TEST_F(FilterTest, NullPointersAreRefused) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // Each method that takes an out or in pointer answers null with E_POINTER.
  EXPECT_EQ(parameters->GetParameters(nullptr), E_POINTER);
  EXPECT_EQ(parameters->SetParameters(nullptr), E_POINTER);
  EXPECT_EQ(parameters->GetFormat(0, nullptr), E_POINTER);
  EXPECT_EQ(parameters->GetMix(nullptr), E_POINTER);
  EXPECT_EQ(parameters->GetBypass(nullptr), E_POINTER);
  auto stream = Query<IPersistStream>(IID_IPersistStream);
  EXPECT_EQ(stream->Load(nullptr), E_POINTER);
  EXPECT_EQ(stream->Save(nullptr, TRUE), E_POINTER);
  EXPECT_EQ(stream->GetSizeMax(nullptr), E_POINTER);
  EXPECT_EQ(Query<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages)->GetPages(nullptr), E_POINTER);
  EXPECT_EQ(Query<IFactoryPresets>(IID_IFactoryPresets)->GetCount(nullptr), E_POINTER);
  EXPECT_EQ(filter->EnumPins(nullptr), E_POINTER);
  IPin* pin = nullptr;
  EXPECT_EQ(filter->FindPin(nullptr, &pin), E_POINTER);
  EXPECT_EQ(filter->FindPin(L"Input", nullptr), E_POINTER);
  EXPECT_EQ(filter->QueryFilterInfo(nullptr), E_POINTER);
  EXPECT_EQ(filter->GetState(0, nullptr), E_POINTER);
  EXPECT_EQ(filter->GetSyncSource(nullptr), E_POINTER);
}

// --- Programs and property page

TEST_F(FilterTest, ListsAndAppliesTheFactoryPrograms) {
  auto presets = Query<IFactoryPresets>(IID_IFactoryPresets);
  int count = 0;
  EXPECT_EQ(presets->GetCount(&count), S_OK);
  EXPECT_EQ(count, 2);

  WCHAR name[64] = {};
  // Two programs, indexes 0 and 1; any other index is refused with E_INVALIDARG.
  EXPECT_EQ(presets->GetName(0, name, 64), S_OK);
  EXPECT_STREQ(name, L"(Default)");
  EXPECT_EQ(presets->GetName(1, name, 64), S_OK);
  EXPECT_STREQ(name, L"1 second delay");
  // With capacity 5, four characters fit before the terminator.
  EXPECT_EQ(presets->GetName(1, name, 5), S_OK);
  EXPECT_STREQ(name, L"1 se") << "at most capacity characters, the end included";
  EXPECT_EQ(presets->GetName(2, name, 64), E_INVALIDARG);
  EXPECT_EQ(presets->GetName(-1, name, 64), E_INVALIDARG);

  Query<IPersistStream>(IID_IPersistStream)->Save(nullptr, TRUE);  // refused, changes nothing
  ComPtr<IStream> stream;
  // The HGLOBAL stream is freed along with its memory when released. Saving with TRUE clears the
  // dirty flag, so IsDirty below reflects only Select(1).
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  ASSERT_EQ(Query<IPersistStream>(IID_IPersistStream)->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(presets->Select(1), S_OK);
  EXPECT_EQ(Block(), ProgramBlock(1));
  EXPECT_EQ(Query<IPersistStream>(IID_IPersistStream)->IsDirty(), S_OK);
  // Refused indexes leave the current block at program 1.
  EXPECT_EQ(presets->Select(2), E_INVALIDARG);
  EXPECT_EQ(presets->Select(-1), E_INVALIDARG);
  EXPECT_EQ(Block(), ProgramBlock(1));
}

TEST_F(FilterTest, NamesItsOnePropertyPage) {
  CAUUID pages{};
  ASSERT_EQ(Query<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages)->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_TRUE(IsEqualGUID(pages.pElems[0], CLSID_EchorinPropertyPage));
  // The caller owns pElems, which comes from the COM task allocator.
  CoTaskMemFree(pages.pElems);
}
}  // namespace
}  // namespace velmora::win::test
