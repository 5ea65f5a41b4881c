// Echorin's preset menu and dialogs against a real "Presets" folder beside
// a copy of the module, driven through the page's right-click menu with
// the keyboard and mouse; messages are read from their boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gui/page_moves.h"
#include "echorin_page_fixture.h"
#include "presets/preset_file.h"
#include "stream_records.h"

namespace velmora::wine_test {
namespace {

namespace fs = std::filesystem;
using namespace echorin;

// {4FD20D5B-230F-4639-AAAB-10BBB414CE6A}: Hallmere's parameter interface.
constexpr GUID kHallmereParameters = {
    0x4fd20d5b, 0x230f, 0x4639, {0xaa, 0xab, 0x10, 0xbb, 0xb4, 0x14, 0xce, 0x6a}};

// Fixture that loads a private copy of the module from a per-test temporary folder, so the page
// looks for presets in the "Presets" folder beside that copy; the filter, its parameter interface
// and the page's class factory all come from the copy, not from the registered module.
class EchorinPresetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The test's name keeps each test's folder apart and also names its screenshot in TearDown.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root = fs::path(temp) / L"velmora-preset-dialogs" / std::wstring(test.begin(), test.end());
    std::error_code ignored;
    // Clears anything an earlier run left in this test's folder; the error is ignored because the
    // folder usually does not exist.
    fs::remove_all(root, ignored);
    fs::create_directories(root / L"copy");
    folder = root / L"copy" / L"Presets";
    fs::create_directories(folder);
    const fs::path copy = root / L"copy" / L"echorin.dll";
    // FALSE lets a copy left from an earlier run be overwritten.
    ASSERT_TRUE(CopyFileW(EchorinModule::Instance().Path().c_str(), copy.c_str(), FALSE));
    module = LoadLibraryW(copy.c_str());
    ASSERT_NE(module, nullptr);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    // The copy is not registered with COM, so its class objects are reached through its exported
    // DllGetClassObject.
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    ASSERT_NE(get, nullptr);
    ComPtr<IClassFactory> filters;
    ASSERT_HR(S_OK, get(CLSID_EchorinFilter, IID_IClassFactory, filters.PutVoid()));
    // The filter is made with no outer object; the page sessions are later given this filter.
    ASSERT_HR(S_OK, filters->CreateInstance(nullptr, IID_IUnknown, filter.PutVoid()));
    ASSERT_HR(S_OK, filter->QueryInterface(IID_IEchorinParameters, parameters.PutVoid()));
    ASSERT_HR(S_OK, get(CLSID_EchorinPropertyPage, IID_IClassFactory, pages.PutVoid()));
  }

  // Leftover menus and boxes are dismissed and the host captured while the page is still open.
  // Every COM pointer into the copy is then released before the copy is asked whether it can
  // unload.
  void TearDown() override {
    if (session) {
      DismissLeftovers();
      SaveScreenScreenshot(session->Host(), std::string("echorin-presets-") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
      session->Close();
    }
    session.reset();
    parameters.Reset();
    filter.Reset();
    pages.Reset();
    if (module != nullptr) {
      using CanUnload = HRESULT(STDAPICALLTYPE*)();
      const auto canUnload = reinterpret_cast<CanUnload>(
          reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
      // A module with live objects stays loaded, as COM would keep it.
      const HRESULT unload = canUnload();
      // Fails the test if any object from the copy outlives TearDown; the copy is freed only on
      // S_OK.
      EXPECT_HR(S_OK, unload) << "the copy still has live objects";
      if (unload == S_OK) FreeLibrary(module);
    }
    std::error_code ignored;
    // The folder and the copy's file go last, once the copy is no longer loaded.
    fs::remove_all(root, ignored);
  }

  // Settle gives the page time to draw before the test drives it.
  void Open() {
    session = std::make_unique<DirectPageSession>(ui, filter.Get(), CLSID_EchorinPropertyPage,
                                                  pages.Get());
    ASSERT_TRUE(session->Ok()) << session->Error();
    Settle(200);
  }
  // Reads the copy's filter, not a graph's.
  int Field(int field) { return ReadBlock(parameters.Get())[static_cast<std::size_t>(field)]; }

  // A preset holding the default program with the mix changed.
  void WritePreset(const fs::path& file, int mix, const GUID& iid = IID_IEchorinParameters,
                   int length = 76) {
    // Starts from the first program, so a written preset differs from the defaults only in its
    // mix.
    const EchorinBlock defaults = DefaultSettings();
    std::vector<int> fields(defaults.begin(), defaults.end());
    fields[kMix] = mix;
    // A 60-byte record is given only the first ten fields.
    if (length == 60) fields.resize(10);
    const std::vector<BYTE> record = Record(length, iid, fields);
    // The record is wrapped in the preset file encoding and written as raw bytes.
    const std::vector<std::uint8_t> bytes = EncodePresetBytes(record);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A.STP, b.stp and c.Stp, with a folder named d.stp and a file named stp.
  void Populate() {
    // Three cases of the extension; the folder named d.stp and the file named stp must not be
    // listed, so the page shows only A, b and c.
    WritePreset(folder / L"A.STP", -100);
    WritePreset(folder / L"b.stp", -200);
    WritePreset(folder / L"c.Stp", -300);
    fs::create_directories(folder / L"d.stp");
    std::ofstream(folder / L"stp") << "not a preset";
  }
  // The whole file as bytes, compared before and after a refused overwrite.
  std::vector<std::uint8_t> Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Returns null when no menu appears, which OpenDialog checks.
  HMENU OpenMenu() { return OpenPageMenu(session->Page(), 30, 120); }
  // Opens a dialog from the menu with its key and waits for it.
  HWND OpenDialog(WORD key, const char* title) {
    // The key is the menu item's letter.
    if (OpenMenu() == nullptr) return nullptr;
    person::Key(key);
    HWND dialog = nullptr;
    // Null is returned if no dialog with that title appears within the wait.
    WaitUntil([&] { return (dialog = DialogTitled(title)) != nullptr; });
    Settle(150);
    return dialog;
  }
  // Types a name into the dialog's edit field, replacing what is there.
  static void TypeName(const std::string& name) {
    // Selecting first makes the typed name replace what is there, such as the last name the page
    // remembered.
    person::SelectAllText();
    person::Type(name);
    Settle(150);
  }
  // The message box that should be up now: its text, then it is answered.
  std::string Answer(int button) {
    // The text is taken before the box is answered and closed; "(no message box)" makes a missing
    // box show in the expectation.
    const MessageBoxSeen box = WaitForMessageBox();
    if (box.window == nullptr) return "(no message box)";
    PressButton(box.window, button);
    // Waiting for the box to go keeps the next key from reaching it instead of the dialog.
    WaitUntil([&] { return !IsWindow(box.window); });
    Settle(100);
    return box.text;
  }

  fs::path root;
  fs::path folder;
  HMODULE module = nullptr;
  UiThread ui;
  ComPtr<IUnknown> filter;
  ComPtr<IEchorinParameters> parameters;
  ComPtr<IClassFactory> pages;
  std::unique_ptr<DirectPageSession> session;
};

TEST_F(EchorinPresetsTest, QuickLoadIsGreyWithoutPresetsAndLoadsTheOneChosen) {
  ASSERT_NO_FATAL_FAILURE(Open());
  HMENU menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  // Three items, Quick Load third at position 2, grey while the folder has no presets.
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  EXPECT_NE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u) << "Quick Load not grey";
  person::Key(VK_ESCAPE);
  // The menu must be gone before the next one is opened.
  ASSERT_TRUE(WaitUntil([] { return ShownMenuWindow() == nullptr; }));

  // Written after the page opened: the menu reads the folder each time it opens.
  Populate();
  menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
  HMENU quick = GetSubMenu(menu, 2);
  ASSERT_NE(quick, nullptr);
  std::vector<std::string> names;
  // Names are kept in the menu's order and compared sorted, because the folder's order is not
  // fixed.
  for (int i = 0; i < GetMenuItemCount(quick); ++i) {
    char text[64] = {};
    GetMenuStringA(quick, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    names.emplace_back(text);
  }
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"A", "b", "c"}));
  // The second preset in the folder's order, from the keyboard.
  person::Key('Q');
  Settle(150);
  person::Key(VK_DOWN);
  person::Key(VK_RETURN);
  // Q opens the Quick Load submenu, Down moves from the first entry to the second and Return loads
  // it; e.g. if names[1] is "b" the mix must become -200.
  const int expected = names[1] == "A" ? -100 : names[1] == "b" ? -200 : -300;
  EXPECT_TRUE(WaitUntil([&] { return Field(kMix) == expected; })) << Field(kMix);
}

TEST_F(EchorinPresetsTest, LoadPreviewsWhatIsTypedAndCancelPutsTheSettingsBack) {
  Populate();
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(ComboItems(GetDlgItem(load, 1045)), (std::vector<std::string>{"A", "b", "c"}));
  // "B" finds b.stp though typed in upper case, and the preview applies it at once: mix -200.
  TypeName("B");
  EXPECT_TRUE(WaitUntil([&] { return Field(kMix) == -200; })) << "no preview";
  TypeName("c");
  EXPECT_TRUE(WaitUntil([&] { return Field(kMix) == -300; }));
  SaveScreenScreenshot(load, "echorin-load-preset");
  // The typed name leaves the combo's list dropped; Escape would only fold it.
  PressButton(load, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
  // Cancel restores the settings from before the dialog, whose mix is the default 0.
  EXPECT_EQ(Field(kMix), 0) << "Cancel kept the preview";

  // A name that is not in the list is refused, and the dialog stays.
  load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  TypeName("zz");
  person::Key(VK_RETURN);
  // The box's text is checked as the page shows it.
  EXPECT_EQ(Answer(IDOK), "Preset do not exist");
  EXPECT_TRUE(IsWindow(load));
  TypeName("A");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
  EXPECT_EQ(Field(kMix), -100);

  // The page remembers the name it loaded last.
  load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  // The combo opens on "A", the name loaded last.
  EXPECT_EQ(TextOf(GetDlgItem(load, 1045)), "A");
  PressButton(load, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
}

TEST_F(EchorinPresetsTest, SavingOverAPresetAsksAndNoKeepsTheOldFile) {
  Populate();
  ASSERT_NO_FATAL_FAILURE(Open());
  // Makes the page's settings differ from b.stp, so unchanged bytes show that nothing was written.
  parameters->PutMix(-450);
  const std::vector<std::uint8_t> old = Bytes(folder / L"b.stp");
  HWND save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  TypeName("b");
  person::Key(VK_RETURN);
  const MessageBoxSeen question = WaitForMessageBox();
  ASSERT_NE(question.window, nullptr);
  EXPECT_EQ(question.caption, "Warning");
  EXPECT_EQ(question.text, "Preset already exists\nDo you want to overwrite your settings?");
  PressButton(question.window, IDNO);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(question.window); }));
  Settle(150);
  EXPECT_TRUE(IsWindow(save)) << "No closed the dialog";
  // No leaves the dialog open and b.stp byte for byte as it was.
  EXPECT_EQ(Bytes(folder / L"b.stp"), old);

  TypeName("fresh");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  // 76 bytes, the length of WritePreset's default record.
  EXPECT_EQ(fs::file_size(folder / L"fresh.stp"), 76u);
  ComPtr<IPersistStream> persist;
  ASSERT_HR(S_OK, filter->QueryInterface(IID_IPersistStream, persist.PutVoid()));
  // S_FALSE from IsDirty means the filter reports no unsaved change.
  EXPECT_HR(S_FALSE, persist->IsDirty()) << "saving a preset clears the dirty flag";
}

TEST_F(EchorinPresetsTest, AnotherPlugInsPresetIsInvalidAndChangesNothing) {
  // A preset with another interface id and a 60-byte record.
  WritePreset(folder / L"Plate.stp", -100, kHallmereParameters, 60);
  ASSERT_NO_FATAL_FAILURE(Open());
  const EchorinBlock before = ReadBlock(parameters.Get());
  HWND load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  // It is listed by name although it will not load.
  EXPECT_EQ(ComboItems(GetDlgItem(load, 1045)), (std::vector<std::string>{"Plate"}));
  TypeName("Plate");  // the silent preview is refused too
  person::Key(VK_RETURN);
  EXPECT_EQ(Answer(IDOK), "Invalid Preset");
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(load); }));
  // The whole block is unchanged, preview included.
  EXPECT_EQ(ReadBlock(parameters.Get()), before);
}

TEST_F(EchorinPresetsTest, AMissingFolderIsMadeAndAFailedSaveSaysSo) {
  // The folder is gone before the page opens.
  fs::remove_all(folder);
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  // An empty list; the save below must make the folder.
  EXPECT_TRUE(ComboItems(GetDlgItem(save, 1045)).empty());
  TypeName("first");
  person::Key(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  EXPECT_EQ(fs::file_size(folder / L"first.stp"), 76u);

  // The folder's place taken by a file: nothing can be written there.
  fs::remove_all(folder);
  // A plain file now stands at the folder's path.
  std::ofstream(folder) << "in the way";
  save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  TypeName("lost");
  person::Key(VK_RETURN);
  EXPECT_EQ(Answer(IDOK), "Preset could not be saved");
  // After a failed save the dialog stays, so the user can try again.
  EXPECT_TRUE(IsWindow(save)) << "the dialog closed as if it had saved";
  PressButton(save, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  // Removes the blocking file so TearDown starts from a folder path that is free.
  fs::remove(folder);
}

TEST_F(EchorinPresetsTest, TypedNamesNeverReachOutsideTheFolder) {
  // x.stp sits one level above Presets, where "..\\x" would lead.
  WritePreset(root / L"copy" / L"x.stp", -100);  // beside the folder, not in it
  WritePreset(folder / L"kept.stp", -200);
  ASSERT_NO_FATAL_FAILURE(Open());
  HWND load = OpenDialog('L', "Load Preset");
  ASSERT_NE(load, nullptr);
  TypeName("..\\x");
  person::Key(VK_RETURN);
  EXPECT_EQ(Answer(IDOK), "Preset do not exist");
  // Button id 3 is Delete; an unlisted name is refused with the same message as Load.
  PressButton(load, 3);  // Delete
  EXPECT_EQ(Answer(IDOK), "Preset do not exist");
  EXPECT_TRUE(fs::exists(root / L"copy" / L"x.stp"));
  EXPECT_TRUE(fs::exists(folder / L"kept.stp"));
  // Mix 0 shows that neither the preview nor Return loaded x.stp.
  EXPECT_EQ(Field(kMix), 0);
  PressButton(load, IDCANCEL);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(load); }));

  HWND save = OpenDialog('S', "Save Preset As");
  ASSERT_NE(save, nullptr);
  TypeName("..\\x");
  person::Key(VK_RETURN);
  // Save refuses the name itself, with a message of its own.
  EXPECT_EQ(Answer(IDOK), "Preset name is not valid");
  EXPECT_TRUE(IsWindow(save));
  // A listed name is deleted at once, without a question.
  TypeName("kept");
  PressButton(save, 3);
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(folder / L"kept.stp"); }));
  // The list empties, since kept was the folder's only preset.
  EXPECT_TRUE(WaitUntil([&] { return ComboItems(GetDlgItem(save, 1045)).empty(); }));
  PressButton(save, IDCANCEL);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(save); }));
  // The file beside the folder survives both dialogs.
  EXPECT_TRUE(fs::exists(root / L"copy" / L"x.stp"));
}

}  // namespace
}  // namespace velmora::wine_test
