/*
 * Registers the Swirlen module for the whole test program and gives page tests a fixture that
 * builds a connected graph, opens the filter's page in the platform's property frame and finds the
 * page window. SetUp requires the registration, then builds the graph, then the frame; TearDown
 * saves a screenshot, closes the frame, and only then stops and frees the graph. Helpers read the
 * filter's parameters back, load settings through the filter's persistent stream, and compare the
 * captured page with module bitmaps at the places the panel layout gives for thumbs and lamps.
 */
#include "swirlen_page_fixture.h"

#include "effects/swirlen/swirlen_descriptor.h"
#include "graph_assertions.h"
#include "page/fader.h"
#include "stream_records.h"

namespace velmora::wine_test {

namespace {

// Set by the environment's SetUp before any test runs; every page test's SetUp asserts on it.
bool registered = false;

// The frame creates pages through COM: the module is registered for the
// whole program.
class RegisteredSwirlen : public ::testing::Environment {
 public:
  void SetUp() override { registered = SUCCEEDED(SwirlenModule().RegisterServer()); }
  void TearDown() override { SwirlenModule().UnregisterServer(); }
};
// Namespace-scope initialisation hands the environment to the test framework, which owns it and
// runs SetUp and TearDown once around all the tests.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new RegisteredSwirlen);

struct ThumbPlace {
  const char* name;
  int x, y, width, height;
};

// A vertical thumb is 12 wide and 21 high, a horizontal one 21 wide and 12 high. The value is
// mapped to a position, then to an offset along the control's length minus the thumb's own size,
// and the thumb moves along only that axis.
ThumbPlace PlaceOfThumb(const page::ControlSpec& c, int value) {
  const page::PanelLayout& layout = swirlen::PanelLayout();
  const page::ThumbSpec& thumb = layout.thumbs[static_cast<std::size_t>(c.thumb)];
  const char* name = layout.bitmaps[static_cast<std::size_t>(thumb.bitmap)].resourceName;
  const bool vertical = thumb.vertical;
  const int width = vertical ? 12 : 21;
  const int height = vertical ? 21 : 12;
  const int length = vertical ? c.place.height : c.place.width;
  const int offset =
      page::ThumbOffset(c.mapping.Position(value), c.mapping, length, vertical ? height : width);
  return vertical ? ThumbPlace{name, c.place.x, c.place.y + offset, width, height}
                  : ThumbPlace{name, c.place.x + offset, c.place.y, width, height};
}

}  // namespace

const ModuleUnderTest& SwirlenModule() {
  return ModuleUnderTest::For(*FindModuleSpec("swirlen"));
}

SwirlenBlock SwirlenDefaults() {
  SwirlenBlock block{};
  const auto& values = swirlen::Descriptor().programs[0].values;
  // The first program's values fill the front of the block, and any fields beyond them stay zero.
  std::copy(values.begin(), values.end(), block.begin());
  return block;
}

void SwirlenPageTest::SetUp() {
  ASSERT_TRUE(registered) << "the module could not be registered";
  GraphSetup setup;
  setup.input = Float32(InputChannels(), kSwirlenRate);
  setup.inputBufferBytes = static_cast<long>(kSwirlenFrames * InputChannels() * sizeof(float));
  graph = std::make_unique<SwirlenPageGraph>(SwirlenModule(), std::move(setup));
  ASSERT_GRAPH(*graph);
  ASSERT_HR(S_OK, graph->ConnectAll());
  frame = std::make_unique<PropertyFrameSession>(ui, graph->filter.Get(), L"Swirlen");
  ASSERT_TRUE(frame->WaitOpen()) << "no page in the property frame (" << Hex(frame->Result())
                                 << ")";
  page = frame->Page();
  // Gives the page time to finish painting before tests capture it.
  Settle(300);
}

void SwirlenPageTest::TearDown() {
  // The screenshot is taken before the frame closes, while the page window still exists.
  if (page != nullptr) {
    SaveScreenshot(page, std::string("swirlen-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  if (frame) {
    EXPECT_TRUE(frame->Close()) << "the frame did not close";
  }
  frame.reset();
  // The frame is gone by now, so the graph is stopped and released only after nothing on the page
  // can still use the filter.
  if (graph) graph->Stop();
  graph.reset();
}

SwirlenBlock SwirlenPageTest::Block() {
  SwirlenBlock block{};
  graph->parameters->GetParameters(block.data());
  return block;
}

HBITMAP SwirlenPageTest::ModuleBitmap(const char* name) {
  HMODULE module = GetModuleHandleW(SwirlenModule().Path().c_str());
  // LR_CREATEDIBSECTION loads the bitmap as a DIB section so its pixels can be read. A missing
  // name gives a null handle, which callers test for.
  return static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

std::string SwirlenPageTest::ReadoutText(int id) {
  for (HWND child : ChildrenWithId(page, id)) {
    // The first Static child with the id holds the readout. "(none)" makes a missing readout
    // visible in a failure message.
    if (ClassOf(child) == "Static") return TextOf(child);
  }
  return "(none)";
}

void SwirlenPageTest::LoadSettings(const SwirlenBlock& block) {
  const ComPtr<IPersistStream> persist = graph->filter.As<IPersistStream>(IID_IPersistStream);
  ASSERT_TRUE(persist);
  const std::vector<int> fields(block.begin(), block.end());
  // Builds a record with the length word 76, the parameter interface's identifier and the block's
  // fields, the same layout a host keeps.
  ASSERT_HR(S_OK, persist->Load(StreamOf(Record(76, IID_ISwirlenParameters, fields)).Get()));
  // The load may reach the parameters with a delay, so this waits for them to match before letting
  // the page repaint.
  ASSERT_TRUE(WaitUntil([&] { return Block() == block; }));
  Settle(200);
}

const page::ControlSpec& SwirlenPageTest::Control(int id) {
  for (const page::ControlSpec& c : swirlen::PanelLayout().controls) {
    if (c.id == id) return c;
  }
  // Both lookups search the panel layout linearly and throw for an unknown id instead of returning
  // a reference to nothing.
  throw std::runtime_error("no control " + std::to_string(id));
}

const page::LampSpec& SwirlenPageTest::Lamp(int id) {
  for (const page::LampSpec& lamp : swirlen::PanelLayout().lamps) {
    if (lamp.id == id) return lamp;
  }
  throw std::runtime_error("no lamp " + std::to_string(id));
}

POINT SwirlenPageTest::LampCentre(int id) const {
  const page::Rect& a = Lamp(id).area;
  // The centre is in page client coordinates; At converts it to the screen point the pointer must
  // reach.
  return At(a.x + a.width / 2, a.y + a.height / 2);
}

POINT SwirlenPageTest::ThumbCentre(int sliderId) {
  const page::ControlSpec& c = Control(sliderId);
  // The thumb is placed for the filter's current value, not for what the page shows.
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  // The thumb is cut to the control's 10 pixels across.
  const int across = 5;
  return c.kind == page::ControlKind::kVerticalFader ? At(t.x + across, t.y + t.height / 2)
                                                     : At(t.x + t.width / 2, t.y + across);
}

bool SwirlenPageTest::ThumbShown(int sliderId) {
  const page::ControlSpec& c = Control(sliderId);
  const ThumbPlace t = PlaceOfThumb(c, Field(c.field));
  HBITMAP bitmap = ModuleBitmap(t.name);
  if (bitmap == nullptr) return false;
  const Pixels thumb = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  const Pixels shown = CaptureClient(page);
  // The comparison is cut at the control's right and bottom edges, where the page clips the thumb.
  for (int y = t.y; y < t.y + t.height && y < c.place.Bottom(); ++y) {
    for (int x = t.x; x < t.x + t.width && x < c.place.Right(); ++x) {
      if (shown.At(x, y) != thumb.At(x - t.x, y - t.y)) return false;
    }
  }
  return true;
}

bool SwirlenPageTest::LampShown(int id, bool lit) {
  const page::LampSpec& lamp = Lamp(id);
  const page::PanelLayout& layout = swirlen::PanelLayout();
  HBITMAP bitmap = ModuleBitmap(
      layout.bitmaps[static_cast<std::size_t>(lit ? lamp.bitmap : 0)].resourceName);
  if (bitmap == nullptr) return false;
  const Pixels source = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  const Pixels shown = CaptureClient(page);
  for (int y = 0; y < lamp.area.height; ++y) {
    for (int x = 0; x < lamp.area.width; ++x) {
      const int px = lamp.area.x + x;
      const int py = lamp.area.y + y;
      const std::uint32_t want = lit ? source.At(x, y) : source.At(px, py);
      if (shown.At(px, py) != want) return false;
    }
  }
  return true;
}

}  // namespace velmora::wine_test
