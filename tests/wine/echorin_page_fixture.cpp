/*
 * Support for the Echorin property-page tests. A global test environment registers the module's
 * server once before any test and unregisters it at the end. Each page test's SetUp then connects
 * the graph and opens the page in a property frame, and its TearDown saves a screenshot and closes
 * the frame. The helpers find controls and lamps in the panel layout and work out where a fader
 * thumb sits for a field's value. They tell what the page shows by comparing screen captures,
 * pixel by pixel, with the module's own bitmaps.
 */
#include "echorin_page_fixture.h"

#include <cstdlib>

#include "effects/echorin/echorin_descriptor.h"
#include "page/fader.h"
#include "stream_records.h"
#include "tools/dshow_kit/module_files.h"

namespace velmora::wine_test {

namespace {
// Set by the environment before any test and read by each page test, which fails at once if
// registration did not succeed.
bool registered = false;
// Registered once for the whole program, before the first test.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RegisteredEchorin);
}  // namespace

void RegisteredEchorin::SetUp() {
  registered = SUCCEEDED(EchorinModule::Instance().RegisterServer());
}
void RegisteredEchorin::TearDown() {
  EchorinModule::Instance().UnregisterServer();
}
bool RegisteredEchorin::Registered() {
  return registered;
}


void SaveScreenScreenshot(HWND window, const std::string& name) {
  RECT area{};
  const std::wstring path = ScreenshotPath(name);
  // Does nothing when there is no screenshot path, no window or no window rectangle.
  if (path.empty() || window == nullptr || !GetWindowRect(window, &area)) return;
  SavePng(CaptureScreen(area), path);
}

void EchorinPageTest::SetUp() {
  ASSERT_TRUE(RegisteredEchorin::Registered()) << "the module could not be registered";
  ASSERT_GRAPH(graph);
  ASSERT_HR(S_OK, graph.ConnectAll());
  // The frame is opened only after both pins are connected.
  frame = std::make_unique<PropertyFrameSession>(ui, graph.filter.Get(), L"Echorin");
  ASSERT_TRUE(frame->WaitOpen()) << "no page in the property frame (" << Hex(frame->Result())
                                 << ")";
  page = frame->Page();
  // Let the frame show the page fully before the user acts.
  Settle(300);
}

void EchorinPageTest::TearDown() {
  if (page != nullptr) {
    // The screenshot is named after the current test.
    SaveScreenshot(page, std::string("echorin-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  if (frame) {
    EXPECT_TRUE(frame->Close()) << "the frame did not close";
  }
  // Reset even when Close fails, so the next test starts without a frame.
  frame.reset();
}

HBITMAP EchorinPageTest::ModuleBitmap(int resource) {
  HMODULE module = GetModuleHandleW(EchorinModule::Instance().Path().c_str());
  // The bitmap is loaded as a DIB section from the module; callers delete it.
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// True when the module's bitmap matches the page's client area at (x, y); false when the bitmap
// cannot be loaded.
bool EchorinPageTest::Shows(int resource, int x, int y) {
  HBITMAP bitmap = ModuleBitmap(resource);
  if (bitmap == nullptr) return false;
  const Pixels lamp = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  return lamp.SameAs(CaptureClient(page), x, y);
}

std::string EchorinPageTest::ReadoutText(int id) {
  for (HWND child : ChildrenWithId(page, id)) {
    // The first Static child with this id holds the text; "(none)" when there is no such child.
    if (ClassOf(child) == "Static") return TextOf(child);
  }
  return "(none)";
}

void EchorinPageTest::LoadSettings(const EchorinBlock& block) {
  const ComPtr<IPersistStream> persist = graph.filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  const std::vector<int> fields(block.begin(), block.end());
  // Loads the values through the filter's persistent stream, as a saved record would be loaded,
  // then waits until the parameter interface reports them.
  ASSERT_HR(S_OK, persist->Load(StreamOf(Record(76, IID_IEchorinParameters, fields)).Get()));
  ASSERT_TRUE(WaitUntil([&] { return ReadBlock(graph.parameters.Get()) == block; }));
  // The reload notification reaches the page through its queue.
  Settle(200);
}

EchorinBlock DefaultSettings() {
  EchorinBlock block{};
  // Program 0's values are the default settings.
  const auto& values = echorin::Descriptor().programs[0].values;
  std::copy(values.begin(), values.end(), block.begin());
  return block;
}

const page::ControlSpec& EchorinPageTest::Control(int id) {
  for (const page::ControlSpec& c : echorin::PanelLayout().controls) {
    if (c.id == id) return c;
  }
  // Throws when the id is not in the layout.
  throw std::runtime_error("no control " + std::to_string(id));
}

const page::LampSpec& EchorinPageTest::Lamp(int id, int nth) {
  for (const page::LampSpec& lamp : echorin::PanelLayout().lamps) {
    // Counts down nth over lamps sharing an id, so nth = 1 returns the second such lamp.
    if (lamp.id == id && nth-- == 0) return lamp;
  }
  throw std::runtime_error("no lamp " + std::to_string(id));
}

POINT EchorinPageTest::LampCentre(int id, int nth) const {
  const page::Rect& a = Lamp(id, nth).area;
  return At(a.x + a.width / 2, a.y + a.height / 2);
}

namespace {

struct ThumbPlace {
  int resource;
  int x, y, width, height;
};

// The thumb is 17 x 26 on a vertical fader and 26 x 18 on a horizontal one; it is offset along the
// fader's length from the position the mapping gives for the value.
ThumbPlace PlaceOfThumb(const page::ControlSpec& c, int value) {
  const page::PanelLayout& layout = echorin::PanelLayout();
  const page::ThumbSpec& thumb = layout.thumbs[static_cast<std::size_t>(c.thumb)];
  const int resource = layout.bitmaps[static_cast<std::size_t>(thumb.bitmap)].resource;
  const bool vertical = thumb.vertical;
  const int width = vertical ? 17 : 26;
  const int height = vertical ? 26 : 18;
  const int length = vertical ? c.place.height : c.place.width;
  const int offset =
      page::ThumbOffset(c.mapping.Position(value), c.mapping, length, vertical ? height : width);
  return vertical ? ThumbPlace{resource, c.place.x, c.place.y + offset, width, height}
                  : ThumbPlace{resource, c.place.x + offset, c.place.y, width, height};
}

}  // namespace

POINT EchorinPageTest::ThumbCentre(int faderId) {
  const page::ControlSpec& c = Control(faderId);
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  return At(t.x + t.width / 2, t.y + t.height / 2);
}

bool EchorinPageTest::ThumbShown(int faderId) {
  const page::ControlSpec& c = Control(faderId);
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  HBITMAP bitmap = ModuleBitmap(t.resource);
  if (bitmap == nullptr) return false;
  const Pixels thumb = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  // The control cuts off what of the thumb lies outside it.
  const Pixels shown = CaptureClient(page);
  // Only the part of the thumb inside the control's rectangle is compared.
  for (int y = t.y; y < t.y + t.height && y < c.place.Bottom(); ++y) {
    for (int x = t.x; x < t.x + t.width && x < c.place.Right(); ++x) {
      if (shown.At(x, y) != thumb.At(x - t.x, y - t.y)) return false;
    }
  }
  return true;
}

bool EchorinPageTest::LampShown(int id, bool lit, int nth) {
  const page::LampSpec& lamp = Lamp(id, nth);
  const page::PanelLayout& layout = echorin::PanelLayout();
  if (lit) {
    return Shows(layout.bitmaps[static_cast<std::size_t>(lamp.bitmap)].resource, lamp.area.x,
                 lamp.area.y);
  }
  // An unlit lamp shows the layout's first bitmap at the same coordinates across the lamp's whole
  // area.
  HBITMAP background = ModuleBitmap(layout.bitmaps[0].resource);
  const Pixels plate = BitmapPixels(background);
  DeleteObject(background);
  const Pixels shown = CaptureClient(page);
  for (int y = lamp.area.y; y < lamp.area.Bottom(); ++y) {
    for (int x = lamp.area.x; x < lamp.area.Right(); ++x) {
      if (shown.At(x, y) != plate.At(x, y)) return false;
    }
  }
  return true;
}

}  // namespace velmora::wine_test
