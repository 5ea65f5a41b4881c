// Swirlen's preset menu and dialogs against a real "Presets" folder beside
// a copy of the module, driven through the page's right-click menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "effects/echorin/win/echorin_ids.h"
#include "effects/swirlen/win/swirlen_ids.h"
#include "presets/preset_file.h"
#include "stream_records.h"
#include "swirlen_page_fixture.h"

namespace velmora::wine_test {
namespace {

namespace fs = std::filesystem;
using namespace swirlen;

// Each test gets its own folder under the temporary directory, holding a copy of the module with a
// Presets folder beside it. The filter and its page are made through the copy's own class
// factories, so presets are read and written beside that copy and not in the registered module's
// folder.
class SwirlenPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root = fs::path(temp) / L"velmora-swirlen-presets" / std::wstring(test.begin(), test.end());
    std::error_code ignored;
    // Clears anything left in this test's folder before it is created again.
    fs::remove_all(root, ignored);
    folder = root / L"copy" / L"Presets";
    fs::create_directories(folder);
    const fs::path copy = root / L"copy" / L"swirlen.dll";
    // FALSE lets a leftover copy be overwritten.
    ASSERT_TRUE(CopyFileW(SwirlenModule().Path().c_str(), copy.c_str(), FALSE));
    module = LoadLibraryW(copy.c_str());
    ASSERT_NE(module, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_NE(get, nullptr);
    ComPtr<IClassFactory> filters;
    ASSERT_HR(S_OK, get(CLSID_SwirlenFilter, IID_IClassFactory, filters.PutVoid()));
    ASSERT_HR(S_OK, filters->CreateInstance(nullptr, IID_IUnknown, filter.PutVoid()));
    ASSERT_HR(S_OK, filter->QueryInterface(IID_ISwirlenParameters, parameters.PutVoid()));
    ASSERT_HR(S_OK, get(CLSID_SwirlenPropertyPage, IID_IClassFactory, pages.PutVoid()));
    session = std::make_unique<DirectPageSession>(ui, filter.Get(), CLSID_SwirlenPropertyPage,
                                                  pages.Get());
    ASSERT_TRUE(session->Ok()) << session->Error();
    Settle(200);
  }
  void TearDown() override {
    if (session) {
      SaveScreenshot(session->Page(), std::string("swirlen-presets-") +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
      session->Close();
    }
    session.reset();
    // Every object from the copy is released first, so DllCanUnloadNow can report that none is
    // alive. The library is freed only then, so no live object is left pointing into unloaded
    // code.
    parameters.Reset();
    filter.Reset();
    pages.Reset();
    if (module != nullptr) {
      using CanUnload = HRESULT(STDAPICALLTYPE*)();
      const auto canUnload = reinterpret_cast<CanUnload>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
      const HRESULT unload = canUnload();
      EXPECT_HR(S_OK, unload) << "the copy still has live objects";
      if (unload == S_OK) FreeLibrary(module);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  int Rate() {
    int rate = 0;
    parameters->GetRate(&rate);
    return rate;
  }
  HMENU OpenMenu() {
    // The menu opens while the right button is held. The pointer is moved 30 pixels to the left of
    // the menu before the release, so the release does not choose an item.
    person::RightPress(person::OnScreen(session->Page(), 330, 120));
    HWND shown = nullptr;
    const bool opened = WaitUntil([&] { return (shown = ShownMenuWindow()) != nullptr; });
    RECT menu{};
    if (opened) GetWindowRect(shown, &menu);
    if (opened) person::MoveTo({menu.left - 30, (menu.top + menu.bottom) / 2});
    person::RightRelease();
    if (!opened) return nullptr;
    Settle(100);
    return MenuOf(shown);
  }
  HWND OpenDialog(WORD key, const char* title) {
    if (OpenMenu() == nullptr) return nullptr;
    // The key picks the menu item by its accelerator letter.
    person::Key(key);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = DialogTitled(title)) != nullptr; });
    Settle(150);
    return dialog;
  }
  static void TypeName(const std::string& name) {
    // Selecting the whole text first makes typing replace the name instead of adding to it.
    person::SelectAllText();
    person::Type(name);
    Settle(150);
  }

  fs::path root;
  fs::path folder;
  HMODULE module = nullptr;
  UiThread ui;
  ComPtr<IUnknown> filter;
  ComPtr<ISwirlenParameters> parameters;
  ComPtr<IClassFactory> pages;
  std::unique_ptr<DirectPageSession> session;
};

TEST_F(SwirlenPresetsTest, ASavedPresetComesBackThroughQuickLoad) {
  HMENU menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // With the Presets folder still empty, the third item, Quick Load, must be grey.
  EXPECT_NE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u) << "Quick Load not grey";
  person::Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));

  ASSERT_HR(S_OK, parameters->PutRate(29));
  HWND save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  TypeName("Slow");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  // A preset for this filter is written as a 76-byte file named after what was typed.
  EXPECT_EQ(fs::file_size(folder / L"Slow.stp"), 76u);

  ASSERT_HR(S_OK, parameters->PutRate(700));
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // Once a preset exists, Quick Load is enabled.
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
  person::Key('Q');
  Settle(150);
  person::Key(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return Rate() == 29; })) << Rate();
  // The page hears of the load and shows it.
  HWND readout = nullptr;
  // Keeps the last child with id 1039 as the rate readout; 0.29 is how the page shows rate 29.
  for (HWND child : ChildrenWithId(session->Page(), 1039)) readout = child;
  EXPECT_TRUE(WaitUntil([&] { return TextOf(readout) == "0.29"; }));
}

TEST_F(SwirlenPresetsTest, AnotherPlugInsPresetIsInvalidAndChangesNothing) {
  const std::vector<int> fields(14, 0);
  // An Echorin record with 14 zero fields, encoded as a preset file, is a well-formed preset from
  // a different filter.
  const std::vector<std::uint8_t> bytes =
      EncodePresetBytes(Record(76, IID_IEchorinParameters, fields));
  std::ofstream(folder / L"Delay.stp", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const int before = Rate();
  HWND load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  // The load dialog lists presets by file name without the extension.
  EXPECT_EQ(ComboItems(GetDlgItem(load, 1045)), (std::vector<std::string>{"Delay"}));
  TypeName("Delay");
  person::Key(VK_RETURN);
  const MessageBoxSeen box = WaitForMessageBox();
  ASSERT_NE(box.window, nullptr);
  EXPECT_EQ(box.text, "Invalid Preset");
  PressButton(box.window, IDOK);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
  // After the "Invalid Preset" box the rate is still the value read before loading.
  EXPECT_EQ(Rate(), before);
}

}  // namespace
}  // namespace velmora::wine_test
