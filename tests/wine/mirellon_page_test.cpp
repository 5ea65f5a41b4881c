// Mirellon's page in real windows on a private display, driven by mouse
// and keys: its curve's pixels against the portable drawing, range lamps,
// switches, faders and typed gains, the clip lamp from a running graph, the
// preset menu, and two hundred openings that leave nothing behind.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "effects/mirellon/mirellon_curve.h"
#include "effects/mirellon/mirellon_descriptor.h"
#include "effects/mirellon/mirellon_fields.h"
#include "effects/mirellon/mirellon_panel.h"
#include "effects/mirellon/win/mirellon_parameters.h"
#include "filter_graph.h"
#include "graph_assertions.h"
#include "gui/page_session.h"
#include "gui/person.h"
#include "gui/screenshots.h"
#include "gui/ui_thread.h"
#include "gui/windows_seen.h"
#include "memory_use.h"
#include "page/win/page_handles.h"
#include "stream_records.h"
#include "tools/win_ui/pixels.h"

namespace velmora::wine_test {
namespace {

using namespace mirellon;
using Block = std::array<std::int32_t, kFieldCount>;
using win_ui::BitmapPixels;
using win_ui::CaptureClient;
using win_ui::Pixels;

// Dereferences the lookup, so the "mirellon" spec must exist in the known modules.
const ModuleUnderTest& Module() {
  return ModuleUnderTest::For(*FindModuleSpec("mirellon"));
}

// The first program's values in field order; fields past those values stay zero.
Block Defaults() {
  Block block{};
  const auto& values = Descriptor().programs[0].values;
  std::copy(values.begin(), values.end(), block.begin());
  block[kHighShelfFreq] = 2000;  // as the field keeps it
  return block;
}

// Stereo float input at 44100 Hz, which the clip-lamp test's float noise needs.
GraphSetup FloatInput() {
  GraphSetup setup;
  setup.input = Float32(2, 44100);
  return setup;
}

class MirellonPageTest : public ::testing::Test {
 protected:
  // The graph is built and connected before the page opens on its filter, so the page reads live
  // parameters; the settle lets it paint before any capture. A failed ASSERT here skips the test
  // body.
  void SetUp() override {
    ASSERT_GRAPH(graph);
    ASSERT_HR(S_OK, graph.ConnectAll());
    ASSERT_HR(S_OK, Module().GetClassObject(CLSID_MirellonPropertyPage, IID_IClassFactory,
                                            factory.PutVoid()));
    session = std::make_unique<DirectPageSession>(ui, graph.filter.Get(),
                                                  CLSID_MirellonPropertyPage, factory.Get());
    ASSERT_TRUE(session->Ok()) << session->Error();
    page = session->Page();
    Settle(300);
  }
  // The graph stops first; the screenshot, named after the test, is taken while the page window
  // still exists, before the session closes it.
  void TearDown() override {
    graph.Stop();
    if (page != nullptr) {
      SaveScreenshot(page, std::string("mirellon-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    if (session) session->Close();
    session.reset();
  }

  Block Fields() {
    Block block{};
    graph.parameters->GetParameters(block.data());
    return block;
  }
  int Field(int field) { return Fields()[static_cast<std::size_t>(field)]; }
  // Polled, because a change made on the page reaches the filter through the UI thread in its own
  // time.
  bool WaitField(int field, int value) {
    return WaitUntil([&] { return Field(field) == value; });
  }
  // Page client coordinates to screen coordinates, for mouse input.
  POINT At(int x, int y) const { return person::OnScreen(page, x, y); }
  void ClickAt(int x, int y) {
    person::Click(At(x, y));
    Settle(150);
  }
  // Settings as a host applies them: through the filter's persistent stream.
  void Load(const Block& block) {
    // The fields are written into a stream record tagged with IID_IMirellonParameters and loaded;
    // the wait ends only when the filter reports exactly this block.
    const ComPtr<IPersistStream> persist = graph.filter.As<IPersistStream>(IID_IPersistStream);
    ASSERT_TRUE(persist);
    const std::vector<int> fields(block.begin(), block.end());
    ASSERT_HR(S_OK, persist->Load(StreamOf(Record(192, IID_IMirellonParameters, fields)).Get()));
    ASSERT_TRUE(WaitUntil([&] { return Fields() == block; }));
    Settle(250);
  }
  // Whether the page shows the module's bitmap at (x, y) now.
  bool Shows(int resource, int x, int y) {
    // The expected bitmap is loaded from the module's own resources as a DIB section so its pixels
    // can be read, deleted once copied, and matched against the page's client capture at (x, y); a
    // missing resource gives false.
    HMODULE module = GetModuleHandleW(Module().Path().c_str());
    auto* bitmap = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr) return false;
    const Pixels lamp = BitmapPixels(bitmap);
    DeleteObject(bitmap);
    return lamp.SameAs(CaptureClient(page), x, y);
  }
  // CurveDifference once the page has painted: a closed popup or a busy
  // machine leaves a region the page repaints in its own time. The last
  // difference seen, or empty.
  std::string SettledCurveDifference() {
    std::string difference;
    // Waits up to 3000 ms; assigning inside the lambda keeps the last difference seen for the
    // message.
    WaitUntil([&] { return (difference = CurveDifference()).empty(); }, 3000);
    return difference;
  }
  // The columns the page shows against the portable drawing of the fields'
  // curve; the first difference, or empty.
  std::string CurveDifference() {
    // The expected picture comes from the filter's current fields, drawn by the portable
    // ResponseCurve into a CurveStrip, then compared column by column over rows kCurveTop + 1 to
    // kCurveBottom.
    const Block block = Fields();
    auto curve = std::make_unique<ResponseCurve>();
    curve->Update(block.data());
    auto strip = std::make_unique<CurveStrip>();
    curve->Draw(*strip);
    const Pixels shown = CaptureClient(page);
    for (int i = 0; i < kCurvePoints; ++i) {
      for (int y = kCurveTop + 1; y <= kCurveBottom; ++y) {
        const page::Colour c = strip->At(i, y);
        // The first mismatch names the column, the curve's top y in it, the row and both colours
        // in hex, and the search stops there.
        if (shown.At(kCurveLeft + i, y) != win_ui::Rgb(c.red, c.green, c.blue)) {
          char text[128];
          std::snprintf(text, sizeof text, "column %d (y top %d) at y %d: shown %06x, drawn %02x%02x%02x",
                        i, curve->ColumnY(i), y, shown.At(kCurveLeft + i, y), c.red, c.green,
                        c.blue);
          return text;
        }
      }
    }
    return {};
  }

  // Members are destroyed in reverse order, so the session goes before the factory and graph, and
  // the UI thread last.
  UiThread ui;
  EffectGraph<IMirellonParameters> graph{Module(), FloatInput()};
  ComPtr<IClassFactory> factory;
  std::unique_ptr<DirectPageSession> session;
  HWND page = nullptr;
};

TEST_F(MirellonPageTest, TheCurveColumnsAreThePortableDrawing) {
  RECT client{};
  GetClientRect(page, &client);
  // The client size is 609 by 269, the size the object test below gives its host window.
  EXPECT_EQ(client.right, 609);
  EXPECT_EQ(client.bottom, 269);
  EXPECT_EQ(SettledCurveDifference(), "") << "flat";
  Block shaped = Defaults();
  shaped[kBand1Gain] = -200;
  shaped[kBand3Gain] = 240;
  shaped[kBand3Range] = 3;
  shaped[kBand3Freq] = 700;
  shaped[kBand5Gain] = 160;
  shaped[kBand5Width] = 4;
  shaped[kLowShelfGain] = 120;
  shaped[kHighShelfGain] = -240;
  shaped[kHighShelfRange] = 2;
  shaped[kHighShelfFreqScale] = 0;
  shaped[kHighShelfFreq] = 9000;
  // Applied through the filter's stream, so the page must follow a change made outside it.
  Load(shaped);
  EXPECT_EQ(SettledCurveDifference(), "") << "shaped";
  // Covered and shown again, it is drawn the same.
  InvalidateRect(page, nullptr, TRUE);
  Settle(200);
  EXPECT_EQ(SettledCurveDifference(), "") << "repainted";
}

TEST_F(MirellonPageTest, RegionsFadersAndTypedGainsThroughRealInput) {
  ClickAt(250 + 4, 176 + 3);  // band 1's "high"
  // Each click is followed by a wait on the filter's field, then by a check of the lamp bitmap the
  // page shows.
  EXPECT_TRUE(WaitField(kBand1Freq, 4001));
  EXPECT_TRUE(Shows(109, 250, 176));
  EXPECT_TRUE(Shows(132, 247, 241));
  ClickAt(247 - 26 + 6, 241 + 4);  // back to "low" with the large lamp
  EXPECT_TRUE(WaitField(kBand1Freq, 200));
  ClickAt(239, 257);  // band 1's switch
  EXPECT_TRUE(WaitField(kBand1On, 0));
  EXPECT_TRUE(Shows(129, 227, 252));
  ClickAt(227 + 1, 252 + 1);  // the switch's corner lies outside its circle
  Settle(100);
  // A direct read after a settle, not a wait, because the field is meant to stay unchanged.
  EXPECT_EQ(Field(kBand1On), 0);
  ClickAt(403 + 22 + 9, 75 + 4);  // band 4's "24"
  EXPECT_TRUE(WaitField(kBand4Range, 3));
  EXPECT_TRUE(Shows(116, 425, 75));
  // Band 4's gain thumb (value 0, position 240) dragged up by 30 pixels.
  const int thumbTop = 101 + page::ThumbOffset(240, {0, 480, true, 240}, 100, 21);
  // The drag starts 10 pixels below the thumb's top, where the portable ThumbOffset places it, and
  // ends 30 pixels higher.
  person::Drag(At(422, thumbTop + 10), At(422, thumbTop - 20));
  Settle(200);
  EXPECT_GT(Field(kBand4Gain), 100);
  EXPECT_EQ(SettledCurveDifference(), "") << "after the drag";
  // A gain typed into band 2's read-out raises its range.
  person::Click(At(288 + 13, 86 + 5));
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (popup = DialogWithChild(1044)) != nullptr; }));
  Settle(150);
  EXPECT_EQ(TextOf(GetDlgItem(popup, 1044)), "0.0");
  person::Type("10");
  person::Key(VK_RETURN);
  // Return closes the popup, and only then are the new range and gain checked on the filter.
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(popup); }));
  EXPECT_TRUE(WaitField(kBand2Range, 1));
  EXPECT_EQ(Field(kBand2Gain), 200);
  EXPECT_TRUE(Shows(119, 280 + 22, 63));
  EXPECT_EQ(SettledCurveDifference(), "") << "after the typed gain";
}

TEST_F(MirellonPageTest, TheClipLampFollowsARunningGraph) {
  Block loud = Defaults();
  // Output gain is raised so the 0.9-amplitude noise drives the output into clipping.
  loud[kOutputGain] = 60;
  ASSERT_HR(S_OK, graph.parameters->SetParameters(loud.data()));
  ASSERT_HR(S_OK, graph.Run());
  std::int64_t pushed = 0;
  // Each push is 4410 stereo frames, 0.1 s at 44100 Hz, as 2 × 4410 interleaved floats; start
  // times continue from `pushed`, and only the first push is flagged as a discontinuity.
  const auto push = [&] {
    const std::vector<float> samples = NoiseFloat(2 * 4410, 7, 0.9f);
    ASSERT_HR(S_OK, graph.PushFloat(samples, TimedSpec(pushed, 4410, 44100, pushed == 0)));
    pushed += 4410;
  };
  // An ASSERT inside the lambda returns only from the lambda, so ASSERT_NO_FATAL_FAILURE stops the
  // test when a push fails.
  ASSERT_NO_FATAL_FAILURE(push());
  ASSERT_TRUE(WaitUntil([&] { return Shows(127, 28, 250); })) << "the lamp did not light";
  // A click on the lamp must put it out.
  ClickAt(33, 256);
  EXPECT_TRUE(WaitUntil([&] { return !Shows(127, 28, 250); }, 1000)) << "a click left it lit";
  ASSERT_NO_FATAL_FAILURE(push());
  ASSERT_TRUE(WaitUntil([&] { return Shows(127, 28, 250); }));
  // The hold is timed from when the lamp is first seen lit: still lit after 2.5 s, out within 4 s
  // more, and the total between 3.5 and 6 s.
  const DWORD lit = GetTickCount();
  Settle(2500);
  EXPECT_TRUE(Shows(127, 28, 250)) << "out before four seconds";
  EXPECT_TRUE(WaitUntil([&] { return !Shows(127, 28, 250); }, 4000)) << "lit after 4 s";
  const DWORD out = GetTickCount() - lit;
  EXPECT_GE(out, 3500u);
  EXPECT_LE(out, 6000u);
}

TEST_F(MirellonPageTest, TheRightClickMenuOffersThePresets) {
  // The right button is released 30 pixels to the right of the menu, so no item is chosen and the
  // menu stays open to be read.
  person::RightPress(At(120, 245));  // on the plate, away from every control
  HWND shown = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (shown = ShownMenuWindow()) != nullptr; }));
  RECT menu{};
  GetWindowRect(shown, &menu);
  person::MoveTo({menu.right + 30, (menu.top + menu.bottom) / 2});
  person::RightRelease();
  Settle(100);
  HMENU items = MenuOf(shown);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(GetMenuItemCount(items), 3);
  std::array<std::string, 3> texts;
  for (int i = 0; i < 3; ++i) {
    char text[64] = {};
    GetMenuStringA(items, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    texts[static_cast<std::size_t>(i)] = text;
  }
  EXPECT_EQ(texts[0], "&Load Preset");
  EXPECT_EQ(texts[1], "&Save Preset");
  EXPECT_EQ(texts[2], "&Quick Load");
  // Escape closes the menu without choosing, and the wait confirms it has gone.
  person::Key(VK_ESCAPE);
  EXPECT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));
}

TEST(MirellonPageObject, TwoHundredOpeningsLeaveNoObjectWindowOrMemoryBehind) {
  UiThread ui;
  EffectGraph<IMirellonParameters> graph{Module()};
  ASSERT_GRAPH(graph);
  ASSERT_HR(S_OK, graph.ConnectAll());
  ComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, Module().GetClassObject(CLSID_MirellonPropertyPage, IID_IClassFactory,
                                          factory.PutVoid()));
  // One host window of the page's size holds every opening, so only the page's own windows come
  // and go.
  const HostWindow host(ui, {40, 40}, {609, 269});
  std::size_t settledHeap = 0;
  for (int cycle = 0; cycle < 200; ++cycle) {
    // Declared outside the session's scope, so the page object's record of what it made can be
    // read after the session closes.
    ComPtr<IPageHandles> handles;
    {
      DirectPageSession session(ui, graph.filter.Get(), CLSID_MirellonPropertyPage, factory.Get(),
                                {}, host.Handle());
      ASSERT_TRUE(session.Ok()) << session.Error() << " in cycle " << cycle;
      ASSERT_HR(S_OK, session.PageObject()->QueryInterface(IID_IPageHandles, handles.PutVoid()));
      session.Close();
    }
    UINT count = 0;
    // The first call gets the count, the second fills a vector of that size.
    handles->GetObjectsMade(nullptr, 0, &count);
    std::vector<HGDIOBJ> objects(count);
    handles->GetObjectsMade(objects.data(), count, &count);
    // 20 bitmaps, two brushes, the font and the knob pen.
    ASSERT_EQ(objects.size(), 24u) << "cycle " << cycle;
    // Each object the page made must be deleted, so GetObjectType gives 0.
    for (HGDIOBJ object : objects) ASSERT_EQ(GetObjectType(object), 0u) << "cycle " << cycle;
    handles->GetChildrenMade(nullptr, 0, &count);
    std::vector<HWND> children(count);
    handles->GetChildrenMade(children.data(), count, &count);
    // 24 trackbars, 20 read-outs and every lamp area.
    ASSERT_EQ(children.size(), 44u + PanelLayout().lamps.size()) << "cycle " << cycle;
    // Each child window the page made must be destroyed by the time the session has closed.
    for (HWND child : children) ASSERT_FALSE(IsWindow(child)) << "cycle " << cycle;
    // The heap baseline is taken after 20 openings; the remaining 180 may add less than 32 KiB.
    if (cycle == 19) settledHeap = HeapBytesInUse();
  }
  const std::size_t finishedHeap = HeapBytesInUse();
  std::printf("heap in use after 20 openings: %zu, after 200: %zu\n", settledHeap, finishedHeap);
  EXPECT_LT(static_cast<long long>(finishedHeap) - static_cast<long long>(settledHeap), 32 << 10);
}

}  // namespace
}  // namespace velmora::wine_test
