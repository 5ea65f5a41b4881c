/*
 * Prepares Hallmere's page for the GUI tests and reads it back. A global gtest environment
 * registers the module once. Each test's SetUp then connects the graph, opens the property frame
 * on the UI thread and keeps the page's window. Helpers compare what the screen shows with the
 * module's own bitmaps, placed by the panel layout, and read the filter's parameters to see what
 * the user's actions did. TearDown clears what a failed test left open, saves a screenshot and
 * closes the frame.
 */
#include "hallmere_page_fixture.h"

#include <cstdio>
#include <stdexcept>

#include "effects/hallmere/hallmere_descriptor.h"
#include "page/fader.h"
#include "stream_records.h"

namespace velmora::wine_test {

namespace {

// Set by the environment before any test runs and checked by each test's SetUp, so a failed
// registration fails each test with a clear message instead of a frame that finds no page.
bool registered = false;

// The registered module, for the frame creates pages through COM.
class RegisteredHallmere : public ::testing::Environment {
 public:
  void SetUp() override { registered = SUCCEEDED(HallmereModule().RegisterServer()); }
  void TearDown() override { HallmereModule().UnregisterServer(); }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RegisteredHallmere);

struct ThumbPlace {
  const char* bitmap;
  int x, y, width, height;
};

// "track" 12 x 28 on the vertical faders, "track2" 27 x 15 on the others.
ThumbPlace PlaceOfThumb(const page::ControlSpec& c, int value) {
  const bool vertical = c.kind == page::ControlKind::kVerticalFader;
  const int width = vertical ? 12 : 27;
  const int height = vertical ? 28 : 15;
  const int length = vertical ? c.place.height : c.place.width;
  // The offset comes from the field value's mapped position along the track, less the thumb's own
  // length. It moves y on a vertical fader and x on the others.
  const int offset =
      page::ThumbOffset(c.mapping.Position(value), c.mapping, length, vertical ? height : width);
  return vertical ? ThumbPlace{"track", c.place.x, c.place.y + offset, width, height}
                  : ThumbPlace{"track2", c.place.x + offset, c.place.y, width, height};
}

// The sizes of the frames' children, for a frame whose page was not found.
std::string ChildSizes() {
  std::string sizes;
  for (HWND window : TopLevelWindows("#32770")) {
    EnumChildWindows(
        window,
        [](HWND child, LPARAM data) -> BOOL {
          RECT r{};
          GetClientRect(child, &r);
          char line[96] = {};
          snprintf(line, sizeof line, " %s:%ldx%ld", ClassOf(child).c_str(), r.right, r.bottom);
          reinterpret_cast<std::string*>(data)->append(line);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&sizes));
  }
  return sizes;
}

}  // namespace

const ModuleUnderTest& HallmereModule() {
  return ModuleUnderTest::For(*FindModuleSpec("hallmere"));
}

// The block starts zeroed, so any fields past the program's values stay 0; the program index is
// not checked here.
HallmereBlock ProgramSettings(std::size_t program) {
  HallmereBlock block{};
  const auto& values = hallmere::Descriptor().programs[program].values;
  std::copy(values.begin(), values.end(), block.begin());
  return block;
}

Pixels HallmereBitmap(const char* name) {
  // The module must already be loaded in this process. An image that cannot be loaded gives empty
  // Pixels, which callers detect by a width of 0.
  HMODULE module = GetModuleHandleW(HallmereModule().Path().c_str());
  auto* bitmap =
      static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (bitmap == nullptr) return {};
  Pixels pixels = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  return pixels;
}

void SaveScreenScreenshot(HWND window, const std::string& name) {
  RECT area{};
  // Captures the screen area rather than the window, so popups in front of it are saved too.
  // Nothing is saved when ScreenshotPath gives no path or the window is gone.
  const std::wstring path = ScreenshotPath(name);
  if (path.empty() || window == nullptr || !GetWindowRect(window, &area)) return;
  win_ui::SavePng(CaptureScreen(area), path);
}

void HallmerePageTest::SetUp() {
  ASSERT_TRUE(registered) << "the module could not be registered";
  ASSERT_GRAPH(graph);
  ASSERT_HR(S_OK, graph.ConnectAll());
  // The frame lives on the UI thread. The page's window is taken only after WaitOpen, and the
  // short settle lets it paint before the first capture.
  frame = std::make_unique<PropertyFrameSession>(ui, graph.filter.Get(), L"Hallmere");
  ASSERT_TRUE(frame->WaitOpen()) << "no page in the property frame (" << Hex(frame->Result())
                                 << "); children:" << ChildSizes();
  page = frame->Page();
  Settle(300);
}

void HallmerePageTest::TearDown() {
  if (page != nullptr) {
    // Clears menus and boxes before the screenshot, so the saved picture shows the page. The frame
    // is reset even when Close fails, so the next test starts without it.
    DismissLeftovers();
    SaveScreenshot(page, std::string("hallmere-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  if (frame) {
    EXPECT_TRUE(frame->Close()) << "the frame did not close";
  }
  frame.reset();
}

std::string HallmerePageTest::ReadoutText(int id) {
  // Ids may repeat on a page, so only the static control with this id counts. "(none)" makes a
  // failed expectation readable.
  for (HWND child : ChildrenWithId(page, id)) {
    if (ClassOf(child) == "Static") return TextOf(child);
  }
  return "(none)";
}

// The block goes to the filter as a host would send it, in a record inside a stream. The wait ends
// only when the filter reports exactly this block, and the settle gives the page time to redraw.
void HallmerePageTest::LoadSettings(const HallmereBlock& block) {
  const ComPtr<IPersistStream> persist = graph.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  const std::vector<int> fields(block.begin(), block.end());
  ASSERT_HR(S_OK, persist->Load(StreamOf(Record(60, IID_IHallmereParameters, fields)).Get()));
  ASSERT_TRUE(WaitUntil([&] { return ReadBlock(graph.parameters.Get()) == block; }));
  Settle(200);
}

const page::ControlSpec& HallmerePageTest::Control(int id) {
  for (const page::ControlSpec& c : hallmere::PanelLayout().controls) {
    if (c.id == id) return c;
  }
  throw std::runtime_error("no control " + std::to_string(id));
}

const page::LampSpec& HallmerePageTest::Lamp(int id) {
  for (const page::LampSpec& lamp : hallmere::PanelLayout().lamps) {
    if (lamp.id == id) return lamp;
  }
  throw std::runtime_error("no switch " + std::to_string(id));
}

POINT HallmerePageTest::LampCentre(int id) const {
  const page::Rect& a = Lamp(id).area;
  return At(a.x + a.width / 2, a.y + a.height / 2);
}

POINT HallmerePageTest::ThumbCentre(int faderId) {
  const page::ControlSpec& c = Control(faderId);
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  return At(t.x + t.width / 2, t.y + t.height / 2);
}

// Every pixel of the thumb's rectangle, clipped to the fader's place, must match the thumb bitmap.
// A bitmap that cannot be loaded counts as not shown.
bool HallmerePageTest::ThumbShown(int faderId) {
  const page::ControlSpec& c = Control(faderId);
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  const Pixels thumb = HallmereBitmap(t.bitmap);
  if (thumb.width == 0) return false;
  const Pixels shown = CaptureClient(page);
  for (int y = t.y; y < t.y + t.height && y < c.place.Bottom(); ++y) {
    for (int x = t.x; x < t.x + t.width && x < c.place.Right(); ++x) {
      if (shown.At(x, y) != thumb.At(x - t.x, y - t.y)) return false;
    }
  }
  return true;
}

// A lit switch must show its bitmap at the area's top-left corner. An unlit one must show, pixel
// for pixel, the background bitmap at the same page coordinates, since the background is drawn
// from the page's origin.
bool HallmerePageTest::SwitchShown(int id, bool lit) {
  const page::LampSpec& lamp = Lamp(id);
  const page::PanelLayout& layout = hallmere::PanelLayout();
  const Pixels shown = CaptureClient(page);
  if (lit) {
    const Pixels bitmap =
        HallmereBitmap(layout.bitmaps[static_cast<std::size_t>(lamp.bitmap)].resourceName);
    return bitmap.width != 0 && bitmap.SameAs(shown, lamp.area.x, lamp.area.y);
  }
  const Pixels plate = HallmereBitmap("backgroud");
  for (int y = lamp.area.y; y < lamp.area.Bottom(); ++y) {
    for (int x = lamp.area.x; x < lamp.area.Right(); ++x) {
      if (shown.At(x, y) != plate.At(x, y)) return false;
    }
  }
  return true;
}

}  // namespace velmora::wine_test
