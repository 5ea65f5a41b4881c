// The compressor filters as hosts reach them without streaming: their
// interfaces and identities, the parameter interface over the engine, the
// persistent record with its refusals and the dirty state, the one program,
// notifications to registered windows, registration and unloading.
#include <dshow.h>
#include <gtest/gtest.h>
#include <objidl.h>
#include <ocidl.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "compressor_traits.h"
#include "notify_window.h"
#include "registration_checks.h"
#include "shell/win/factory_presets.h"

namespace velmora::wine_test {
namespace {

// Reads the whole stream from its first byte: Stat gives the size, the vector is sized to it, the
// stream is rewound and read once, and the vector is cut to the bytes actually read, so a short
// read gives a shorter result rather than trailing zeros. STATFLAG_NONAME means Stat returns no
// name string that would need freeing.
std::vector<BYTE> Contents(IStream* stream) {
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  std::vector<BYTE> bytes(static_cast<std::size_t>(stat.cbSize.QuadPart));
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  ULONG read = 0;
  stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
  bytes.resize(read);
  return bytes;
}

// Builds a memory stream holding a copy of the bytes and rewinds it so a following Load reads from
// the first byte. If the stream cannot be created the empty pointer is returned, which callers
// check with ASSERT_TRUE before use.
ComPtr<IStream> StreamOf(const std::vector<BYTE>& bytes) {
  ComPtr<IStream> stream;
  CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
  if (!stream) return stream;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
  const LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  return stream;
}

// Reads the 4-byte integer at the offset in native byte order; memcpy avoids any alignment
// requirement. There is no bounds check, so offset + 4 must not exceed the record size.
std::int32_t Word(const std::vector<BYTE>& record, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, record.data() + offset, 4);
  return value;
}

// Overwrites the 4 bytes at the offset in place, under the same bound as Word.
void PutWord(std::vector<BYTE>& record, std::size_t offset, std::int32_t value) {
  std::memcpy(record.data() + offset, &value, 4);
}

// A filter made from the module with the interfaces these tests use.
template <class Traits>
struct Filter {
  // On any failure the constructor stores a reason in error and returns early, leaving the later
  // pointers empty. Tests therefore check Ok through ASSERT_FILTER before touching any member.
  Filter() {
    const ModuleUnderTest& module = ModuleUnderTest::For(Traits::Details());
    if (!module.Loaded()) {
      error = module.LoadError();
      return;
    }
    const HRESULT hr = module.CreateFilter(filter.Put());
    if (FAILED(hr)) {
      error = "CreateFilter: " + Hex(hr);
      return;
    }
    // All three interfaces are queried from the one filter object. If any is missing, the error is
    // set but the ones that were found stay filled.
    parameters = filter.As<typename Traits::Parameters>(*Traits::Details().parametersIid);
    persist = filter.As<IPersistStream>(IID_IPersistStream);
    presets = filter.As<IFactoryPresets>(IID_IFactoryPresets);
    if (!parameters || !persist || !presets) error = "an interface is missing";
  }
  bool Ok() const { return error.empty(); }

  // Serializes through IPersistStream::Save into a fresh memory stream. clearDirty is passed
  // straight through so the dirty-state test can save without clearing the flag. An empty vector
  // signals failure, and callers assert against it.
  std::vector<BYTE> Saved(BOOL clearDirty = TRUE) const {
    ComPtr<IStream> stream;
    CreateStreamOnHGlobal(nullptr, TRUE, stream.Put());
    if (!stream || FAILED(persist->Save(stream.Get(), clearDirty))) return {};
    return Contents(stream.Get());
  }

  std::string error;
  ComPtr<IBaseFilter> filter;
  ComPtr<typename Traits::Parameters> parameters;
  ComPtr<IPersistStream> persist;
  ComPtr<IFactoryPresets> presets;
};

// Stops the test at the first failed filter and prints the stored reason.
#define ASSERT_FILTER(f) ASSERT_TRUE((f).Ok()) << (f).error

template <class Traits>
class CompressorInterface : public ::testing::Test {};

// Every test below runs once per type in Compressors, and CompressorName names each run.
TYPED_TEST_SUITE(CompressorInterface, Compressors, CompressorName);

TYPED_TEST(CompressorInterface, AnswersItsInterfacesAsOneObject) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  // COM identity rule: the IUnknown reached from every answered interface must be this same
  // pointer, checked in the loop below.
  ComPtr<IUnknown> identity = f.filter.template As<IUnknown>(IID_IUnknown);
  ASSERT_TRUE(identity);
  const IID* const answered[] = {TypeParam::Details().parametersIid,
                                 &IID_ISpecifyPropertyPages,
                                 &IID_IPersistStream,
                                 &IID_IFactoryPresets,
                                 &IID_IBaseFilter,
                                 &IID_IMediaFilter,
                                 &IID_IPersist};
  for (const IID* iid : answered) {
    SCOPED_TRACE(GuidTextA(*iid));
    ComPtr<IUnknown> face;
    ASSERT_HR(S_OK, f.filter->QueryInterface(*iid, face.PutVoid()));
    EXPECT_EQ(face.template As<IUnknown>(IID_IUnknown).Get(), identity.Get());
  }
  // The other compressor's parameter interface is not this one's.
  const IID& other = TypeParam::Details().parametersIid == &IID_IOrvaneParameters
                         ? IID_ITavelinParameters
                         : IID_IOrvaneParameters;
  // The out pointer starts non-null so the test can see that a refused query writes null into it.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_HR(E_NOINTERFACE, f.filter->QueryInterface(other, &none));
  EXPECT_EQ(none, nullptr);

  // Starting from GUID_NULL means a success that writes nothing still fails the comparison.
  CLSID clsid = GUID_NULL;
  ASSERT_HR(S_OK, f.persist->GetClassID(&clsid));
  EXPECT_TRUE(IsEqualCLSID(clsid, *TypeParam::Details().filterClsid));

  ComPtr<ISpecifyPropertyPages> pages =
      f.filter.template As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  CAUUID list{};
  ASSERT_HR(S_OK, pages->GetPages(&list));
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_TRUE(IsEqualCLSID(list.pElems[0], *TypeParam::Details().pageClsid));
  // The page array is allocated by the callee, so the caller frees it with CoTaskMemFree.
  CoTaskMemFree(list.pElems);
}

TYPED_TEST(CompressorInterface, ParameterInterfaceReadsAndWritesTheEngine) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  auto* p = f.parameters.Get();
  const int id = TypeParam::kStoredId;

  // Clamped to the range; positions 0 and 1 are its ends.
  int value = 0;
  // A value 5000 below the minimum is clamped to the minimum, not refused, so S_OK is expected.
  ASSERT_HR(S_OK, p->SetValue(id, TypeParam::kStoredMinimum - 5000));
  ASSERT_HR(S_OK, p->GetValue(id, &value));
  EXPECT_EQ(value, TypeParam::kStoredMinimum);
  float position = -1.0f;
  ASSERT_HR(S_OK, p->GetPosition(id, &position));
  EXPECT_EQ(position, 0.0f);
  // Position 1.0 is the top of the range, which for this parameter is 0 in stored units.
  ASSERT_HR(S_OK, p->SetPosition(id, 1.0f));
  ASSERT_HR(S_OK, p->GetValue(id, &value));
  EXPECT_EQ(value, 0);

  // Read-out (cut) and edit texts; texts are read in display units.
  ASSERT_HR(S_OK, p->SetValue(id, -1250));
  char text[32] = {};
  ASSERT_HR(S_OK, p->GetText(id, 0, text, sizeof text));
  EXPECT_STREQ(text, "-12");
  ASSERT_HR(S_OK, p->GetText(id, 1, text, sizeof text));
  EXPECT_STREQ(text, "-12.50");
  // A 3-character buffer holds two characters plus the terminator, so -12.50 becomes -1, and
  // S_FALSE reports that the text was cut.
  ASSERT_HR(S_FALSE, p->GetText(id, 1, text, 3));
  EXPECT_STREQ(text, "-1");
  // Parsing goes the other way: -7.25 times 100 gives the stored -725.
  ASSERT_HR(S_OK, p->SetText(id, "-7.25"));
  ASSERT_HR(S_OK, p->GetValue(id, &value));
  EXPECT_EQ(value, -725);

  // Ids, forms and sizes the plug-in does not have.
  for (const int bad : {-1, TypeParam::kParameterCount}) {
    SCOPED_TRACE(bad);
    EXPECT_HR(E_INVALIDARG, p->SetValue(bad, 0));
    EXPECT_HR(E_INVALIDARG, p->GetValue(bad, &value));
    EXPECT_HR(E_INVALIDARG, p->SetPosition(bad, 0.5f));
    EXPECT_HR(E_INVALIDARG, p->GetPosition(bad, &position));
    EXPECT_HR(E_INVALIDARG, p->GetText(bad, 0, text, sizeof text));
    EXPECT_HR(E_INVALIDARG, p->SetText(bad, "1"));
  }
  // Only forms 0 and 1 exist, and a zero-length buffer is refused rather than written.
  EXPECT_HR(E_INVALIDARG, p->GetText(id, 2, text, sizeof text));
  EXPECT_HR(E_INVALIDARG, p->GetText(id, 0, text, 0));
  WAVEFORMATEX format{};
  // Pin index 2 is out of range. Index 0 is valid but reports VFW_E_NOT_CONNECTED because this
  // filter is not in a graph.
  EXPECT_HR(E_INVALIDARG, p->GetFormat(2, &format));
  EXPECT_HR(VFW_E_NOT_CONNECTED, p->GetFormat(0, &format));
}

// Every other argument is valid, so the null pointer is the only fault each call can report, and
// each must return E_POINTER rather than dereference it.
TYPED_TEST(CompressorInterface, NullPointersAreRefused) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  auto* p = f.parameters.Get();
  EXPECT_HR(E_POINTER, f.filter->QueryInterface(IID_IBaseFilter, nullptr));
  EXPECT_HR(E_POINTER, f.filter->QueryInterface(*TypeParam::Details().parametersIid, nullptr));
  EXPECT_HR(E_POINTER, p->GetPosition(0, nullptr));
  EXPECT_HR(E_POINTER, p->GetValue(0, nullptr));
  EXPECT_HR(E_POINTER, p->GetText(0, 0, nullptr, 16));
  EXPECT_HR(E_POINTER, p->SetText(0, nullptr));
  EXPECT_HR(E_POINTER, p->ReadMeter(0, nullptr));
  EXPECT_HR(E_POINTER, p->GetFormat(0, nullptr));
  EXPECT_HR(E_POINTER, p->GetRecordSize(nullptr));
  EXPECT_HR(E_POINTER, p->SaveRecord(nullptr, 256));
  EXPECT_HR(E_POINTER, p->LoadRecord(nullptr, TypeParam::kRecordSize));
  EXPECT_HR(E_POINTER, f.persist->GetClassID(nullptr));
  EXPECT_HR(E_POINTER, f.persist->Load(nullptr));
  EXPECT_HR(E_POINTER, f.persist->Save(nullptr, TRUE));
  EXPECT_HR(E_POINTER, f.persist->GetSizeMax(nullptr));
  EXPECT_HR(E_POINTER, f.presets->GetCount(nullptr));
  EXPECT_HR(E_POINTER, f.presets->GetName(0, nullptr, 64));
  auto pages = f.filter.template As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  EXPECT_HR(E_POINTER, pages->GetPages(nullptr));
}

TYPED_TEST(CompressorInterface, SavesTheEnginesRecord) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  ULARGE_INTEGER size{};
  ASSERT_HR(S_OK, f.persist->GetSizeMax(&size));
  // GetSizeMax and GetRecordSize must both give the fixed record size, so a host can size a buffer
  // from either.
  EXPECT_EQ(size.QuadPart, static_cast<ULONGLONG>(TypeParam::kRecordSize));
  int recordSize = 0;
  ASSERT_HR(S_OK, f.parameters->GetRecordSize(&recordSize));
  EXPECT_EQ(recordSize, TypeParam::kRecordSize);

  ASSERT_HR(S_OK, f.parameters->SetValue(TypeParam::kStoredId, -1234));
  // Record layout checked here: the first word holds the record size, the next 16 bytes hold the
  // parameter interface IID, and the stored value sits at kStoredOffset.
  const std::vector<BYTE> record = f.Saved();
  ASSERT_EQ(record.size(), static_cast<std::size_t>(TypeParam::kRecordSize));
  EXPECT_EQ(Word(record, 0), TypeParam::kRecordSize);
  GUID identifier{};
  std::memcpy(&identifier, record.data() + 4, 16);
  EXPECT_TRUE(IsEqualGUID(identifier, *TypeParam::Details().parametersIid));
  EXPECT_EQ(Word(record, TypeParam::kStoredOffset), -1234);

  // The same bytes through the parameter interface, for preset files.
  std::vector<BYTE> copy(TypeParam::kRecordSize + 8, 0xEE);
  ASSERT_HR(S_OK, f.parameters->SaveRecord(copy.data(), static_cast<int>(copy.size())));
  EXPECT_TRUE(std::equal(record.begin(), record.end(), copy.begin()));
  EXPECT_EQ(copy[TypeParam::kRecordSize], 0xEE) << "wrote past the record";
  EXPECT_HR(E_INVALIDARG, f.parameters->SaveRecord(copy.data(), TypeParam::kRecordSize - 1));
}

TYPED_TEST(CompressorInterface, LoadsARecordAndTellsTheWindow) {
  // A second filter supplies the record, so the loaded values come from another instance rather
  // than from the filter's own state.
  Filter<TypeParam> source;
  Filter<TypeParam> f;
  ASSERT_FILTER(source);
  ASSERT_FILTER(f);
  std::vector<BYTE> record = source.Saved();
  ASSERT_EQ(record.size(), static_cast<std::size_t>(TypeParam::kRecordSize));
  // Out of range in the record: clamped on load.
  PutWord(record, TypeParam::kStoredOffset, TypeParam::kStoredMinimum - 1);

  NotifyWindow window;
  // A nonzero id registers the window; the same call with id 0 removes it, as done at the end of
  // this test.
  ASSERT_HR(S_OK, f.parameters->RegisterWindow(window.Handle(), 32700));
  ComPtr<IStream> stream = StreamOf(record);
  ASSERT_TRUE(stream);
  ASSERT_HR(S_OK, f.persist->Load(stream.Get()));
  int value = 0;
  ASSERT_HR(S_OK, f.parameters->GetValue(TypeParam::kStoredId, &value));
  EXPECT_EQ(value, TypeParam::kStoredMinimum);
  // Each successful load must post exactly one reload notification, with wParam 0.
  const auto reloads = NotifyWindow::OfKind(window.Pump(), kReloadNotification);
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].wParam, 0u);

  // Through the parameter interface as well.
  PutWord(record, TypeParam::kStoredOffset, -300);
  // -300 is in range, so it loads unchanged, and this path posts a reload notice as well.
  ASSERT_HR(S_OK, f.parameters->LoadRecord(record.data(), static_cast<int>(record.size())));
  ASSERT_HR(S_OK, f.parameters->GetValue(TypeParam::kStoredId, &value));
  EXPECT_EQ(value, -300);
  EXPECT_EQ(NotifyWindow::OfKind(window.Pump(), kReloadNotification).size(), 1u);
  // Unregisters the window before it is destroyed at the end of the scope.
  ASSERT_HR(S_OK, f.parameters->RegisterWindow(window.Handle(), 0));
}

TYPED_TEST(CompressorInterface, RefusesRecordsOfAnotherSizeOrPlugIn) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  ASSERT_HR(S_OK, f.parameters->SetValue(TypeParam::kStoredId, -100));
  const std::vector<BYTE> good = f.Saved();
  ASSERT_EQ(good.size(), static_cast<std::size_t>(TypeParam::kRecordSize));
  std::vector<BYTE> changed = good;
  PutWord(changed, TypeParam::kStoredOffset, -2000);

  // Both the longer and the shorter record carry a size word equal to their real length, so only
  // the mismatch with kRecordSize can cause the refusal.
  std::vector<BYTE> longer = changed;  // a size word that does not match
  longer.insert(longer.end(), 4, 0);
  PutWord(longer, 0, TypeParam::kRecordSize + 4);
  std::vector<BYTE> shorter = changed;
  shorter.resize(shorter.size() - 4);
  PutWord(shorter, 0, TypeParam::kRecordSize - 4);
  std::vector<BYTE> foreign = changed;  // right size, another identifier
  const IID& other = TypeParam::Details().parametersIid == &IID_IOrvaneParameters
                         ? IID_ITavelinParameters
                         : IID_IOrvaneParameters;
  // The other compressor's IID goes into the identifier field at offset 4, leaving the size
  // correct.
  std::memcpy(foreign.data() + 4, &other, 16);
  // At 30 bytes the stream ends inside the record, so Load fails reading with STG_E_READFAULT
  // rather than with E_FAIL.
  std::vector<BYTE> truncated(changed.begin(), changed.begin() + 30);  // the stream ends early

  struct Case {
    const char* name;
    const std::vector<BYTE>* bytes;
    HRESULT expected;
  };
  const Case cases[] = {{"longer", &longer, E_FAIL},
                        {"shorter", &shorter, E_FAIL},
                        {"foreign", &foreign, E_FAIL},
                        {"truncated", &truncated, STG_E_READFAULT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IStream> stream = StreamOf(*c.bytes);
    ASSERT_TRUE(stream);
    EXPECT_HR(c.expected, f.persist->Load(stream.Get()));
    int value = 0;
    ASSERT_HR(S_OK, f.parameters->GetValue(TypeParam::kStoredId, &value));
    // -2000 in the altered records would show if a refused load had applied any of its values.
    EXPECT_EQ(value, -100) << "a refused record changed the settings";
    // The truncated case is checked only through the stream, since its failure is a read fault and
    // not a rejected record.
    if (c.bytes != &truncated) {
      EXPECT_HR(E_INVALIDARG,
                f.parameters->LoadRecord(c.bytes->data(), static_cast<int>(c.bytes->size())));
    }
  }
  // Comparing the full saved bytes with the first save proves the refusals left every setting as
  // it was, not just the stored one.
  EXPECT_EQ(f.Saved(), good);
}

// The dirty flag compares the settings with the last save, not with whether anything changed, so a
// change that is undone clears it again.
TYPED_TEST(CompressorInterface, IsDirtyWhileTheSettingsDifferFromTheLastSave) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  const int id = TypeParam::kStoredId;
  int original = 0;
  ASSERT_HR(S_OK, f.parameters->GetValue(id, &original));
  // A new filter counts as saved with its defaults.
  EXPECT_HR(S_FALSE, f.persist->IsDirty()) << "a new filter holds the defaults";
  ASSERT_HR(S_OK, f.parameters->SetValue(id, original - 100));
  EXPECT_HR(S_OK, f.persist->IsDirty());
  ASSERT_HR(S_OK, f.parameters->SetValue(id, original));
  EXPECT_HR(S_FALSE, f.persist->IsDirty()) << "changed back to what was saved";

  ASSERT_HR(S_OK, f.parameters->SetValue(id, original - 200));
  ASSERT_FALSE(f.Saved(TRUE).empty());
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  // Save with clearDirty FALSE writes the record but keeps the flag set; the next Save with TRUE
  // clears it.
  ASSERT_FALSE(f.Saved(FALSE).empty());
  EXPECT_HR(S_OK, f.persist->IsDirty()) << "a save that keeps the flag leaves it set";
  ASSERT_FALSE(f.Saved(TRUE).empty());
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
}

TYPED_TEST(CompressorInterface, OneProgramThatChangesNothing) {
  Filter<TypeParam> f;
  ASSERT_FILTER(f);
  int count = 0;
  ASSERT_HR(S_OK, f.presets->GetCount(&count));
  EXPECT_EQ(count, 1);
  WCHAR name[64] = {};
  ASSERT_HR(S_OK, f.presets->GetName(0, name, 64));
  EXPECT_STREQ(name, L"(Default)");
  // A 4-character buffer keeps three characters plus the terminator, and unlike GetText this cut
  // still returns S_OK.
  ASSERT_HR(S_OK, f.presets->GetName(0, name, 4));
  EXPECT_STREQ(name, L"(De");
  EXPECT_HR(E_INVALIDARG, f.presets->GetName(1, name, 64));
  EXPECT_HR(E_INVALIDARG, f.presets->GetName(-1, name, 64));

  ASSERT_HR(S_OK, f.parameters->SetValue(TypeParam::kStoredId, -1111));
  const std::vector<BYTE> before = f.Saved();
  // Selecting program 0 must leave the current settings untouched, which identical saved bytes
  // show; invalid indexes change nothing either.
  ASSERT_HR(S_OK, f.presets->Select(0));
  EXPECT_EQ(f.Saved(), before);
  EXPECT_HR(E_INVALIDARG, f.presets->Select(1));
  EXPECT_HR(E_INVALIDARG, f.presets->Select(-1));
  EXPECT_EQ(f.Saved(), before);
}

TYPED_TEST(CompressorInterface, PostsOneFormatNoticePerPinToRegisteredWindows) {
  // EffectGraph puts the filter in a graph between a test source and sink, so connecting the pins
  // sends notices.
  EffectGraph<typename TypeParam::Parameters> g(ModuleUnderTest::For(TypeParam::Details()));
  ASSERT_GRAPH(g);
  NotifyWindow first;
  NotifyWindow second;
  NotifyWindow third;
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), 32700));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(second.Handle(), 5));
  // Registration holds two windows; a third is refused with E_OUTOFMEMORY and receives nothing.
  EXPECT_HR(E_OUTOFMEMORY, g.parameters->RegisterWindow(third.Handle(), 6));

  ASSERT_HR(S_OK, g.ConnectAll());
  const auto commands = NotifyWindow::OfKind(first.Pump(), WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  // Each connected pin posts one WM_COMMAND whose high word is the pin index (0 input, 1 output)
  // and whose low word is the registered id. For example, the output pin with id 32700 gives 65536
  // + 32700 = 98236.
  EXPECT_EQ(commands[0].wParam, (WPARAM{0} << 16) | 32700);
  EXPECT_EQ(commands[1].wParam, (WPARAM{1} << 16) | 32700);
  const auto others = NotifyWindow::OfKind(second.Pump(), WM_COMMAND);
  ASSERT_EQ(others.size(), 2u);
  // For the second window, pin 0 with id 5 gives a wParam of just 5.
  EXPECT_EQ(others[0].wParam, 5u);
  EXPECT_TRUE(third.Pump().empty());

  // Unregistered windows hear nothing more.
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(first.Handle(), 0));
  ASSERT_HR(S_OK, g.parameters->RegisterWindow(second.Handle(), 0));
  ASSERT_HR(S_OK, g.DisconnectInput());
  ASSERT_HR(S_OK, g.ConnectInput());
  EXPECT_TRUE(first.Pump().empty());
  EXPECT_TRUE(second.Pump().empty());
}

TYPED_TEST(CompressorInterface, RegistersWithTheFilterMapperAndUnregisters) {
  const ModuleUnderTest& module = ModuleUnderTest::For(TypeParam::Details());
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  ASSERT_HR(S_OK, module.RegisterServer());
  {
    SCOPED_TRACE("after DllRegisterServer");
    // The helper checks the registration entries that DllRegisterServer must have written; its
    // counterpart after unregistering checks that they are gone.
    CheckRegistered(module.Details());
  }
  ASSERT_HR(S_OK, module.UnregisterServer());
  {
    SCOPED_TRACE("after DllUnregisterServer");
    CheckUnregistered(module.Details());
  }
}

TYPED_TEST(CompressorInterface, ModuleUnloadsOnlyWhenNothingIsAlive) {
  const ModuleUnderTest& module = ModuleUnderTest::For(TypeParam::Details());
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  // Nothing from the module is alive yet, so unloading is allowed.
  ASSERT_HR(S_OK, module.CanUnloadNow());
  ComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, module.GetClassObject(*TypeParam::Details().filterClsid, IID_IClassFactory,
                                        factory.PutVoid()));
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a class object is alive";
  ComPtr<IBaseFilter> filter;
  ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IBaseFilter, filter.PutVoid()));
  // Releasing the factory alone is not enough, because the filter it made still keeps the module
  // in use.
  factory.Reset();
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a filter is alive";
  filter.Reset();
  EXPECT_HR(S_OK, module.CanUnloadNow());

  // Also after a graph streamed through a filter and let it go.
  {
    EffectGraph<typename TypeParam::Parameters> g(module);
    ASSERT_GRAPH(g);
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());
    // 2000 16-bit values make 1000 stereo frames, timed from 0 at 44100 with a discontinuity.
    ASSERT_HR(S_OK, g.Push16(Noise16(2 * 1000, 1, 20000), TimedSpec(0, 1000, 44100, true)));
    ASSERT_HR(S_OK, g.Stop());
    // While the graph still holds the filter, the module must refuse to unload even after Stop.
    EXPECT_HR(S_FALSE, module.CanUnloadNow());
  }
  // Leaving the scope destroys the graph and releases its filter, so unloading is allowed again.
  EXPECT_HR(S_OK, module.CanUnloadNow());
}

}  // namespace
}  // namespace velmora::wine_test
