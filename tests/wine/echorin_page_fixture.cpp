#include "echorin_page_fixture.h"

#include <cstdlib>

namespace velmora::wine_test {

namespace {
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

std::wstring ScreenshotPath(const std::string& name) {
  const char* folder = std::getenv("VELMORA_SCREENSHOTS");
  if (folder == nullptr || *folder == '\0') return {};
  const std::wstring path = DosPath(folder);
  CreateDirectoryW(path.c_str(), nullptr);
  return path + L"\\" + std::wstring(name.begin(), name.end()) + L".png";
}

void SaveScreenshot(HWND window, const std::string& name) {
  const std::wstring path = ScreenshotPath(name);
  if (!path.empty() && window != nullptr) SavePng(CaptureClient(window), path);
}

void EchorinPageTest::SetUp() {
  ASSERT_TRUE(RegisteredEchorin::Registered()) << "the module could not be registered";
  ASSERT_GRAPH(graph);
  ASSERT_HR(S_OK, graph.ConnectAll());
  frame = std::make_unique<PropertyFrameSession>(ui, graph.filter.Get(), L"Echorin");
  ASSERT_TRUE(frame->WaitOpen()) << "no page in the property frame (" << Hex(frame->Result())
                                 << ")";
  page = frame->Page();
  // Let the frame show the page fully before the user acts.
  Settle(300);
}

void EchorinPageTest::TearDown() {
  if (page != nullptr) {
    SaveScreenshot(page, std::string("echorin-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  if (frame) {
    EXPECT_TRUE(frame->Close()) << "the frame did not close";
  }
  frame.reset();
}

HBITMAP EchorinPageTest::ModuleBitmap(int resource) {
  HMODULE module = GetModuleHandleW(EchorinModule::Instance().Path().c_str());
  return static_cast<HBITMAP>(
      LoadImageW(module, MAKEINTRESOURCEW(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

bool EchorinPageTest::Shows(int resource, int x, int y) {
  HBITMAP bitmap = ModuleBitmap(resource);
  if (bitmap == nullptr) return false;
  const Pixels lamp = BitmapPixels(bitmap);
  DeleteObject(bitmap);
  return lamp.SameAs(CaptureClient(page), x, y);
}

std::string EchorinPageTest::ReadoutText(int id) {
  for (HWND child : ChildrenWithId(page, id)) {
    if (ClassOf(child) == "Static") return TextOf(child);
  }
  return "(none)";
}

}  // namespace velmora::wine_test
