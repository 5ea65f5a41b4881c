// Hallmere's page object through its COM interface, as a host with a frame
// of its own uses it: opened and closed two hundred times, some of them
// with the redraw after a popup still pending, with every GDI object and
// child window gone and no heap growth.
#include <gtest/gtest.h>

#include <cstdio>

#include "gui/page_moves.h"
#include "hallmere_page_fixture.h"
#include "memory_use.h"

namespace velmora::wine_test {
namespace {

TEST(HallmerePageObject, TwoHundredOpeningsLeaveNoObjectWindowOrMemoryBehind) {
  UiThread ui;
  HallmereGraph graph{HallmereModule()};
  ASSERT_GRAPH(graph);
  ASSERT_HR(S_OK, graph.ConnectAll());
  ComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, HallmereModule().GetClassObject(CLSID_HallmerePropertyPage, IID_IClassFactory,
                                                  factory.PutVoid()));
  const std::size_t windowsBefore = TopLevelWindows().size();
  const HostWindow host(ui, {40, 40}, {614, 136});
  std::size_t settledHeap = 0;
  const DWORD start = GetTickCount();
  for (int cycle = 0; cycle < 200; ++cycle) {
    ComPtr<IPageHandles> handles;
    {
      DirectPageSession session(ui, graph.filter.Get(), CLSID_HallmerePropertyPage,
                                factory.Get(), {}, host.Handle());
      ASSERT_TRUE(session.Ok()) << session.Error() << " in cycle " << cycle;
      ASSERT_HR(S_OK, session.PageObject()->QueryInterface(IID_IPageHandles, handles.PutVoid()));
      if (cycle % 50 == 0) {
        // The preset menu opened and left: its redraw is due in a second,
        // after the window is gone.
        ASSERT_NE(OpenPageMenu(session.Page(), 300, 128), nullptr) << "cycle " << cycle;
        person::Key(VK_ESCAPE);
        ASSERT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));
      }
      session.Close();
    }
    const PageLeftovers left = LeftoversOf(handles.Get());
    // 9 bitmaps, two brushes, the font and two pens; 8 trackbars, 7
    // read-outs and 7 switch and plate areas.
    ASSERT_EQ(left.objects, 14u) << "cycle " << cycle;
    ASSERT_EQ(left.liveObjects, 0u) << "GDI objects outlive the page in cycle " << cycle;
    ASSERT_EQ(left.children, 22u) << "cycle " << cycle;
    ASSERT_EQ(left.liveChildren, 0u) << "child windows outlive the page in cycle " << cycle;
    if (cycle == 19) settledHeap = HeapBytesInUse();
  }
  Settle(1200);  // any redraw still due would fire now
  const std::size_t finishedHeap = HeapBytesInUse();
  std::printf("200 openings in %lu ms; heap in use after 20: %zu, after 200: %zu\n",
              GetTickCount() - start, settledHeap, finishedHeap);
  EXPECT_LT(static_cast<long long>(finishedHeap) - static_cast<long long>(settledHeap), 32 << 10);
  EXPECT_EQ(TopLevelWindows().size(), windowsBefore + 1);
}

}  // namespace
}  // namespace velmora::wine_test
