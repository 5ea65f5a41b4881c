/*
 * Checks every dialog-page effect module in the same way through one parameterized test. Each case
 * names its module, its descriptor and the values it expects. The slots namespace calls the
 * parameter interface by raw vtable index, as a host compiled against the slot layout would.
 * Filter creates one filter and queries its three interfaces for each test. ProgramValues,
 * Identity and Record build the expected values.
 */
#include "effect_module_suite.h"

#include <objidl.h>
#include <ocidl.h>

#include <algorithm>

#include "graph_assertions.h"
#include "notify_window.h"
#include "shell/win/factory_presets.h"
#include "stream_records.h"

namespace velmora::wine_test {

namespace slots {

namespace {

// Reads entry slot of the object's vtable and casts it to Fn; the caller must choose the signature
// that entry really has.
template <class Fn>
Fn At(IUnknown* object, int slot) {
  return reinterpret_cast<Fn>(Table(object)[slot]);
}

using BlockOut = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int*);
using BlockIn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, const int*);
using FormatOut = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int, WAVEFORMATEX*);
using WindowIn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, HWND, int);
using ValueOut = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int*);
using ValueIn = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, int);
using PlainSet = void (*)(IUnknown*, int);
using PlainGet = int (*)(IUnknown*);
using PlainStream = IPersistStream* (*)(IUnknown*);

}  // namespace

// Slot 3 is the first after IUnknown's QueryInterface, AddRef and Release in slots 0 to 2.
HRESULT GetParameters(IUnknown* parameters, int* block) {
  return At<BlockOut>(parameters, 3)(parameters, block);
}
HRESULT SetParameters(IUnknown* parameters, const int* block) {
  return At<BlockIn>(parameters, 4)(parameters, block);
}
HRESULT GetFormat(IUnknown* parameters, int index, WAVEFORMATEX* format) {
  return At<FormatOut>(parameters, 5)(parameters, index, format);
}
HRESULT RegisterWindow(IUnknown* parameters, HWND window, int id) {
  return At<WindowIn>(parameters, 6)(parameters, window, id);
}
HRESULT GetField(IUnknown* parameters, int field, int* value) {
  // For example, field 2 reads through slot 11 and writes through slot 12.
  return At<ValueOut>(parameters, 7 + 2 * field)(parameters, value);
}
HRESULT PutField(IUnknown* parameters, int field, int value) {
  return At<ValueIn>(parameters, 8 + 2 * field)(parameters, value);
}
// The slot is passed in because its position depends on the module's field count.
void SetMeterSource(IUnknown* parameters, int slot, int source) {
  At<PlainSet>(parameters, slot)(parameters, source);
}
int GetMeterSource(IUnknown* parameters, int slot) {
  return At<PlainGet>(parameters, slot)(parameters);
}
IPersistStream* GetPersistStream(IUnknown* parameters, int slot) {
  return At<PlainStream>(parameters, slot)(parameters);
}

}  // namespace slots

const ModuleUnderTest& EffectModuleTest::Module() const {
  // The key must name a known module; the spec pointer is dereferenced unchecked.
  return ModuleUnderTest::For(*FindModuleSpec(GetParam().key));
}

std::string CaseName(const ::testing::TestParamInfo<EffectModuleCase>& info) {
  // Test names carry the module key, so each instantiation is told apart by module.
  return info.param.key;
}

namespace {

// A filter of the module with its parameter interface, persistent stream
// and programs.
struct Filter {
  explicit Filter(const ModuleUnderTest& module) {
    EXPECT_HR(S_OK, module.CreateFilter(filter.Put()));
    // If creation fails the three interfaces stay null, Ok() is false, and ASSERT_FILTER ends the
    // test.
    if (!filter) return;
    parameters = filter.As<IUnknown>(*module.Details().parametersIid);
    persist = filter.As<IPersistStream>(IID_IPersistStream);
    presets = filter.As<IFactoryPresets>(IID_IFactoryPresets);
  }
  bool Ok() const { return parameters && persist && presets; }
  std::vector<int> Block(std::size_t fields) const {
    // Entries that GetParameters never writes keep -12345, so a short block shows in the
    // comparison.
    std::vector<int> block(fields, -12345);
    slots::GetParameters(parameters.Get(), block.data());
    return block;
  }

  ComPtr<IBaseFilter> filter;
  ComPtr<IUnknown> parameters;
  ComPtr<IPersistStream> persist;
  ComPtr<IFactoryPresets> presets;
};

#define ASSERT_FILTER(f) \
  ASSERT_TRUE((f).Ok()) << "no filter with its parameters, IPersistStream and IFactoryPresets"

// A program as applying it leaves the settings: every value clamped to its
// field's range (a stored program may hold a value outside it).
std::vector<int> ProgramValues(const EffectDescriptor& descriptor, std::size_t index) {
  const auto values = descriptor.programs[index].values;
  std::vector<int> block(values.begin(), values.end());
  // For example, a stored value of 150 in a field ranging 0 to 100 is expected back as 100.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = descriptor.Clamp(i, block[i]);
  return block;
}

ComPtr<IUnknown> Identity(IUnknown* object) {
  ComPtr<IUnknown> identity;
  // Per the COM identity rule, querying IUnknown on any interface of one object yields the same
  // pointer, so two interfaces can be compared as objects; null gives an empty pointer.
  if (object != nullptr) object->QueryInterface(IID_IUnknown, identity.PutVoid());
  return identity;
}

TEST_P(EffectModuleTest, NewFilterHoldsTheFirstProgramAndReportsItselfDirty) {
  ASSERT_TRUE(Module().Loaded()) << Module().LoadError();
  const EffectDescriptor& d = *GetParam().descriptor;
  Filter f(Module());
  ASSERT_FILTER(f);
  const std::vector<int> first = ProgramValues(d, 0);
  // The block and each field's get slot must both show the clamped first program.
  EXPECT_EQ(f.Block(d.FieldCount()), first);
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    int value = -12345;
    EXPECT_HR(S_OK, slots::GetField(f.parameters.Get(), static_cast<int>(i), &value));
    EXPECT_EQ(value, first[i]) << d.fields[i].name;
  }
  // S_OK from IsDirty means dirty: a fresh filter has unsaved settings.
  EXPECT_HR(S_OK, f.persist->IsDirty());
}

TEST_P(EffectModuleTest, EveryFieldHasItsPairInItsSlotsAndClamps) {
  const EffectDescriptor& d = *GetParam().descriptor;
  Filter f(Module());
  ASSERT_FILTER(f);
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    const FieldSpec& field = d.fields[i];
    const int index = static_cast<int>(i);
    SCOPED_TRACE(field.name);
    // Writing 1000 past the maximum must clamp; the block check below catches a pair that writes
    // into another field's index.
    EXPECT_HR(S_OK, slots::PutField(f.parameters.Get(), index, field.maximum + 1000));
    int value = 0;
    EXPECT_HR(S_OK, slots::GetField(f.parameters.Get(), index, &value));
    EXPECT_EQ(value, field.maximum);
    EXPECT_EQ(f.Block(d.FieldCount())[i], field.maximum) << "the pair reaches another field";
    EXPECT_HR(S_OK, slots::PutField(f.parameters.Get(), index, field.minimum - 1000));
    EXPECT_HR(S_OK, slots::GetField(f.parameters.Get(), index, &value));
    EXPECT_EQ(value, field.minimum);
    EXPECT_EQ(f.Block(d.FieldCount())[i], field.minimum);
  }
  // An unchanged value leaves the settings clean.
  ASSERT_HR(S_OK, f.persist->Save(StreamOf({}).Get(), TRUE));
  ASSERT_HR(S_FALSE, f.persist->IsDirty());
  int value = 0;
  ASSERT_HR(S_OK, slots::GetField(f.parameters.Get(), 0, &value));
  EXPECT_HR(S_OK, slots::PutField(f.parameters.Get(), 0, value));
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
}

TEST_P(EffectModuleTest, PlainMethodsFollowThePairs) {
  const EffectModuleCase& c = GetParam();
  Filter f(Module());
  ASSERT_FILTER(f);
  // The first slot after the pairs: with 3 fields the pairs fill slots 7 to 12, so this is 13;
  // with meter-source methods, Set is 13, Get 14 and GetPersistStream 15.
  int slot = 7 + 2 * static_cast<int>(c.descriptor->FieldCount());
  if (c.meterSourceMethods) {
    // The default meter source is expected to be 1.
    EXPECT_EQ(slots::GetMeterSource(f.parameters.Get(), slot + 1), 1) << "the output by default";
    slots::SetMeterSource(f.parameters.Get(), slot, 0);
    EXPECT_EQ(slots::GetMeterSource(f.parameters.Get(), slot + 1), 0);
    slots::SetMeterSource(f.parameters.Get(), slot, 7);  // stored as given
    EXPECT_EQ(slots::GetMeterSource(f.parameters.Get(), slot + 1), 7);
    slot += 2;
  }
  // The stream comes back with a reference held, which the Release at the end drops; it must be
  // the filter's own object.
  IPersistStream* stream = slots::GetPersistStream(f.parameters.Get(), slot);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(Identity(stream).Get(), Identity(f.filter.Get()).Get());
  ULARGE_INTEGER size{};
  EXPECT_HR(S_OK, stream->GetSizeMax(&size));
  EXPECT_EQ(size.QuadPart, static_cast<ULONGLONG>(c.descriptor->RecordLength()));
  stream->Release();
}

TEST_P(EffectModuleTest, SavesItsRecordAndLoadsOneBackClamped) {
  const EffectDescriptor& d = *GetParam().descriptor;
  const GUID& iid = *Module().Details().parametersIid;
  Filter f(Module());
  ASSERT_FILTER(f);
  // The descriptor's length must agree with the case's, or every record built below would have the
  // wrong size.
  ASSERT_EQ(d.RecordLength(), GetParam().recordLength);
  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  ASSERT_HR(S_OK, f.persist->Save(stream.Get(), TRUE));
  // A saved new filter gives exactly the record of the clamped first program, and the clearing
  // Save leaves it clean.
  EXPECT_EQ(Contents(stream.Get()), Record(d.RecordLength(), iid, ProgramValues(d, 0)));
  EXPECT_HR(S_FALSE, f.persist->IsDirty());
  ULARGE_INTEGER size{};
  ASSERT_HR(S_OK, f.persist->GetSizeMax(&size));
  EXPECT_EQ(size.QuadPart, static_cast<ULONGLONG>(d.RecordLength()));

  // Every field one above its range: loaded clamped to the highest values.
  std::vector<int> above(d.FieldCount()), highest(d.FieldCount());
  for (std::size_t i = 0; i < d.FieldCount(); ++i) {
    above[i] = d.fields[i].maximum + 1;
    highest[i] = d.fields[i].maximum;
  }
  // A second filter, so the load starts from defaults.
  Filter g(Module());
  ASSERT_FILTER(g);
  ASSERT_HR(S_OK, g.persist->Load(StreamOf(Record(d.RecordLength(), iid, above)).Get()));
  EXPECT_EQ(g.Block(d.FieldCount()), highest);
  // Loading a record marks the settings dirty.
  EXPECT_HR(S_OK, g.persist->IsDirty());
  ComPtr<IStream> saved;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, saved.Put()));
  ASSERT_HR(S_OK, g.persist->Save(saved.Get(), FALSE));
  EXPECT_EQ(Contents(saved.Get()), Record(d.RecordLength(), iid, highest));
  EXPECT_HR(S_OK, g.persist->IsDirty()) << "Save without clearing keeps the filter dirty";
}

TEST_P(EffectModuleTest, RefusesRecordsOfOtherLengthsAndOfOtherPlugins) {
  const EffectModuleCase& c = GetParam();
  const EffectDescriptor& d = *c.descriptor;
  const GUID& iid = *Module().Details().parametersIid;
  Filter f(Module());
  ASSERT_FILTER(f);
  std::vector<int> lowest(d.FieldCount());
  for (std::size_t i = 0; i < d.FieldCount(); ++i) lowest[i] = d.fields[i].minimum;
  const std::vector<int> before = f.Block(d.FieldCount());
  // Without this the refused loads below could not be told from loads that set the lowest values.
  ASSERT_NE(before, lowest);

  const int length = d.RecordLength();
  for (const int wrong : {length - 4, length + 4, 64, 0}) {
    std::vector<int> fields = lowest;
    // Keeps as many fields as fit in the wrong length less 20 bytes: 64 keeps 11, 0 keeps none.
    fields.resize(static_cast<std::size_t>(std::max(wrong - 20, 0) / 4), 0);
    EXPECT_HR(E_FAIL, f.persist->Load(StreamOf(Record(wrong, iid, fields)).Get()))
        << "length " << wrong;
  }
  // The right length under the header of another length.
  EXPECT_HR(E_FAIL, f.persist->Load(StreamOf(Record(length + 4, iid, lowest)).Get()));
  // The right length and values under another plug-in's identifier are refused too.
  EXPECT_HR(E_FAIL, f.persist->Load(StreamOf(Record(length, *c.foreignIid, lowest)).Get()));
  // A stream that ends inside the record.
  std::vector<BYTE> cut = Record(length, iid, lowest);
  // Two bytes short, so the stream ends inside the last field.
  cut.resize(cut.size() - 2);
  // Any failure code is accepted here, unlike the exact E_FAIL above.
  EXPECT_TRUE(FAILED(f.persist->Load(StreamOf(cut).Get())));
  // All six refused loads together must leave the settings as they were.
  EXPECT_EQ(f.Block(d.FieldCount()), before) << "a refused record changed the settings";

  ASSERT_HR(S_OK, f.persist->Load(StreamOf(Record(length, iid, lowest)).Get()));
  EXPECT_EQ(f.Block(d.FieldCount()), lowest);
}

TEST_P(EffectModuleTest, ProgramsListApplyAndRefuseOtherIndices) {
  const EffectModuleCase& c = GetParam();
  const EffectDescriptor& d = *c.descriptor;
  Filter f(Module());
  ASSERT_FILTER(f);
  int count = -1;
  ASSERT_HR(S_OK, f.presets->GetCount(&count));
  ASSERT_EQ(count, static_cast<int>(c.programNames.size()));
  // Going from the last program down, the first Select is of a program other than the one a new
  // filter holds, when there are two or more.
  for (int i = count - 1; i >= 0; --i) {
    WCHAR name[64] = {};
    ASSERT_HR(S_OK, f.presets->GetName(i, name, 64));
    EXPECT_EQ(std::wstring(name), c.programNames[static_cast<std::size_t>(i)]) << "program " << i;
    // A clearing Save before each Select, so the dirty check shows what Select itself did.
    ASSERT_HR(S_OK, f.persist->Save(StreamOf({}).Get(), TRUE));
    ASSERT_HR(S_OK, f.presets->Select(i));
    EXPECT_EQ(f.Block(d.FieldCount()), ProgramValues(d, static_cast<std::size_t>(i)));
    EXPECT_HR(S_OK, f.persist->IsDirty()) << "Select marks the settings dirty";
  }
  // Prefilled with 'x' so a missing terminator would show; a 4-character buffer is expected to
  // hold the first 3 characters and a terminator.
  WCHAR shortName[4] = {L'x', L'x', L'x', L'x'};
  ASSERT_HR(S_OK, f.presets->GetName(0, shortName, 4));
  EXPECT_EQ(std::wstring(shortName), c.programNames[0].substr(0, 3));

  const std::vector<int> before = f.Block(d.FieldCount());
  WCHAR name[64] = {};
  // One past the end and -1 are both out of range; neither GetName nor Select may change the
  // settings.
  EXPECT_HR(E_INVALIDARG, f.presets->GetName(count, name, 64));
  EXPECT_HR(E_INVALIDARG, f.presets->GetName(-1, name, 64));
  EXPECT_HR(E_INVALIDARG, f.presets->Select(count));
  EXPECT_HR(E_INVALIDARG, f.presets->Select(-1));
  EXPECT_EQ(f.Block(d.FieldCount()), before);
}

TEST_P(EffectModuleTest, ClassPageAndFormatsBeforeConnection) {
  const ModuleSpec& details = Module().Details();
  Filter f(Module());
  ASSERT_FILTER(f);
  CLSID clsid = GUID_NULL;
  ASSERT_HR(S_OK, f.filter->GetClassID(&clsid));
  EXPECT_EQ(GuidTextA(clsid), GuidTextA(*details.filterClsid));
  const auto pages = f.filter.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  ASSERT_TRUE(pages);
  CAUUID list{};
  ASSERT_HR(S_OK, pages->GetPages(&list));
  // Exactly one page is expected; the array GetPages allocates is the caller's to free with
  // CoTaskMemFree.
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_EQ(GuidTextA(list.pElems[0]), GuidTextA(*details.pageClsid));
  CoTaskMemFree(list.pElems);

  WAVEFORMATEX format{};
  // Before any connection, every index, including -1, gives VFW_E_NOT_CONNECTED rather than a
  // format.
  for (const int index : {0, 1, 2, -1}) {
    EXPECT_HR(VFW_E_NOT_CONNECTED, slots::GetFormat(f.parameters.Get(), index, &format));
  }
  // The parameter interface is the filter's own object.
  EXPECT_EQ(Identity(f.parameters.Get()).Get(), Identity(f.filter.Get()).Get());
}

TEST_P(EffectModuleTest, TwoWindowsAtMostRegisterForNotifications) {
  Filter f(Module());
  ASSERT_FILTER(f);
  NotifyWindow first, second, third;
  IUnknown* p = f.parameters.Get();
  // An id of 0 unregisters a window; other ids, 32700 among them, register one.
  ASSERT_HR(S_OK, slots::RegisterWindow(p, first.Handle(), 32700));
  ASSERT_HR(S_OK, slots::RegisterWindow(p, second.Handle(), 5));
  // The same window again takes no second place, so a third window is refused until one leaves.
  ASSERT_HR(S_OK, slots::RegisterWindow(p, second.Handle(), 6)) << "the same window again";
  EXPECT_HR(E_OUTOFMEMORY, slots::RegisterWindow(p, third.Handle(), 7));
  // Unregistering a window that was never registered still succeeds.
  EXPECT_HR(S_OK, slots::RegisterWindow(p, third.Handle(), 0)) << "unregistering an unknown one";
  ASSERT_HR(S_OK, slots::RegisterWindow(p, first.Handle(), 0));
  // Once first leaves, third fits.
  EXPECT_HR(S_OK, slots::RegisterWindow(p, third.Handle(), 7));
}

TEST_P(EffectModuleTest, ModuleUnloadsOnceItsObjectsAreReleased) {
  const ModuleUnderTest& module = Module();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  // The module must start with no live objects, or the counts below mean nothing.
  ASSERT_HR(S_OK, module.CanUnloadNow());
  ComPtr<IPin> input, output;
  {
    Filter f(module);
    ASSERT_FILTER(f);
    EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a live filter";
    // The pins outlive the filter's scope and must keep the module loaded on their own.
    ASSERT_HR(S_OK, FindFilterPins(f.filter.Get(), input.Put(), output.Put()));
  }
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "pins of a released filter";
  input.Reset();
  output.Reset();
  EXPECT_HR(S_OK, module.CanUnloadNow());
  ComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, module.GetClassObject(*module.Details().filterClsid, IID_IClassFactory,
                                        factory.PutVoid()));
  // A server lock keeps the module loaded even after the factory is released; LockServer(FALSE) on
  // a fresh factory lifts it.
  ASSERT_HR(S_OK, factory->LockServer(TRUE));
  factory.Reset();
  EXPECT_HR(S_FALSE, module.CanUnloadNow()) << "a server lock";
  ASSERT_HR(S_OK, module.GetClassObject(*module.Details().filterClsid, IID_IClassFactory,
                                        factory.PutVoid()));
  ASSERT_HR(S_OK, factory->LockServer(FALSE));
  factory.Reset();
  EXPECT_HR(S_OK, module.CanUnloadNow());
  // An unknown class id gives no factory.
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE,
            module.GetClassObject(GUID_NULL, IID_IClassFactory, factory.PutVoid()));
}

}  // namespace

}  // namespace velmora::wine_test
