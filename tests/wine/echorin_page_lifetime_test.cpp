// Echorin's page object through its COM interface, as a host with a frame
// of its own uses it: opened and closed two hundred times with every GDI
// object and child window gone and no heap growth; and two pages open at
// once register with the filter while a third is refused.
#include <gtest/gtest.h>

#include <cstdio>

#include "echorin_page_fixture.h"
#include "gui/page_moves.h"
#include "memory_use.h"
#include "page/win/page_handles.h"
#include "stream_records.h"

namespace velmora::wine_test {
namespace {

using namespace echorin;

class EchorinPageObject : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GRAPH(graph);
    ASSERT_HR(S_OK, graph.ConnectAll());
    ASSERT_HR(S_OK, EchorinModule::Instance().GetClassObject(
                        CLSID_EchorinPropertyPage, IID_IClassFactory, factory.PutVoid()));
  }

  UiThread ui;
  EchorinGraph graph;
  ComPtr<IClassFactory> factory;
};

TEST_F(EchorinPageObject, TwoHundredOpeningsLeaveNoObjectWindowOrMemoryBehind) {
  const std::size_t windowsBefore = TopLevelWindows().size();
  // The host's frame stays; only the page comes and goes.
  const HostWindow host(ui, {40, 40}, {432, 356});
  std::size_t settledHeap = 0;
  const DWORD start = GetTickCount();
  for (int cycle = 0; cycle < 200; ++cycle) {
    ComPtr<IPageHandles> handles;
    {
      DirectPageSession session(ui, graph.filter.Get(), CLSID_EchorinPropertyPage, factory.Get(),
                                {}, host.Handle());
      ASSERT_TRUE(session.Ok()) << session.Error() << " in cycle " << cycle;
      ASSERT_HR(S_OK, session.PageObject()->QueryInterface(IID_IPageHandles, handles.PutVoid()));
      session.Close();
    }
    const PageLeftovers left = LeftoversOf(handles.Get());
    // 17 bitmaps, two brushes, the font and two pens; 10 trackbars, 8
    // read-outs and 17 lamp areas.
    ASSERT_EQ(left.objects, 22u) << "cycle " << cycle;
    ASSERT_EQ(left.liveObjects, 0u) << "GDI objects outlive the page in cycle " << cycle;
    ASSERT_EQ(left.children, 35u) << "cycle " << cycle;
    ASSERT_EQ(left.liveChildren, 0u) << "child windows outlive the page in cycle " << cycle;
    if (cycle == 19) settledHeap = HeapBytesInUse();
  }
  const std::size_t finishedHeap = HeapBytesInUse();
  std::printf("200 openings in %lu ms; heap in use after 20: %zu, after 200: %zu\n",
              GetTickCount() - start, settledHeap, finishedHeap);
  // A leak of one read-out text or one request per opening would show.
  EXPECT_LT(static_cast<long long>(finishedHeap) - static_cast<long long>(settledHeap), 32 << 10);
  EXPECT_EQ(TopLevelWindows().size(), windowsBefore + 1);
}

TEST_F(EchorinPageObject, TwoPagesRegisterAndAThirdIsRefused) {
  DirectPageSession first(ui, graph.filter.Get(), CLSID_EchorinPropertyPage, factory.Get(),
                          {20, 20});
  DirectPageSession second(ui, graph.filter.Get(), CLSID_EchorinPropertyPage, factory.Get(),
                           {480, 20});
  DirectPageSession third(ui, graph.filter.Get(), CLSID_EchorinPropertyPage, factory.Get(),
                          {20, 420});
  ASSERT_TRUE(first.Ok() && second.Ok() && third.Ok());
  const auto mixText = [](const DirectPageSession& s) {
    for (HWND child : ChildrenWithId(s.Page(), 1016)) {
      if (ClassOf(child) == "Static") return TextOf(child);
    }
    return std::string("(none)");
  };
  ASSERT_EQ(mixText(third), "0.0");

  // A host loads settings: the filter tells the registered pages.
  const EchorinBlock defaults = DefaultSettings();
  std::vector<int> fields(defaults.begin(), defaults.end());
  fields[kMix] = -100;
  const ComPtr<IPersistStream> persist = graph.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_HR(S_OK, persist->Load(StreamOf(Record(76, IID_IEchorinParameters, fields)).Get()));
  EXPECT_TRUE(WaitUntil([&] { return mixText(first) == "-10.0" && mixText(second) == "-10.0"; }));
  Settle(300);
  EXPECT_EQ(mixText(third), "0.0") << "the third page heard from the filter";
  // A window slot that is free again takes the next page that registers.
  first.Close();
  DirectPageSession fourth(ui, graph.filter.Get(), CLSID_EchorinPropertyPage, factory.Get(),
                           {480, 420});
  ASSERT_TRUE(fourth.Ok());
  fields[kMix] = -200;
  ASSERT_HR(S_OK, persist->Load(StreamOf(Record(76, IID_IEchorinParameters, fields)).Get()));
  EXPECT_TRUE(WaitUntil([&] { return mixText(fourth) == "-20.0"; }));
}

}  // namespace
}  // namespace velmora::wine_test
