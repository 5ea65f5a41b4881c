// The Echorin module and its filter without a graph: exports and class
// objects, interfaces, the parameter interface, programs, property page, pins
// and states.
#include "shell/win/tests/test_support.h"

namespace velmora::win::test {
namespace {

// Initializes an apartment-threaded COM once for the whole test binary and loads the module before
// the first test runs.
class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    // Loaded before any test, so what it loads at start is its own doing.
    EchorinModule::Get();
  }
  void TearDown() override { CoUninitialize(); }
};
// The pointer is kept only so the registration runs during static initialization. Google Test owns
// the environment and deletes it.
const auto* const kComEnvironment = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

// --- Module and class objects

TEST(ModuleTest, ExportsTheFourServerFunctions) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  EXPECT_NE(module.getClassObject, nullptr);
  EXPECT_NE(module.canUnloadNow, nullptr);
  EXPECT_NE(module.registerServer, nullptr);
  EXPECT_NE(module.unregisterServer, nullptr);
  // DllMain is the entry point, not an export, so looking it up by name must fail.
  EXPECT_EQ(GetProcAddress(module.handle, "DllMain"), nullptr);
}

TEST(ModuleTest, LoadingTheModuleLoadsTheCommonControls) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  // If comctl32.dll was already loaded before the module, its presence afterwards proves nothing.
  if (module.commonControlsBefore) GTEST_SKIP() << "comctl32.dll was loaded before the module";
  EXPECT_NE(GetModuleHandleW(L"comctl32.dll"), nullptr);
}

// One string of the module's version resource, in its one translation.
std::wstring VersionString(const std::wstring& file, const wchar_t* name) {
  // The handle argument of GetFileVersionInfoSizeW is unused, but the call needs somewhere to
  // write it.
  DWORD ignored = 0;
  // A size of zero means the file has no version resource at all, or cannot be read.
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) return L"<no version resource>";
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return L"<unreadable>";
  // The string is looked up under one fixed translation block. A resource built for another
  // translation reads as missing.
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  wchar_t* value = nullptr;
  UINT length = 0;
  // VerQueryValueW points into data, so the value is copied into the returned string before the
  // buffer is freed.
  if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return L"<missing>";
  }
  return value;
}

TEST(ModuleTest, CarriesItsVersionResource) {
  const std::wstring file = WinePath(VELMORA_ECHORIN_DLL);
  EXPECT_EQ(VersionString(file, L"CompanyName"), L"Velmora");
  EXPECT_EQ(VersionString(file, L"ProductName"), L"Velmora Echorin");
  EXPECT_EQ(VersionString(file, L"FileVersion"), WinePath(VELMORA_VERSION));
  EXPECT_EQ(VersionString(file, L"ProductVersion"), WinePath(VELMORA_VERSION));
}

// CanUnloadNow answers S_OK only when no class object, filter or server lock is alive. Each step
// below keeps exactly one of these alive and checks for S_FALSE.
TEST(ModuleTest, CanUnloadOnlyWithoutObjectsAndLocks) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  EXPECT_EQ(module.canUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "a class object is alive";

  // The lock outlives the factory. After the reset, only the lock keeps the module from unloading.
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  factory.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "the server is locked";
  // A fresh factory is fetched only to call LockServer(FALSE) and drop the lock.
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);

  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()), S_OK);
  factory.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_FALSE) << "a filter is alive";
  filter.Reset();
  EXPECT_EQ(module.canUnloadNow(), S_OK);
}

TEST(ModuleTest, ClassObjectRefusals) {
  EchorinModule& module = EchorinModule::Get();
  ASSERT_NE(module.handle, nullptr);
  // The out pointer is preset to a non-null value so the test proves that a refusal writes null.
  void* object = reinterpret_cast<void*>(1);
  // Only the filter's class id is served. An interface id passed as a class id is an unknown
  // class.
  EXPECT_EQ(module.getClassObject(IID_IEchorinParameters, IID_IClassFactory, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, nullptr), E_POINTER);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.getClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()), S_OK);
  ComPtr<IBaseFilter> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, outer.PutVoid()), S_OK);
  object = reinterpret_cast<void*>(1);
  // A non-null outer unknown is refused, even when asking for IUnknown.
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPin, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  outer.Reset();
  factory.Reset();
  // The refused calls must not leave a live object or a lock, or the module could not unload.
  EXPECT_EQ(module.canUnloadNow(), S_OK) << "a refused creation left an object behind";
}

TEST(ModuleTest, ParameterInterfaceIdIsTheStreamRecordsIdentifier) {
  // The interface id compiled into the module must equal the identifier held in the descriptor
  // that the stream records carry.
  EXPECT_TRUE(IsEqualGUID(IID_IEchorinParameters, ToGUID(Descriptor().parametersIid)));
}

// --- Interfaces

TEST_F(FilterTest, AnswersItsInterfacesWithOneIdentity) {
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
    // COM identity rule: every interface must lead back to the same IUnknown pointer.
    EXPECT_EQ(back.Get(), identity.Get());
    // Every interface reaches every other one.
    ComPtr<IUnknown> parameters;
    EXPECT_EQ(part->QueryInterface(IID_IEchorinParameters, parameters.PutVoid()), S_OK);
  }
}

TEST_F(FilterTest, RefusesOtherInterfaces) {
  // Pin-level and setup interfaces are not offered by the filter itself. Seeking and position are
  // answered by the output pin instead.
  const IID* const refused[] = {
      &IID_IPin,         &IID_IMediaSeeking,   &IID_IMediaPosition,  &IID_IDispatch,
      &IID_IAMovieSetup, &IID_IQualityControl, &IID_IPersistStorage, &IID_IClassFactory};
  for (const IID* iid : refused) {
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
  // A new filter starts with the same block as factory program 0.
  EXPECT_EQ(Block(), ProgramBlock(0));
}

// Each put clamps into its field's range instead of failing. LeftTime 0 becomes 1 and 20000
// becomes 15000. Mix 5 becomes 0, Bypass -3 becomes 0 and 7 becomes 1. Gain -201 becomes -200, and
// RightRange 3 becomes 2.
TEST_F(FilterTest, PutsClampToTheFieldRanges) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  int value = 0;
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
    EXPECT_EQ((parameters.Get()->*puts[i])(values[i]), S_OK);
  }
  const auto block = Block();
  // Streaming i names the field that landed in the wrong slot.
  for (int i = 0; i < echorin::kFieldCount; ++i) EXPECT_EQ(block[i], values[i]) << i;
}

TEST_F(FilterTest, SetParametersClampsEveryField) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  auto block = ProgramBlock(0);
  // 0 lies below the lowest LeftTone value of 1, and 1000 lies above the highest Spare value of
  // 100.
  block[echorin::kLeftTone] = 0;
  block[echorin::kSpare] = 1000;
  EXPECT_EQ(parameters->SetParameters(block.data()), S_OK);
  const auto stored = Block();
  EXPECT_EQ(stored[echorin::kLeftTone], 1);
  EXPECT_EQ(stored[echorin::kSpare], 100);
  // A field that was already in range comes back unchanged.
  EXPECT_EQ(stored[echorin::kLeftTime], block[echorin::kLeftTime]);
}

TEST_F(FilterTest, FormatsAreMissingWhileUnconnected) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // A zeroed record big enough for a WAVEFORMATEX. Each call must fail before writing to it.
  BYTE record[20] = {};
  auto* format = reinterpret_cast<WAVEFORMATEX*>(record);
  EXPECT_EQ(parameters->GetFormat(0, format), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(parameters->GetFormat(1, format), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(parameters->GetFormat(2, format), VFW_E_NOT_CONNECTED);
  // Even index -1 reports the missing connection, so an unconnected filter answers that before any
  // index check.
  EXPECT_EQ(parameters->GetFormat(-1, format), VFW_E_NOT_CONNECTED);
}

TEST_F(FilterTest, RegistersTwoWindowsAtMost) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // Three windows against two slots.
  ListeningWindow a, b, c;
  // A non-zero second argument registers the window. Zero unregisters it.
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 32700), S_OK);
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 5), S_OK) << "the same window keeps its slot";
  EXPECT_EQ(parameters->RegisterWindow(b.Handle(), 1), S_OK);
  // Both slots are taken by a and b, so a third window is refused.
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 1), E_OUTOFMEMORY);
  // Unregistering a window that holds no slot still answers S_OK.
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 0), S_OK) << "unregistering never fails";
  EXPECT_EQ(parameters->RegisterWindow(a.Handle(), 0), S_OK);
  EXPECT_EQ(parameters->RegisterWindow(c.Handle(), 1), S_OK) << "a freed slot is used again";
}

TEST_F(FilterTest, MeterSourceIsStoredAsGiven) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // The meter source starts at 1 and is stored without any range check, so even -7 reads back.
  EXPECT_EQ(parameters->GetMeterSource(), 1);
  parameters->SetMeterSource(2);
  EXPECT_EQ(parameters->GetMeterSource(), 2);
  parameters->SetMeterSource(-7);
  EXPECT_EQ(parameters->GetMeterSource(), -7);
}

TEST_F(FilterTest, GetPersistStreamHandsOutTheFiltersStream) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // GetPersistStream returns an added reference, which Adopt takes over instead of adding another.
  ComPtr<IPersistStream> fromSlot = ComPtr<IPersistStream>::Adopt(parameters->GetPersistStream());
  ASSERT_TRUE(fromSlot);
  // Both routes yield the same interface pointer on the filter.
  EXPECT_EQ(fromSlot.Get(), Query<IPersistStream>(IID_IPersistStream).Get());
}

TEST_F(FilterTest, NullPointersAreRefused) {
  auto parameters = Query<IEchorinParameters>(IID_IEchorinParameters);
  // Each out or in pointer checked here is refused with E_POINTER instead of being dereferenced.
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
  // Two factory programs: index 0 and index 1.
  EXPECT_EQ(count, 2);

  WCHAR name[64] = {};
  EXPECT_EQ(presets->GetName(0, name, 64), S_OK);
  EXPECT_STREQ(name, L"(Default)");
  EXPECT_EQ(presets->GetName(1, name, 64), S_OK);
  EXPECT_STREQ(name, L"1 second delay");
  EXPECT_EQ(presets->GetName(1, name, 5), S_OK);
  // A capacity of 5 holds four characters plus the terminator, so "1 second delay" is cut to "1
  // se".
  EXPECT_STREQ(name, L"1 se") << "at most capacity characters, the end included";
  EXPECT_EQ(presets->GetName(2, name, 64), E_INVALIDARG);
  EXPECT_EQ(presets->GetName(-1, name, 64), E_INVALIDARG);

  // A null stream is refused, and the dirty state stays as it was.
  Query<IPersistStream>(IID_IPersistStream)->Save(nullptr, TRUE);  // refused, changes nothing
  ComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), S_OK);
  // Saving with TRUE clears the dirty flag. IsDirty reporting S_OK after Select therefore shows
  // that Select marked the filter dirty.
  ASSERT_EQ(Query<IPersistStream>(IID_IPersistStream)->Save(stream.Get(), TRUE), S_OK);
  EXPECT_EQ(presets->Select(1), S_OK);
  EXPECT_EQ(Block(), ProgramBlock(1));
  EXPECT_EQ(Query<IPersistStream>(IID_IPersistStream)->IsDirty(), S_OK);
  // Out-of-range programs are refused, and the block keeps program 1.
  EXPECT_EQ(presets->Select(2), E_INVALIDARG);
  EXPECT_EQ(presets->Select(-1), E_INVALIDARG);
  EXPECT_EQ(Block(), ProgramBlock(1));
}

TEST_F(FilterTest, NamesItsOnePropertyPage) {
  CAUUID pages{};
  ASSERT_EQ(Query<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages)->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  EXPECT_TRUE(IsEqualGUID(pages.pElems[0], CLSID_EchorinPropertyPage));
  // The caller owns the pElems array and frees it with CoTaskMemFree.
  CoTaskMemFree(pages.pElems);
}

// --- Pins

TEST_F(FilterTest, EnumeratesInputThenOutput) {
  ComPtr<IEnumPins> pins;
  ASSERT_EQ(filter->EnumPins(pins.Put()), S_OK);
  IPin* found[3] = {};
  ULONG fetched = 0;
  // Asking for three of two pins returns both, with S_FALSE for the shortfall.
  EXPECT_EQ(pins->Next(3, found, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  // Next returned added references, which the smart pointers adopt so they are released once.
  ComPtr<IPin> input = ComPtr<IPin>::Adopt(found[0]);
  ComPtr<IPin> output = ComPtr<IPin>::Adopt(found[1]);

  const struct {
    IPin* pin;
    const wchar_t* name;
    PIN_DIRECTION direction;
  } expected[] = {{input.Get(), L"Input", PINDIR_INPUT}, {output.Get(), L"Output", PINDIR_OUTPUT}};
  for (const auto& e : expected) {
    PIN_INFO info{};
    ASSERT_EQ(e.pin->QueryPinInfo(&info), S_OK);
    EXPECT_STREQ(info.achName, e.name);
    EXPECT_EQ(info.dir, e.direction);
    EXPECT_EQ(info.pFilter, filter.Get());
    // QueryPinInfo hands back a reference to the filter, which the caller must release.
    if (info.pFilter != nullptr) info.pFilter->Release();
    PIN_DIRECTION direction{};
    EXPECT_EQ(e.pin->QueryDirection(&direction), S_OK);
    EXPECT_EQ(direction, e.direction);
    LPWSTR id = nullptr;
    ASSERT_EQ(e.pin->QueryId(&id), S_OK);
    EXPECT_STREQ(id, e.name);
    // The id string is allocated with the COM task allocator, so the caller frees it.
    CoTaskMemFree(id);
    ComPtr<IPin> byName;
    EXPECT_EQ(filter->FindPin(e.name, byName.Put()), S_OK);
    EXPECT_EQ(byName.Get(), e.pin) << "the same pin every time";
  }

  // fetched is preset to 7 so the test proves it is reset to 0 when nothing is left.
  fetched = 7;
  EXPECT_EQ(pins->Next(1, found, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 0u);
  // With a count above one, the fetched pointer is required.
  EXPECT_EQ(pins->Next(2, found, nullptr), E_POINTER);
  EXPECT_EQ(pins->Reset(), S_OK);
  // After Reset and Skip(1) the enumerator stands on the output pin. The clone starts at the same
  // position, so its first pin is the output.
  EXPECT_EQ(pins->Skip(1), S_OK);
  ComPtr<IEnumPins> clone;
  ASSERT_EQ(pins->Clone(clone.Put()), S_OK);
  ComPtr<IPin> next;
  EXPECT_EQ(clone->Next(1, next.Put(), nullptr), S_OK);
  EXPECT_EQ(next.Get(), output.Get());
  // Skipping two from position 1 runs past the end and reports S_FALSE.
  EXPECT_EQ(pins->Skip(2), S_FALSE);
}

TEST_F(FilterTest, FindPinKnowsOnlyTheTwoNames) {
  IPin* pin = reinterpret_cast<IPin*>(1);
  // Names match exactly: a different case, an extra suffix and an empty name all miss, and the out
  // pointer is nulled.
  EXPECT_EQ(filter->FindPin(L"input", &pin), VFW_E_NOT_FOUND);
  EXPECT_EQ(pin, nullptr);
  EXPECT_EQ(filter->FindPin(L"Output 2", &pin), VFW_E_NOT_FOUND);
  EXPECT_EQ(filter->FindPin(L"", &pin), VFW_E_NOT_FOUND);
}

TEST_F(FilterTest, UnconnectedPinsSayNotConnected) {
  for (const wchar_t* name : {L"Input", L"Output"}) {
    ComPtr<IPin> pin = Pin(name);
    IPin* peer = reinterpret_cast<IPin*>(1);
    EXPECT_EQ(pin->ConnectedTo(&peer), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(peer, nullptr);
    AM_MEDIA_TYPE type{};
    EXPECT_EQ(pin->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(pin->ConnectedTo(nullptr), E_POINTER);
    EXPECT_EQ(pin->ConnectionMediaType(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryPinInfo(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryDirection(nullptr), E_POINTER);
    EXPECT_EQ(pin->QueryId(nullptr), E_POINTER);
    EXPECT_EQ(pin->EnumMediaTypes(nullptr), E_POINTER);
    // Disconnecting a pin that has no connection is not an error, just S_FALSE.
    EXPECT_EQ(pin->Disconnect(), S_FALSE);

    // Neither pin lists a type: the input has no preference, the output's
    // follow from an input that is not there.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(pin->EnumMediaTypes(types.Put()), S_OK);
    AM_MEDIA_TYPE* listed = nullptr;
    ULONG fetched = 3;
    EXPECT_EQ(types->Next(1, &listed, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
  }
  // The input reports the missing connection for stream calls.
  EXPECT_EQ(Pin(L"Input")->EndOfStream(), VFW_E_NOT_CONNECTED);
  EXPECT_EQ(Pin(L"Input")->BeginFlush(), VFW_E_NOT_CONNECTED);
  // EndOfStream on the output pin fails with E_UNEXPECTED instead.
  EXPECT_EQ(Pin(L"Output")->EndOfStream(), E_UNEXPECTED);
  // Connect checks its receive pin for null first.
  EXPECT_EQ(Pin(L"Output")->Connect(nullptr, nullptr), E_POINTER);
}

TEST_F(FilterTest, InputAcceptsSixteenBitAndFloatMonoOrStereo) {
  ComPtr<IPin> input = Pin(L"Input");
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()), S_OK);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 1, 22050, 16).Get()), S_OK);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_IEEE_FLOAT, 1, 8000, 32).Get()), S_OK);
  // A 16-byte block is enough: wBitsPerSample ends at byte 16 of the format. A 14-byte block lacks
  // it and is rejected.
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 192000, 16, 16).Get()), S_OK);

  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 8).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 24).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 32).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 64).Get()), S_FALSE);
  // The extensible format tag is rejected even at 16 bits and two channels.
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 16, 40).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 3, 44100, 16).Get()), S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16, 14).Get()), S_FALSE);
  // A video major type or the temporal compression flag each rule out an otherwise valid audio
  // type.
  EXPECT_EQ(
      input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Major(MEDIATYPE_Video).Get()),
      S_FALSE);
  EXPECT_EQ(input->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Compressed().Get()),
            S_FALSE);
  EXPECT_EQ(input->QueryAccept(nullptr), E_POINTER);

  // The output's types are derived from the input's connection, so with no input type there is
  // nothing it can accept.
  EXPECT_EQ(Pin(L"Output")->QueryAccept(AudioType(WAVE_FORMAT_PCM, 2, 44100, 16).Get()), S_FALSE)
      << "no output type before the input is connected";
}

TEST_F(FilterTest, PinsAnswerTheirOwnInterfaces) {
  ComPtr<IPin> input = Pin(L"Input");
  ComPtr<IPin> output = Pin(L"Output");
  void* object = nullptr;
  EXPECT_EQ(input->QueryInterface(IID_IMemInputPin, &object), S_OK);
  // The raw pointer holds an added reference and is released by hand.
  static_cast<IUnknown*>(object)->Release();
  for (const IID* iid : {&IID_IMediaSeeking, &IID_IMediaPosition, &IID_IQualityControl}) {
    EXPECT_EQ(input->QueryInterface(*iid, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }
  ComPtr<IUnknown> outputIdentity;
  ASSERT_EQ(output->QueryInterface(IID_IUnknown, outputIdentity.PutVoid()), S_OK);
  // The output pin answers seeking, position and quality control on one identity.
  for (const IID* iid : {&IID_IMediaSeeking, &IID_IMediaPosition, &IID_IQualityControl}) {
    ComPtr<IUnknown> part;
    ASSERT_EQ(output->QueryInterface(*iid, part.PutVoid()), S_OK);
    ComPtr<IUnknown> back;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, back.PutVoid()), S_OK);
    EXPECT_EQ(back.Get(), outputIdentity.Get());
  }
  // IMemInputPin belongs only to the input pin.
  EXPECT_EQ(output->QueryInterface(IID_IMemInputPin, &object), E_NOINTERFACE);

  // Position questions go upstream, and there is no upstream yet.
  ComPtr<IMediaSeeking> seeking;
  ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.PutVoid()), S_OK);
  LONGLONG duration = 0;
  // Seeking calls go to the upstream peer of the input. With none, they fail with
  // VFW_E_NOT_CONNECTED instead of answering locally.
  EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
  ComPtr<IMediaPosition> position;
  ASSERT_EQ(output->QueryInterface(IID_IMediaPosition, position.PutVoid()), S_OK);
  REFTIME length = 0;
  EXPECT_EQ(position->get_Duration(&length), VFW_E_NOT_CONNECTED);

  ComPtr<IMemInputPin> memory;
  ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memory.PutVoid()), S_OK);
  // S_OK tells the upstream pin that Receive may block.
  EXPECT_EQ(memory->ReceiveCanBlock(), S_OK);
  ALLOCATOR_PROPERTIES requirements{};
  // The input states no allocator requirements of its own.
  EXPECT_EQ(memory->GetAllocatorRequirements(&requirements), E_NOTIMPL);
  ComPtr<IMemAllocator> allocator;
  // An allocator is handed out even before any connection.
  EXPECT_EQ(memory->GetAllocator(allocator.Put()), S_OK);
  EXPECT_TRUE(allocator);
}

// --- States

TEST_F(FilterTest, ChangesStateWithoutConnections) {
  // The state is preset to Running so the test proves GetState writes Stopped.
  FILTER_STATE state = State_Running;
  EXPECT_EQ(filter->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Stopped);
  // The steps cover pausing from stop, running from pause, running straight from stop with a
  // non-zero start time, and a repeated Stop, each followed by the state it must leave.
  const struct {
    HRESULT (*change)(IBaseFilter*);
    FILTER_STATE after;
  } steps[] = {
      {[](IBaseFilter* f) { return f->Pause(); }, State_Paused},
      {[](IBaseFilter* f) { return f->Run(0); }, State_Running},
      {[](IBaseFilter* f) { return f->Pause(); }, State_Paused},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
      {[](IBaseFilter* f) { return f->Run(1000); }, State_Running},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
      {[](IBaseFilter* f) { return f->Stop(); }, State_Stopped},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(step.change(filter.Get()), S_OK);
    // Without connections each change completes at once, so even an INFINITE wait returns S_OK.
    EXPECT_EQ(filter->GetState(INFINITE, &state), S_OK);
    EXPECT_EQ(state, step.after);
  }
}

TEST_F(FilterTest, KeepsItsClockAndGraphName) {
  ComPtr<IReferenceClock> clock;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemClock, nullptr, CLSCTX_INPROC_SERVER, IID_IReferenceClock,
                             clock.PutVoid()),
            S_OK);
  ComPtr<IReferenceClock> held;
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  // A new filter has no clock, so GetSyncSource writes null and still succeeds.
  EXPECT_FALSE(held);
  EXPECT_EQ(filter->SetSyncSource(clock.Get()), S_OK);
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  EXPECT_EQ(held.Get(), clock.Get());
  held.Reset();
  EXPECT_EQ(filter->SetSyncSource(nullptr), S_OK);
  EXPECT_EQ(filter->GetSyncSource(held.Put()), S_OK);
  EXPECT_FALSE(held);
  // With the filter's clock cleared, the test's reference is the last one, so releasing it brings
  // the count to 0.
  EXPECT_EQ(clock.Detach()->Release(), 0u) << "the filter let go of the clock";

  FILTER_INFO info{};
  ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"");
  EXPECT_EQ(info.pGraph, nullptr);
  // A null graph is accepted, and the name is still stored and reported by QueryFilterInfo.
  ASSERT_EQ(filter->JoinFilterGraph(nullptr, L"Echo one"), S_OK);
  ASSERT_EQ(filter->QueryFilterInfo(&info), S_OK);
  EXPECT_STREQ(info.achName, L"Echo one");
  EXPECT_EQ(info.pGraph, nullptr);
}

}  // namespace
}  // namespace velmora::win::test
