// Hallmere's preset menu and dialogs against a real "Presets" folder beside
// a copy of the module, driven through the page's right-click menu with
// the keyboard and mouse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/page_moves.h"
#include "hallmere_page_fixture.h"

namespace velmora::wine_test {
namespace {

namespace fs = std::filesystem;
using namespace hallmere;

// Each test copies the module into its own temporary folder, with an empty Presets folder beside
// the copy. The filter and the page are built from that copy's class factories, so presets are
// written to and read from that folder.
class HallmerePresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The folder is named after the test and wiped first, with errors ignored. Files from an
    // earlier run therefore never show up in the load list, and a folder that is not there yet is
    // no failure.
    root = fs::path(temp) / L"velmora-hallmere-presets" / std::wstring(test.begin(), test.end());
    std::error_code ignored;
    fs::remove_all(root, ignored);
    folder = root / L"copy" / L"Presets";
    fs::create_directories(folder);
    const fs::path copy = root / L"copy" / L"hallmere.dll";
    ASSERT_TRUE(CopyFileW(HallmereModule().Path().c_str(), copy.c_str(), FALSE));
    module = LoadLibraryW(copy.c_str());
    ASSERT_NE(module, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // DllGetClassObject is taken from the copy by name, so the objects run the copy's code and do
    // not come through the registry.
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_NE(get, nullptr);
    ComPtr<IClassFactory> filters;
    ASSERT_HR(S_OK, get(CLSID_HallmereFilter, IID_IClassFactory, filters.PutVoid()));
    ASSERT_HR(S_OK, filters->CreateInstance(nullptr, IID_IUnknown, filter.PutVoid()));
    ASSERT_HR(S_OK, filter->QueryInterface(IID_IHallmereParameters, parameters.PutVoid()));
    ASSERT_HR(S_OK, get(CLSID_HallmerePropertyPage, IID_IClassFactory, pages.PutVoid()));
    session = std::make_unique<DirectPageSession>(ui, filter.Get(), CLSID_HallmerePropertyPage,
                                                  pages.Get());
    ASSERT_TRUE(session->Ok()) << session->Error();
    Settle(200);
  }

  void TearDown() override {
    if (session) {
      DismissLeftovers();
      SaveScreenScreenshot(session->Host(), std::string("hallmere-presets-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
      session->Close();
    }
    // Every interface pointer is released after the session closes, so that DllCanUnloadNow can
    // report no live objects.
    session.reset();
    parameters.Reset();
    filter.Reset();
    pages.Reset();
    if (module != nullptr) {
      using CanUnload = HRESULT(STDAPICALLTYPE*)();
      const auto canUnload = reinterpret_cast<CanUnload>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
      const HRESULT unload = canUnload();
      EXPECT_HR(S_OK, unload) << "the copy still has live objects";
      // The copy is freed only on S_OK, since unloading with objects alive would take their code
      // away under them.
      if (unload == S_OK) FreeLibrary(module);
    }
    std::error_code ignored;
    // Runs after FreeLibrary, because Windows does not let a loaded DLL's file be deleted.
    fs::remove_all(root, ignored);
  }

  int Field(int field) { return ReadBlock(parameters.Get())[static_cast<std::size_t>(field)]; }

  HMENU OpenMenu() { return OpenPageMenu(session->Page(), 300, 128); }
  // Opens the page's menu at page point (300, 128) and picks an item by its accelerator key. It
  // then waits up to five seconds for the dialog with this title, and gives null when the menu or
  // the dialog does not appear.
  HWND OpenDialog(WORD key, const char* title) {
    if (OpenMenu() == nullptr) return nullptr;
    person::Key(key);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = DialogTitled(title)) != nullptr; });
    Settle(150);
    return dialog;
  }
  static void TypeName(const std::string& name) {
    // Selecting all first makes the typed name replace whatever the box already held.
    person::SelectAllText();
    person::Type(name);
    Settle(150);
  }

  fs::path root;
  fs::path folder;
  HMODULE module = nullptr;
  UiThread ui;
  ComPtr<IUnknown> filter;
  ComPtr<IHallmereParameters> parameters;
  ComPtr<IClassFactory> pages;
  std::unique_ptr<DirectPageSession> session;
};

TEST_F(HallmerePresetsTest, SavedSettingsComeBackThroughLoadAndQuickLoad) {
  HMENU menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 3);
  const char* const items[] = {"&Load Preset", "&Save Preset", "&Quick Load"};
  for (UINT i = 0; i < 3; ++i) {
    char text[64] = {};
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, items[i]);
  }
  // Quick Load starts grey. Later in this test, after a preset has been saved and loaded, it is
  // expected to be enabled.
  EXPECT_NE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u) << "Quick Load not grey";
  person::Key(VK_ESCAPE);
  ASSERT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));

  // Two fields are set to known values, and the whole block is kept so the load can be compared
  // against it.
  parameters->PutDecay(90);
  parameters->PutRoomSize(150);
  const HallmereBlock saved = ReadBlock(parameters.Get());
  HWND save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  TypeName("Long Hall");
  SaveScreenScreenshot(save, "hallmere-save-preset");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  // The preset is written beside the copy, as "Long Hall.stp" in its Presets folder, 60 bytes
  // long.
  EXPECT_EQ(fs::file_size(folder / L"Long Hall.stp"), 60u);

  parameters->PutDecay(10);
  parameters->PutRoomSize(5);
  HWND load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  // The load dialog's list, the combo box with id 1045, holds exactly the one saved name.
  EXPECT_EQ(ComboItems(GetDlgItem(load, 1045)), (std::vector<std::string>{"Long Hall"}));
  TypeName("Long Hall");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
  EXPECT_EQ(ReadBlock(parameters.Get()), saved);
  Settle(150);
  // Readout 1016 shows the decay, so "90" proves the page took the loaded value, not only the
  // filter.
  EXPECT_EQ(TextOf(GetDlgItem(session->Page(), 1016)), "90") << "the page shows what was loaded";

  // The decay is changed again so Quick Load has something to put back. It is chosen from the
  // keyboard with Q and Return, and the decay returning to 90 shows the saved preset was applied.
  parameters->PutDecay(10);
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
  person::Key('Q');
  Settle(150);
  person::Key(VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return Field(kDecay) == 90; })) << Field(kDecay);
}

TEST_F(HallmerePresetsTest, PageInformationNamesReverbItsSizeAndTheHelpBesideTheModule) {
  PROPPAGEINFO info{};
  ASSERT_HR(S_OK, session->PageObject()->GetPageInfo(&info));
  EXPECT_EQ(std::wstring(info.pszTitle), L"Reverb");
  // The reported size matches the 614 by 136 client area the page gets elsewhere.
  EXPECT_EQ(info.size.cx, 614);
  EXPECT_EQ(info.size.cy, 136);
  ASSERT_NE(info.pszHelpFile, nullptr);
  // Beside the module that made the page: the copy in its own folder.
  const std::wstring help(info.pszHelpFile);
  EXPECT_TRUE(help.ends_with(L"\\copy\\hallmere.HLP")) << fs::path(help).string();
  EXPECT_EQ(info.dwHelpContext, 10u);
  // Each string from GetPageInfo is the caller's to free. CoTaskMemFree accepts null for any
  // string left unset.
  CoTaskMemFree(info.pszTitle);
  CoTaskMemFree(info.pszHelpFile);
  CoTaskMemFree(info.pszDocString);
}

}  // namespace
}  // namespace velmora::wine_test
