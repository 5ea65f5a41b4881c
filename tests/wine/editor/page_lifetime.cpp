/*
 * Checks that repeatedly opening and closing one of the module's property pages leaves nothing
 * behind: no windows, no new GDI slots, no heap growth beyond a small allowance, no window class
 * and no module lock. Each cycle runs on the UI thread. A fresh page from the one factory is bound
 * to the one shared filter, then activated into a popup host. The editor is painted and sent a
 * timer tick, the page is deactivated, and finally it is unbound. Warm-up cycles run before any
 * baseline is taken.
 */
#include "page_lifetime.h"

#include <gtest/gtest.h>
#include <ocidl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "shell/com_ptr.h"
#include "gui/ui_thread.h"
#include "memory_use.h"

namespace velmora::wine_test {

void ExpectPageCyclesLeaveNothing(const ModuleUnderTest& module, HMODULE handle,
                                  REFCLSID pageClass) {
  UiThread ui;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.GetClassObject(pageClass, IID_IClassFactory, factory.PutVoid()),
            S_OK);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(module.CreateFilter(filter.Put()), S_OK);
  HWND top = nullptr;
  ui.Call([&] {
    top = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 40, 40, 680, 160, nullptr,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
  });
  ASSERT_NE(top, nullptr);

  std::vector<HWND> editors;
  auto cycle = [&](bool reactivate) {
    ui.Call([&] {
      ComPtr<IPropertyPage> page;
      ASSERT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()), S_OK);
      IUnknown* objects[] = {filter.Get()};
      ASSERT_EQ(page->SetObjects(1, objects), S_OK);
      const RECT place{5, 5, 655, 140};
      for (int round = 0; round < (reactivate ? 2 : 1); ++round) {
        ASSERT_EQ(page->Activate(top, &place, FALSE), S_OK);
        // The editor is found by its class under the host, and it is kept so the test can later
        // check that every one was destroyed.
        HWND editor = FindWindowExA(top, nullptr, "EditorWindowClass", nullptr);
        ASSERT_NE(editor, nullptr);
        editors.push_back(editor);
        // A paint and its blit, and a timer tick with its meter read.
        RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageA(editor, WM_TIMER, 1, 0);
        ASSERT_EQ(page->Deactivate(), S_OK);
      }
      // Unbinding the filter happens here, while the page is still alive; the page itself is
      // released when its ComPtr leaves the lambda.
      ASSERT_EQ(page->SetObjects(0, nullptr), S_OK);
    });
  };

  // The first rounds make what lives as long as the module.
  for (int i = 0; i < 5; ++i) cycle(false);
  // Baselines are taken after warm-up, so allocations that last as long as the module are not
  // counted.
  const SIZE_T heapBefore = HeapBytesInUse();
  const unsigned slotsBefore = HighestSlotOfNewGdiObjects();
  const int windowsBefore = TopLevelWindowsOfThisProcess();
  const DWORD start = GetTickCount();
  // Every tenth cycle (i = 0, 10, …, 190: 20 of them) activates the same page twice, so 220
  // editors come from this loop.
  for (int i = 0; i < 200; ++i) cycle(i % 10 == 0);
  const DWORD took = GetTickCount() - start;
  std::printf("200 page cycles took %lu ms\n", static_cast<unsigned long>(took));

  for (HWND editor : editors) EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(TopLevelWindowsOfThisProcess(), windowsBefore);
  // Wine's own threads may take a slot or two meanwhile; an object left
  // behind by any kind of cycle shows at least once in each of the 20
  // reactivating ones.
  constexpr unsigned kSlack = 10;
  EXPECT_LT(HighestSlotOfNewGdiObjects(), slotsBefore + kSlack) << "GDI objects were left behind";
  const SIZE_T heapAfter = HeapBytesInUse();
  // The heap may grow by at most 16 KiB over 200 cycles.
  EXPECT_LT(heapAfter, heapBefore + 16 * 1024)
      << "heap grew from " << heapBefore << " to " << heapAfter << " bytes";
  WNDCLASSA type{};
  EXPECT_FALSE(GetClassInfoA(handle, "EditorWindowClass", &type))
      << "the class goes with the last window";

  ui.Call([&] { DestroyWindow(top); });
  // Both references are dropped first, because a filter or factory still held keeps CanUnloadNow
  // from returning S_OK.
  filter.Reset();
  factory.Reset();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

}  // namespace velmora::wine_test
