// Tavelin's page over time: many opens and closes leave no window, menu,
// GDI object or heap memory behind, and a fader moved while a graph
// streams changes the output from the next block on.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "compressor_traits.h"
#include "effects/tavelin/tavelin_fields.h"
#include "effects/tavelin/tavelin_layout.h"
#include "effects/tavelin/win/tavelin_ids.h"
#include "gui_input.h"
#include "tavelin_page_fixture.h"
#include "tavelin_streaming.h"
#include "windows_seen.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = tavelin::layout;
using namespace tavelin;

// Bytes in use on every heap of the process.
SIZE_T HeapBytesInUse() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  SIZE_T busy = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return busy;
}

// The highest GDI handle slot that many new objects take: GetGuiResources
// counts nothing under Wine, but a leaked object keeps its slot, so after
// leaks the same number of new objects reaches higher.
unsigned HighestSlotOfNewObjects() {
  std::vector<HGDIOBJ> objects;
  unsigned highest = 0;
  for (int i = 0; i < 3000; ++i) {
    HGDIOBJ brush = CreateSolidBrush(RGB(i % 256, 0, 0));
    if (brush == nullptr) break;
    objects.push_back(brush);
    highest = std::max(highest, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(brush) & 0xFFFF));
  }
  for (HGDIOBJ brush : objects) DeleteObject(brush);
  for (HGDIOBJ brush : objects) EXPECT_EQ(GetObjectType(brush), 0u);
  return highest;
}

int TopLevelWindowsOfThisProcess() {
  int count = 0;
  EnumWindows(
      [](HWND window, LPARAM counted) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId()) ++*reinterpret_cast<int*>(counted);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count;
}

TEST(TavelinPageLifetime, TwoHundredOpensAndClosesLeaveNothingBehind) {
  const TavelinCopy& copy = Tavelin();
  ASSERT_TRUE(copy.error.empty()) << copy.error;
  gui::UiThread ui;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(copy.module->GetClassObject(CLSID_TavelinPropertyPage, IID_IClassFactory,
                                        factory.PutVoid()),
            S_OK);
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(copy.module->CreateFilter(filter.Put()), S_OK);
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
        HWND editor = FindWindowExA(top, nullptr, "EditorWindowClass", nullptr);
        ASSERT_NE(editor, nullptr);
        editors.push_back(editor);
        // A paint and its blit, and a timer tick with its meter read.
        RedrawWindow(editor, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SendMessageA(editor, WM_TIMER, 1, 0);
        ASSERT_EQ(page->Deactivate(), S_OK);
      }
      ASSERT_EQ(page->SetObjects(0, nullptr), S_OK);
    });
  };

  // The first rounds make what lives as long as the module.
  for (int i = 0; i < 5; ++i) cycle(false);
  const SIZE_T heapBefore = HeapBytesInUse();
  const unsigned slotsBefore = HighestSlotOfNewObjects();
  const int windowsBefore = TopLevelWindowsOfThisProcess();
  const DWORD start = GetTickCount();
  for (int i = 0; i < 200; ++i) cycle(i % 10 == 0);
  const DWORD took = GetTickCount() - start;
  std::printf("200 page cycles took %lu ms\n", static_cast<unsigned long>(took));

  for (HWND editor : editors) EXPECT_FALSE(IsWindow(editor));
  EXPECT_EQ(TopLevelWindowsOfThisProcess(), windowsBefore);
  // Wine's own threads may take a slot or two meanwhile; an object left
  // behind by any kind of cycle shows at least once in each of the 20
  // reactivating ones.
  constexpr unsigned kSlack = 10;
  EXPECT_LT(HighestSlotOfNewObjects(), slotsBefore + kSlack) << "GDI objects were left behind";
  const SIZE_T heapAfter = HeapBytesInUse();
  EXPECT_LT(heapAfter, heapBefore + 16 * 1024)
      << "heap grew from " << heapBefore << " to " << heapAfter << " bytes";
  WNDCLASSA type{};
  EXPECT_FALSE(GetClassInfoA(copy.handle, "EditorWindowClass", &type))
      << "the class goes with the last window";

  ui.Call([&] { DestroyWindow(top); });
  filter.Reset();
  factory.Reset();
  EXPECT_EQ(copy.module->CanUnloadNow(), S_OK);
}

TEST(TavelinPageLifetime, ShownMenusAreDestroyed) {
  gui::UiThread ui;
  TavelinPageSession page(ui);
  ASSERT_TRUE(page.Ok()) << page.Error();
  std::vector<HMENU> menus;
  for (int i = 0; i < 3; ++i) {
    gui::MoveTo(page.At(10, 10));
    gui::RightDown();
    gui::RightUp();
    ASSERT_TRUE(gui::PumpUntil([] { return !gui::MenuWindows().empty(); }));
    menus.push_back(gui::MenuOf(gui::MenuWindows().front()));
    gui::Key(VK_ESCAPE);
    ASSERT_TRUE(gui::PumpUntil([] { return gui::MenuWindows().empty(); }));
  }
  for (HMENU menu : menus) EXPECT_FALSE(IsMenu(menu));
}

TEST(TavelinPageStreaming, AFaderMovedWhileTheGraphStreamsActsFromTheNextBlock) {
  const std::vector<Setting> settings = {{kThreshold, -1800}, {kRatio, 400}, {kKnee, kKneeHard}};
  StreamingTavelin run(settings);
  ASSERT_TRUE(run.Error().empty()) << run.Error();
  EffectGraph<ITavelinParameters>& g = run.Graph();
  TavelinPageSession& page = run.Page();

  constexpr int kFrames = 2048;
  constexpr int kBlocks = 8;
  constexpr int kChangeAfter = 4;
  std::vector<std::vector<float>> blocks;
  for (int b = 0; b < kBlocks; ++b)
    blocks.push_back(NoiseFloat(kFrames * 2, 100 + static_cast<std::uint32_t>(b), 0.9f));

  for (int b = 0; b < kChangeAfter; ++b)
    ASSERT_HR(S_OK, g.PushFloat(blocks[b], TimedSpec(b * kFrames, kFrames, 44100, b == 0)));
  // A click on the OUT fader, three quarters of the way to its right end.
  const int before = page.Value(kOutputGain);
  const lay::FaderPlace& out = lay::kFaders[2];
  ASSERT_EQ(out.parameter, kOutputGain);
  gui::Click(page.At(out.rect.left + 4 + (out.rect.width - 9) * 3 / 4, out.rect.top + 7));
  const int after = page.Value(kOutputGain);
  ASSERT_NE(after, before);
  for (int b = kChangeAfter; b < kBlocks; ++b)
    ASSERT_HR(S_OK, g.PushFloat(blocks[b], TimedSpec(b * kFrames, kFrames, 44100)));
  const std::vector<float> output = g.OutputFloat();

  Reference<TavelinTraits> reference(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  std::vector<float> expected;
  for (int b = 0; b < kBlocks; ++b) {
    if (b == kChangeAfter) reference.Set(kOutputGain, after);
    const std::vector<float> done = reference.Float(blocks[b], b == 0);
    expected.insert(expected.end(), done.begin(), done.end());
  }
  EXPECT_TRUE(SameSamples(expected, output));
  // And the change is heard: the last blocks differ from the old setting.
  Reference<TavelinTraits> unchanged(settings, WAVE_FORMAT_IEEE_FLOAT, 2, 44100);
  std::vector<float> old;
  for (int b = 0; b < kBlocks; ++b) {
    const std::vector<float> done = unchanged.Float(blocks[b], b == 0);
    old.insert(old.end(), done.begin(), done.end());
  }
  const std::size_t boundary = static_cast<std::size_t>(kChangeAfter) * kFrames * 2;
  EXPECT_TRUE(std::equal(old.begin(), old.begin() + boundary, output.begin()));
  EXPECT_FALSE(std::equal(old.begin() + boundary, old.end(), output.begin() + boundary));
  page.Close();
  ASSERT_HR(S_OK, g.Stop());
}

}  // namespace
}  // namespace velmora::wine_test
