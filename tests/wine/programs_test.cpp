// The filter's COM face: its interfaces and class objects, the parameter
// pairs with their clamping, and the built-in programs.
#include <dshow.h>
#include <gtest/gtest.h>
#include <ocidl.h>
#include <windows.h>

#include <cwchar>

#include "echorin_module.h"
#include "graph_test_support.h"

namespace velmora::wine_test {
namespace {

// Returns whatever the module produced, even on failure; each caller asserts the pointer before
// use.
ComPtr<IBaseFilter> NewFilter() {
  ComPtr<IBaseFilter> filter;
  EXPECT_HR(S_OK, EchorinModule::Instance().CreateFilter(filter.Put()));
  return filter;
}

using Getter = HRESULT (IEchorinParameters::*)(int*);
using Putter = HRESULT (IEchorinParameters::*)(int);
// Getter and setter of one field as member-function pointers, so tests can loop over every field
// by index.
struct Pair {
  Getter get;
  Putter put;
};

// Expands once per field in VELMORA_ECHORIN_FIELDS; the tests pair kPairs[i] with kFieldRanges[i],
// so that list must run in field order.
#define VELMORA_PAIR(index, name) \
  Pair{&IEchorinParameters::Get##name, &IEchorinParameters::Put##name},
const Pair kPairs[14] = {VELMORA_ECHORIN_FIELDS(VELMORA_PAIR)};
#undef VELMORA_PAIR

TEST(Interfaces, TheFilterAnswersItsInterfacesWithOneIdentity) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  // Under COM identity, asking any interface for IUnknown must give this same pointer.
  const ComPtr<IUnknown> identity = filter.As<IUnknown>(IID_IUnknown);
  for (const IID* iid :
       {&IID_IEchorinParameters, &IID_ISpecifyPropertyPages, &IID_IPersistStream,
        &IID_IFactoryPresets, &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist}) {
    const ComPtr<IUnknown> answer = filter.As<IUnknown>(*iid);
    ASSERT_TRUE(answer) << "no " << GuidTextA(*iid);
    EXPECT_EQ(answer.As<IUnknown>(IID_IUnknown).Get(), identity.Get());
  }
  CLSID clsid = GUID_NULL;
  ASSERT_HR(S_OK, filter->GetClassID(&clsid));
  EXPECT_EQ(clsid, CLSID_EchorinFilter);
}

TEST(Interfaces, PropertyPagesNameTheEchorinPage) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  const auto pages = filter.As<ISpecifyPropertyPages>(IID_ISpecifyPropertyPages);
  ASSERT_TRUE(pages);
  CAUUID list{};
  ASSERT_HR(S_OK, pages->GetPages(&list));
  ASSERT_EQ(list.cElems, 1u);
  EXPECT_EQ(list.pElems[0], CLSID_EchorinPropertyPage);
  // The caller owns the returned array and frees it with CoTaskMemFree.
  CoTaskMemFree(list.pElems);
}

// The module serves its two classes, the filter and its property page, and
// nothing else.
TEST(Interfaces, ClassObjectsOfTheFilterAndThePage) {
  const ModuleUnderTest& module = EchorinModule::Instance();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  ComPtr<IClassFactory> factory;
  // factory is reused: the next call replaces the filter's class object with the page's.
  EXPECT_HR(S_OK, module.GetClassObject(CLSID_EchorinFilter, IID_IClassFactory, factory.PutVoid()));
  ASSERT_HR(S_OK,
            module.GetClassObject(CLSID_EchorinPropertyPage, IID_IClassFactory, factory.PutVoid()));
  ComPtr<IPropertyPage> page;
  EXPECT_HR(S_OK, factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()));
  ComPtr<IBaseFilter> notAFilter;
  // The page's factory must refuse an interface that only the filter implements.
  EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IBaseFilter, notAFilter.PutVoid()));
  // A class id the module does not serve.
  const GUID unknown = {0x0badf00d, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE,
            module.GetClassObject(unknown, IID_IClassFactory, factory.PutVoid()));
}

TEST(Parameters, EachPairReadsAndWritesItsOwnField) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  const auto p = filter.As<IEchorinParameters>(IID_IEchorinParameters);
  ASSERT_TRUE(p);
  for (int field = 0; field < 14; ++field) {
    const int low = kFieldRanges[field][0];
    const int high = kFieldRanges[field][1];
    // A value strictly inside the range, so no clamping applies: {1, 15000} gives 5001, {-600, 0}
    // gives -399 and {0, 1} gives 1.
    const int value = low + (high - low) / 3 + 1;
    // Comparing the whole block before and after catches a Put that also changes another field.
    const EchorinBlock before = ReadBlock(p.Get());
    ASSERT_HR(S_OK, ((*p).*kPairs[field].put)(value)) << "field " << field;
    EchorinBlock expected = before;
    expected[field] = value;
    EXPECT_EQ(ReadBlock(p.Get()), expected) << "Put of field " << field;
    // A sentinel outside every range, so a Get that writes nothing fails.
    int read = 12345;
    ASSERT_HR(S_OK, ((*p).*kPairs[field].get)(&read));
    EXPECT_EQ(read, value) << "Get of field " << field;
  }
}

TEST(Parameters, PutsClampToTheFieldsRanges) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  const auto p = filter.As<IEchorinParameters>(IID_IEchorinParameters);
  ASSERT_TRUE(p);
  for (int field = 0; field < 14; ++field) {
    int read = 0;
    // Values 1000 beyond either end of each range must come back as that end.
    ASSERT_HR(S_OK, ((*p).*kPairs[field].put)(kFieldRanges[field][0] - 1000));
    ((*p).*kPairs[field].get)(&read);
    EXPECT_EQ(read, kFieldRanges[field][0]) << "field " << field << " below its range";
    ASSERT_HR(S_OK, ((*p).*kPairs[field].put)(kFieldRanges[field][1] + 1000));
    ((*p).*kPairs[field].get)(&read);
    EXPECT_EQ(read, kFieldRanges[field][1]) << "field " << field << " above its range";
  }
  int value = 0;
  // Edge spot checks: a time of 0 clamps to its minimum 1, a positive mix to 0, and bypass to 0 or
  // 1.
  p->PutLeftTime(0);
  p->GetLeftTime(&value);
  EXPECT_EQ(value, 1);
  p->PutMix(5);
  p->GetMix(&value);
  EXPECT_EQ(value, 0);
  p->PutBypass(-3);
  p->GetBypass(&value);
  EXPECT_EQ(value, 0);
  p->PutBypass(7);
  p->GetBypass(&value);
  EXPECT_EQ(value, 1);

  EchorinBlock block = kDefaultProgram;
  block[kLeftTone] = 0;
  block[kGain] = 999;
  // SetParameters clamps the whole block as the single Puts do: tone 0 becomes 1 and gain 999
  // becomes 200.
  ASSERT_HR(S_OK, p->SetParameters(block.data()));
  block[kLeftTone] = 1;
  block[kGain] = 200;
  EXPECT_EQ(ReadBlock(p.Get()), block);
}

TEST(Programs, CountAndNames) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  const auto programs = filter.As<IFactoryPresets>(IID_IFactoryPresets);
  ASSERT_TRUE(programs);
  int count = 0;
  ASSERT_HR(S_OK, programs->GetCount(&count));
  EXPECT_EQ(count, 2);
  WCHAR name[64];
  ASSERT_HR(S_OK, programs->GetName(0, name, 64));
  EXPECT_STREQ(name, L"(Default)");
  ASSERT_HR(S_OK, programs->GetName(1, name, 64));
  EXPECT_STREQ(name, L"1 second delay");
  EXPECT_HR(E_INVALIDARG, programs->GetName(2, name, 64));
  EXPECT_HR(E_INVALIDARG, programs->GetName(-1, name, 64));

  // A short buffer is never written past its capacity.
  WCHAR guarded[16];
  // The marker fill exposes any write beyond the four characters offered.
  wmemset(guarded, L'#', 16);
  programs->GetName(1, guarded, 4);
  for (int i = 4; i < 16; ++i) EXPECT_EQ(guarded[i], L'#') << "written at " << i;
}

TEST(Programs, NewFilterHoldsTheDefaultProgramAndSelectAppliesAndMarksDirty) {
  const ComPtr<IBaseFilter> filter = NewFilter();
  ASSERT_TRUE(filter);
  const auto programs = filter.As<IFactoryPresets>(IID_IFactoryPresets);
  const auto p = filter.As<IEchorinParameters>(IID_IEchorinParameters);
  const auto persist = filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(programs && p && persist);
  EXPECT_EQ(ReadBlock(p.Get()), kDefaultProgram);

  ComPtr<IStream> stream;
  ASSERT_HR(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()));
  // Save with fClearDirty TRUE clears the dirty flag, so the following IsDirty shows that Select
  // set it.
  ASSERT_HR(S_OK, persist->Save(stream.Get(), TRUE));
  ASSERT_HR(S_OK, programs->Select(1));
  EXPECT_EQ(ReadBlock(p.Get()), kOneSecondProgram);
  EXPECT_HR(S_OK, persist->IsDirty());

  ASSERT_HR(S_OK, persist->Save(stream.Get(), TRUE));
  // Rejected Selects must change neither the block nor the dirty flag cleared by the Save just
  // above.
  EXPECT_HR(E_INVALIDARG, programs->Select(2));
  EXPECT_HR(E_INVALIDARG, programs->Select(-1));
  EXPECT_EQ(ReadBlock(p.Get()), kOneSecondProgram);
  EXPECT_HR(S_FALSE, persist->IsDirty());

  ASSERT_HR(S_OK, programs->Select(0));
  EXPECT_EQ(ReadBlock(p.Get()), kDefaultProgram);
}

TEST(Programs, OneSecondDelayEchoesAfterExactlyOneSecond) {
  for (const DWORD rate : {DWORD{44100}, DWORD{48000}}) {
    GraphSetup setup;
    setup.input = Float32(2, rate);
    EchorinGraph g(std::move(setup));
    ASSERT_GRAPH(g);
    const auto programs = g.filter.As<IFactoryPresets>(IID_IFactoryPresets);
    ASSERT_TRUE(programs);
    ASSERT_HR(S_OK, programs->Select(1));
    ASSERT_HR(S_OK, g.ConnectAll());
    ASSERT_HR(S_OK, g.Run());
    // 7 pushes of 8192 frames give 57344 frames. That is more than one second at either rate but
    // less than two, so only the first echo fits.
    for (int i = 0; i < 7; ++i) {
      std::vector<float> in(8192 * 2, 0.0f);
      // A unit impulse on both channels of frame 0, silence elsewhere.
      if (i == 0) in[0] = in[1] = 1.0f;
      ASSERT_HR(S_OK, g.PushFloat(in, TimedSpec(i * 8192, 8192, rate, i == 0)));
    }
    const std::vector<float> out = g.OutputFloat();
    ASSERT_EQ(out.size(), 7u * 8192 * 2);
    std::vector<std::size_t> nonzero;
    for (std::size_t frame = 0; frame < out.size() / 2; ++frame) {
      // Only the left channel is scanned: frame 0 is the direct sound, and the echo must land
      // exactly at frame rate.
      if (out[2 * frame] != 0.0f) nonzero.push_back(frame);
    }
    EXPECT_EQ(nonzero, (std::vector<std::size_t>{0, rate})) << rate << " Hz";
    // By the reference model's formulas, the echo is the impulse times the send level: with gain
    // -15 and delay level -136, 10^((-15 - 136) × 0.005) = 10^-0.755 ≈ 0.1757924.
    EXPECT_NEAR(out[2 * rate + 1], 0.1757924, 1e-7) << rate << " Hz";
  }
}

}  // namespace
}  // namespace velmora::wine_test
