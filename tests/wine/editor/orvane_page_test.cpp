// Orvane's page through its module in a real window: it opens at the
// panel's size, a click on the Gang toggle reaches the filter's engine, and
// many opens and closes leave nothing behind.
#include <gtest/gtest.h>
#include <ocidl.h>

#include "com_ptr.h"
#include "effects/orvane/orvane_fields.h"
#include "effects/orvane/orvane_layout.h"
#include "effects/orvane/win/orvane_ids.h"
#include "effects/orvane/win/orvane_parameters.h"
#include "gui_input.h"
#include "module_under_test.h"
#include "page_lifetime.h"
#include "screen_pixels.h"
#include "ui_thread.h"

namespace velmora::wine_test {
namespace {

namespace gui = editor_gui;
namespace lay = orvane::layout;

const ModuleUnderTest& Orvane() { return ModuleUnderTest::For(*FindModuleSpec("orvane")); }

TEST(OrvanePage, OpensAtThePanelsSizeAndTheGangToggleReachesTheEngine) {
  const ModuleUnderTest& module = Orvane();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  gui::UiThread ui;
  ComPtr<IBaseFilter> filter;
  ASSERT_EQ(module.CreateFilter(filter.Put()), S_OK);
  ComPtr<IOrvaneParameters> parameters;
  ASSERT_EQ(filter->QueryInterface(IID_IOrvaneParameters, parameters.PutVoid()), S_OK);
  ComPtr<IPropertyPage> page;
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(module.GetClassObject(CLSID_OrvanePropertyPage, IID_IClassFactory,
                                  factory.PutVoid()),
            S_OK);
  HWND top = nullptr;
  HWND editor = nullptr;
  HRESULT activated = E_FAIL;
  ui.Call([&] {
    top = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 30, 30,
                          lay::kPanelWidth + 20, lay::kPanelHeight + 20, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
    if (FAILED(factory->CreateInstance(nullptr, IID_IPropertyPage, page.PutVoid()))) return;
    IUnknown* objects[] = {filter.Get()};
    if (FAILED(page->SetObjects(1, objects))) return;
    const RECT place{10, 10, 10 + lay::kPanelWidth, 10 + lay::kPanelHeight};
    activated = page->Activate(top, &place, FALSE);
    if (SUCCEEDED(activated)) page->Show(SW_SHOW);
    editor = FindWindowExA(top, nullptr, "EditorWindowClass", nullptr);
  });
  ASSERT_EQ(activated, S_OK);
  ASSERT_NE(editor, nullptr);
  RECT client{};
  GetClientRect(editor, &client);
  EXPECT_EQ(client.right, lay::kPanelWidth);
  EXPECT_EQ(client.bottom, lay::kPanelHeight);

  gui::MakeForeground(top);
  gui::Pump(150);
  int before = -1;
  ASSERT_EQ(parameters->GetValue(orvane::kGang, &before), S_OK);
  const lay::Rect& gang = lay::kGangToggle;
  gui::Click(gui::OnScreen(editor, gang.left + gang.width / 2, gang.top + gang.height / 2));
  int after = before;
  EXPECT_TRUE(gui::PumpUntil([&] {
    parameters->GetValue(orvane::kGang, &after);
    return after != before;
  })) << "Gang stayed " << before;
  gui::Pump(100);
  EXPECT_TRUE(SaveBmp(CaptureClientArea(editor), "orvane-page.bmp"));

  ui.Call([&] {
    page->Deactivate();
    page->SetObjects(0, nullptr);
    page.Reset();
    DestroyWindow(top);
  });
}

TEST(OrvanePage, TwoHundredOpensAndClosesLeaveNothingBehind) {
  const ModuleUnderTest& module = Orvane();
  ASSERT_TRUE(module.Loaded()) << module.LoadError();
  ExpectPageCyclesLeaveNothing(module, GetModuleHandleW(module.Path().c_str()),
                               CLSID_OrvanePropertyPage);
}

}  // namespace
}  // namespace velmora::wine_test
